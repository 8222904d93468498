#pragma once

// The rules of the audit views as plain functions: what a cell reads, a result's colour, the
// paging figures and the export's file name.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace audit_rules {

constexpr int pageSize = 25;

// "success", "danger" or "warning" for Success, Denied/Failed and Abandoned (any letter case);
// "neutral" for anything else.
QString resultTone(const QString &result);

// max(1, ceil(total / 25)).
int pageCount(qint64 total);
// "Page {page} of {pages} · {total} total".
QString footerText(int page, qint64 total);

// The event type's label, the raw type when unknown, `absent` when there is none.
QString eventText(const std::optional<QString> &eventType, const QString &absent);
// The name the map holds for the id, else its first 8 characters; "—" without an id.
QString namedId(const std::optional<QString> &id, const QHash<QString, QString> &names);

// "veltrapro-audit-logs-{yyyy-MM-dd}.csv" of the UTC date of `now`.
QString exportFileName(const QDateTime &now);

} // namespace audit_rules
