#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The window's history of addresses, as a browser keeps it: pushing drops every entry ahead
// of the current one, replacing changes only the current one, and Back/Forward move through
// the list without changing it.
class AddressHistory
{
public:
    explicit AddressHistory(QString start = QStringLiteral("/"));

    const QString &current() const { return m_entries.at(m_index); }
    qsizetype size() const { return m_entries.size(); }
    qsizetype index() const { return m_index; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_entries.size(); }

    void push(const QString &address);
    void replace(const QString &address);
    // The address moved to, or nullopt at either end.
    std::optional<QString> back();
    std::optional<QString> forward();

private:
    QStringList m_entries;
    qsizetype m_index = 0;
};
