#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// Counts failures per key (an e-mail address) in a sliding window; once the count reaches the
// limit every attempt is refused until the oldest failure leaves the window.
class RateLimiter
{
public:
    RateLimiter(int maxFailures, int windowSeconds);

    // Seconds until an attempt is allowed again; 0 when it is allowed now.
    int retryAfter(const QString &key, qint64 nowSeconds);
    void recordFailure(const QString &key, qint64 nowSeconds);
    void reset(const QString &key);

private:
    void prune(const QString &key, qint64 nowSeconds);

    int m_maxFailures;
    int m_windowSeconds;
    QHash<QString, QList<qint64>> m_failures;
};

} // namespace sim
