/*
 * Keeps a browser-like list of addresses with a cursor on the current one, starting from a single
 * entry.
 */
#include "shell/address_history.h"

AddressHistory::AddressHistory(QString start)
    : m_entries{std::move(start)}
{}

void AddressHistory::push(const QString &address)
{
    // Pushing after going back drops every entry ahead of the cursor before the new address is
    // appended.
    m_entries.erase(m_entries.begin() + m_index + 1, m_entries.end());
    m_entries.append(address);
    m_index = m_entries.size() - 1;
}

void AddressHistory::replace(const QString &address)
{
    m_entries[m_index] = address;
}

std::optional<QString> AddressHistory::back()
{
    if (!canGoBack())
        return std::nullopt;
    return m_entries.at(--m_index);
}

std::optional<QString> AddressHistory::forward()
{
    if (!canGoForward())
        return std::nullopt;
    return m_entries.at(++m_index);
}
