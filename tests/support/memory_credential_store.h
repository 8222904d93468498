#pragma once

#include "core/credential_store.h"

#include <QHash>

#include <QCoro/QCoroTimer>

#include <chrono>

// A credential store in memory for tests. Every operation finishes from the event loop after
// `delay`, as a real store's would; `unreachable` makes every operation fail as a store that
// cannot be reached does.
class MemoryCredentialStore final : public CredentialStore
{
public:
    QHash<QString, QByteArray> entries;
    bool unreachable = false;
    std::chrono::milliseconds delay{5};
    int writes = 0;
    int removals = 0;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        co_await settle();
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }

    QCoro::Task<> write(QString key, QByteArray secret) override
    {
        co_await settle();
        ++writes;
        entries.insert(key, secret);
    }

    QCoro::Task<> remove(QString key) override
    {
        co_await settle();
        ++removals;
        entries.remove(key);
    }

private:
    QCoro::Task<> settle()
    {
        co_await QCoro::sleepFor(delay);
        if (unreachable)
            throw CredentialStoreError(QStringLiteral("The name org.freedesktop.secrets was not "
                                                      "provided by any .service files"),
                                       true);
    }
};
