/*
 * Plain rules behind the audit table: a result's tone, page count and footer from a total, cell
 * text for event types and ids, and the export's file name.
 */
#include "activity/audit_rules.h"

#include "core/audit_labels.h"

#include <limits>

namespace audit_rules {

QString resultTone(const QString &result)
{
    const QString lower = result.toLower();
    // Comparison is on the lowercased text, so "DENIED" gives "danger".
    if (lower == u"success")
        return QStringLiteral("success");
    if (lower == u"denied" || lower == u"failed")
        return QStringLiteral("danger");
    if (lower == u"abandoned")
        return QStringLiteral("warning");
    return QStringLiteral("neutral");
}

int pageCount(qint64 total)
{
    // A total of 0 or less still gives one page, so the footer reads "Page 1 of 1".
    if (total <= 0)
        return 1;
    // Ceiling division: a total of 26 gives (26 + 24) / 25 = 2. The clamp keeps a huge total
    // within int.
    return int(qMin<qint64>((total + pageSize - 1) / pageSize, std::numeric_limits<int>::max()));
}

QString footerText(int page, qint64 total)
{
    return QStringLiteral("Page %1 of %2 · %3 total")
        .arg(page)
        .arg(pageCount(total))
        .arg(qMax<qint64>(0, total));
}

QString eventText(const std::optional<QString> &eventType, const QString &absent)
{
    if (!eventType || eventType->isEmpty())
        return absent;
    return audit_labels::label(*eventType);
}

QString namedId(const std::optional<QString> &id, const QHash<QString, QString> &names)
{
    if (!id || id->isEmpty())
        return QStringLiteral("—");
    const QString name = names.value(*id);
    // An id without a name shows only its first 8 characters.
    return name.isEmpty() ? id->left(8) : name;
}

QString exportFileName(const QDateTime &now)
{
    // The date is taken in UTC, so near midnight it can differ from the local calendar day.
    return QStringLiteral("veltrapro-audit-logs-%1.csv")
        .arg(now.toUTC().date().toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace audit_rules
