#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// One key of a query string. A null or invalid value, or an empty text, leaves the key out.
struct QueryItem
{
    QString key;
    QVariant value;

    QueryItem(QString k, QVariant v)
        : key(std::move(k))
        , value(std::move(v))
    {}
    QueryItem(QString k, const QString &v)
        : key(std::move(k))
        , value(v)
    {}
    QueryItem(QString k, const char *v) = delete; // say QStringLiteral
    template<typename T>
    QueryItem(QString k, const std::optional<T> &v)
        : key(std::move(k))
        , value(v ? QVariant::fromValue(*v) : QVariant())
    {}
};

// "?a=1&b=text" from the items that are set, URL-encoded; numbers in decimal, booleans as
// true/false; the empty text when no item is set.
QString buildQuery(const QList<QueryItem> &items);

// One page of a paged list as the service answers it.
struct PageAnswer
{
    QJsonArray items;
    std::optional<qint64> totalCount;
    std::optional<int> pageSize;

    // Reads `items`, `totalCount` and `pageSize` from the answer's JSON object.
    static PageAnswer fromJson(const QJsonObject &object);
};

// Fetches one page (counted from 1) of the given size.
using PageFetcher = std::function<QCoro::Task<PageAnswer>(int page, int pageSize)>;

// Reads a whole paged list with paging::readPages (paged_reader.h): pages 1…n as totalCount
// says, stopping at an empty page, a page with nothing new and the caps of every paged read.
// The fetcher's failures end the read and reach the caller. A fetcher that is a lambda
// coroutine must capture by value.
[[nodiscard]] QCoro::Task<QJsonArray> readAllPages(PageFetcher fetchPage, int pageSize);
