/*
 * Reads page and pageSize from a query with defaults and bounds, and parses required ISO-8601 time
 * parameters. Every bad value becomes a 400 ApiFailure.
 */
#include "core/http/paging.h"

#include "core/http/api_failure.h"

#include <limits>

namespace sim {

namespace {

const QString invalidPaging = QStringLiteral("invalid_paging");

// A page so far out that its first row's offset would overflow is no page at all.
constexpr int maxPage = std::numeric_limits<int>::max() / 1000;

int number(const QUrlQuery &query, const QString &key, int fallback, bool *ok)
{
    const QString text = query.queryItemValue(key, QUrl::FullyDecoded);
    // A key that is present but empty ("page=") does not count as absent: its empty text fails
    // toInt and is refused.
    if (!query.hasQueryItem(key)) {
        *ok = true;
        return fallback;
    }
    return text.toInt(ok);
}

} // namespace

Paging pagingOf(const QUrlQuery &query, int defaultPageSize, int maxPageSize,
                OversizedPage oversized)
{
    using Status = ApiFailure::Status;
    Paging paging;
    bool ok = false;
    paging.page = number(query, QStringLiteral("page"), 1, &ok);
    if (!ok || paging.page < 1 || paging.page > maxPage)
        throw ApiFailure(Status::BadRequest, QStringLiteral("page must be a whole number from 1."),
                         invalidPaging);
    paging.pageSize = number(query, QStringLiteral("pageSize"), defaultPageSize, &ok);
    // Clamping happens before the range check. With Clamp and a maximum of 100, pageSize=500
    // becomes 100, while 0, a negative number or non-numeric text is still refused.
    if (ok && paging.pageSize > maxPageSize && oversized == OversizedPage::Clamp)
        paging.pageSize = maxPageSize;
    if (!ok || paging.pageSize < 1 || paging.pageSize > maxPageSize)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("pageSize must be 1 to %1.").arg(maxPageSize),
                         invalidPaging);
    return paging;
}

QDateTime requiredQueryTime(const QUrlQuery &query, const QString &key)
{
    const QString text = query.queryItemValue(key, QUrl::FullyDecoded);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (text.isEmpty() || !time.isValid())
        throw ApiFailure(ApiFailure::Status::BadRequest,
                         QStringLiteral("%1 must be an ISO-8601 time.").arg(key));
    return time.toUTC();
}

} // namespace sim
