/*
 * Turns a list of key/value items into a percent-encoded query string and reads one page of a
 * paged answer. queryValueText decides what text each value becomes, or drops it, and buildQuery
 * joins the kept items in their given order.
 */
#include "core/api_query.h"

#include "core/api_response.h"

#include <QUrl>

#include <cmath>

namespace {

std::optional<QString> queryValueText(const QVariant &value)
{
    // A null or invalid value leaves the key out entirely, rather than sending it with nothing
    // after the equals sign.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // Signed types widen to qlonglong and unsigned ones to qulonglong, so every integer prints
        // in full decimal and an unsigned value such as 4294967295 never turns negative.
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN and infinities leave the key out; other numbers get the browser-style text, so 2.5
        // gives "2.5".
        if (!std::isfinite(number))
            return std::nullopt;
        return jsonNumberText(number);
    }
    default:
        break;
    }
    // Any other type uses QVariant's own text conversion; a type with no conversion gives empty
    // text and is left out like an empty string.
    QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString buildQuery(const QList<QueryItem> &items)
{
    QByteArray query;
    for (const QueryItem &item : items) {
        const std::optional<QString> text = queryValueText(item.value);
        if (!text)
            continue;
        // The first kept item opens with '?' and later ones with '&'; items a=1, b=null, c=x give
        // "?a=1&c=x", and all items dropped give the empty text.
        query += query.isEmpty() ? '?' : '&';
        query += QUrl::toPercentEncoding(item.key) + '=' + QUrl::toPercentEncoding(*text);
    }
    return QString::fromLatin1(query);
}

PageAnswer PageAnswer::fromJson(const QJsonObject &object)
{
    PageAnswer answer;
    answer.items = object.value(QLatin1String("items")).toArray();
    const QJsonValue total = object.value(QLatin1String("totalCount"));
    // A total or page size that is missing, not a number or infinite stays unset; a fractional one
    // is truncated by the cast, so 41.9 gives 41.
    if (total.isDouble() && std::isfinite(total.toDouble()))
        answer.totalCount = qint64(total.toDouble());
    const QJsonValue size = object.value(QLatin1String("pageSize"));
    if (size.isDouble() && std::isfinite(size.toDouble()))
        answer.pageSize = int(size.toDouble());
    return answer;
}
