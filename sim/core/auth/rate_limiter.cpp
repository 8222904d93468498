/*
 * Keeps a list of failure times per key and answers how long that key must wait. prune() runs
 * before every read and write, so a list only holds failures still inside the window, and a key
 * whose list empties is removed from the hash.
 */
#include "core/auth/rate_limiter.h"

namespace sim {

RateLimiter::RateLimiter(int maxFailures, int windowSeconds)
    : m_maxFailures(maxFailures)
    , m_windowSeconds(windowSeconds)
{}

void RateLimiter::prune(const QString &key, qint64 nowSeconds)
{
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return;
    QList<qint64> &times = it.value();
    // Times are appended in call order, so the oldest comes first and pruning can stop at the
    // first time still inside the window.
    while (!times.isEmpty() && times.constFirst() + m_windowSeconds <= nowSeconds)
        times.removeFirst();
    if (times.isEmpty())
        m_failures.erase(it);
}

int RateLimiter::retryAfter(const QString &key, qint64 nowSeconds)
{
    prune(key, nowSeconds);
    const QList<qint64> times = m_failures.value(key);
    if (times.size() < m_maxFailures)
        return 0;
    // Allowed again once enough failures have aged out to fall below the limit.
    const qint64 freedAt = times.at(times.size() - m_maxFailures) + m_windowSeconds;
    // At least 1, so a blocked key never reports 0, which means allowed.
    return static_cast<int>(qMax<qint64>(1, freedAt - nowSeconds));
}

void RateLimiter::recordFailure(const QString &key, qint64 nowSeconds)
{
    prune(key, nowSeconds);
    m_failures[key].append(nowSeconds);
}

void RateLimiter::reset(const QString &key)
{
    m_failures.remove(key);
}

} // namespace sim
