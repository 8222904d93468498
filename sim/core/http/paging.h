#pragma once

#include <QDateTime>
#include <QUrlQuery>

namespace sim {

// One page of a listing as the caller asked for it.
struct Paging
{
    int page = 1;
    int pageSize = 0;
};

// What a page size above the largest does: refused, or cut to the largest (lists whose
// clients ask for "as many as you give").
enum class OversizedPage { Refuse, Clamp };

// `page` (a whole number from 1) and `pageSize` (1 to maxPageSize) of a query; absent values
// take 1 and defaultPageSize. Every refusal is 400 with the code "invalid_paging".
Paging pagingOf(const QUrlQuery &query, int defaultPageSize, int maxPageSize,
                OversizedPage oversized = OversizedPage::Refuse);

// The ISO-8601 time of the query's `key`, in UTC; absent or unreadable is 400 "<key> must be
// an ISO-8601 time.".
QDateTime requiredQueryTime(const QUrlQuery &query, const QString &key);

} // namespace sim
