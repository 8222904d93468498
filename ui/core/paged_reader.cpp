/*
 * Reads a paged listing by asking the fetcher for one page after another and passing each page's
 * new entries to the sink. Entries already seen, matched by id or by whole value, are dropped. The
 * first answer fixes the page size and the page count. Reading stops at the page or entry caps, or
 * at a page that adds nothing. readAllPages gathers every entry into one array.
 */
#include "core/paged_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// What makes two entries the same: the id of a record, else the entry's whole value.
QByteArray identityOf(const QJsonValue &entry)
{
    const QJsonValue id = entry.toObject().value(QLatin1String("id"));
    if (id.isString())
        return 's' + id.toString().toUtf8();
    // Numbers print with 17 significant digits, enough to tell any two doubles apart; the prefix
    // letters keep string id "1" apart from numeric id 1.
    if (id.isDouble())
        return 'n' + QByteArray::number(id.toDouble(), 'g', 17);
    if (entry.isObject())
        return 'o' + QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact);
    if (entry.isArray())
        return 'a' + QJsonDocument(entry.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar is not a JSON document on its own, so it is wrapped in a one-element array.
    return 'v' + QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
}

} // namespace

namespace paging {

QCoro::Task<> readPages(PageFetcher fetchPage, int pageSize, PageSink sink, Caps caps)
{
    QSet<QByteArray> seen;
    qint64 kept = 0;
    // The new entries of a page, passed on; false when the page added none.
    const auto take = [&](const QJsonArray &items) {
        QJsonArray fresh;
        for (const QJsonValue &entry : items) {
            if (kept >= caps.entries)
                break;
            QByteArray identity = identityOf(entry);
            if (seen.contains(identity))
                continue;
            seen.insert(std::move(identity));
            fresh.append(entry);
            ++kept;
        }
        if (fresh.isEmpty())
            return false;
        sink(fresh);
        return true;
    };

    if (caps.pages < 1 || caps.entries < 1)
        co_return;
    qint64 pages = 1;
    int size = pageSize;
    {
        QCoro::Task<PageAnswer> fetching = fetchPage(1, pageSize);
        const PageAnswer first = co_await std::move(fetching);
        // An empty or wholly repeated first page ends the reading.
        if (!take(first.items))
            co_return;
        if (first.pageSize && *first.pageSize > 0)
            size = *first.pageSize;
        const qint64 total = qMax<qint64>(0, first.totalCount.value_or(0));
        // Ceiling division: a total of 45 with size 20 gives 3 pages. A missing total gives 0, so
        // only the first page is read.
        pages = size > 0 ? (total + size - 1) / size : 1;
    }
    pages = qMin<qint64>(pages, caps.pages);
    for (qint64 page = 2; page <= pages && kept < caps.entries; ++page) {
        QCoro::Task<PageAnswer> fetching = fetchPage(int(page), size);
        const PageAnswer next = co_await std::move(fetching);
        if (!take(next.items))
            break;
    }
}

} // namespace paging

QCoro::Task<QJsonArray> readAllPages(PageFetcher fetchPage, int pageSize)
{
    auto all = std::make_shared<QJsonArray>();
    paging::PageSink sink = [all](const QJsonArray &entries) {
        for (const QJsonValue &entry : entries)
            all->append(entry);
    };
    QCoro::Task<> reading = paging::readPages(std::move(fetchPage), pageSize, std::move(sink));
    co_await std::move(reading);
    co_return std::move(*all);
}
