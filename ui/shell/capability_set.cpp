/*
 * Keeps the signed-in administrator's capability keys, fetched once from the capabilities endpoint
 * and shared by every caller. request() and ensureLoaded() start fetch() only when nothing is
 * loaded and no fetch is under way. Callers of request() wait on the settled signal, which carries
 * the keys, or the empty set on failure. reset() bumps the generation so a fetch still in flight
 * drops its answer, and it releases the waiters with the empty set.
 */
#include "shell/capability_set.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/tasks.h"
#include "shell/shell_log.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>

const QString CapabilitySet::loadFailedMessage = QStringLiteral("Failed to load your permissions.");

CapabilitySet::CapabilitySet(ApiClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{}

bool CapabilitySet::has(const QString &key) const
{
    return m_loaded && m_keys.contains(key);
}

QCoro::Task<QSet<QString>> CapabilitySet::request()
{
    if (m_loaded) {
        // A copy: co_return moves from a named member.
        QSet<QString> keys = m_keys;
        co_return keys;
    }
    // A fetch already running is joined rather than repeated, so every waiter resumes on the same
    // settled emission.
    if (!m_fetching)
        tasks::start(this, fetch(), lcShell(), "load the capabilities");
    const QSet<QString> keys = co_await qCoro(this, &CapabilitySet::settled);
    co_return keys;
}

void CapabilitySet::ensureLoaded()
{
    if (!m_loaded && !m_fetching)
        tasks::start(this, fetch(), lcShell(), "load the capabilities");
}

void CapabilitySet::invalidate()
{
    reset();
}

void CapabilitySet::reset()
{
    ++m_generation;
    // The flags are cleared before the signals go out, so a handler of settled or changed that
    // calls request() sees nothing loaded and starts a fresh fetch.
    const bool wasFetching = m_fetching;
    m_fetching = false;
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    m_keys.clear();
    if (wasFetching)
        emit settled({});
    if (wasLoaded)
        emit changed();
}

QCoro::Task<> CapabilitySet::fetch()
{
    m_fetching = true;
    const tasks::Guard guard(this, m_generation);
    QSet<QString> keys;
    bool ok = false;
    try {
        if (!m_client)
            throw std::runtime_error("no service client");
        const ApiResponse response =
            co_await m_client->apiFetch(QStringLiteral("/api/administrators/me/capabilities"));
        requireSuccessOrApiError(response, loadFailedMessage);
        const QJsonObject body = jsonObject(response, loadFailedMessage);
        // Only string entries are kept; any other value in the array is skipped without failing
        // the fetch.
        for (const QJsonValue &v : body.value(QLatin1String("capabilities")).toArray())
            if (v.isString())
                keys.insert(v.toString());
        ok = true;
    } catch (const std::exception &) {
        // Every capability reads as not granted until a later request succeeds.
    }
    // A false guard means reset() moved the generation on, so this answer belongs to a forgotten
    // set and must not touch the flags, which a newer fetch may now own.
    if (!guard)
        co_return;
    m_fetching = false;
    if (ok) {
        m_keys = keys;
        m_loaded = true;
        emit changed();
    }
    // On failure nothing is stored and m_loaded stays false, so the next request() fetches again.
    emit settled(ok ? keys : QSet<QString>());
}
