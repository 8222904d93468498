#pragma once

#include "core/api_query.h"

#include <QJsonArray>

#include <QCoro/QCoroTask>

#include <functional>

// Reading a whole paged list without trusting the service to end it. Every paged read of the
// console (readAllPages, the fleet) goes through readPages.
namespace paging {

// The most any paged read asks for and keeps, whatever totalCount says: 1,000 pages and
// 100,000 entries, far above a real organisation's lists (a fleet of 5,000 workstations is 25
// pages of 200).
struct Caps
{
    int pages = 1000;
    qint64 entries = 100000;
};

// Receives the new entries of each page, in order, as the page arrives.
using PageSink = std::function<void(const QJsonArray &entries)>;

// Reads page 1, then pages 2…n in order, n being totalCount divided by the page size rounded
// up (the size the service answered, else the one asked for; later pages are asked with that
// same size, so that they line up with the first). It stops early at the first page that comes
// back empty, at the first page that adds no entry not seen before, and at the caps. An entry
// whose `id` (else its whole value) was already seen is dropped, and entries past the entries
// cap are not passed on. The fetcher's failures end the read and reach the caller. Fetchers
// and sinks that are lambdas must capture by value.
[[nodiscard]] QCoro::Task<> readPages(PageFetcher fetchPage, int pageSize, PageSink sink,
                                      Caps caps = {});

} // namespace paging
