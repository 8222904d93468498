/*
 * Stores and reads the audit trail in the audit_events table. insert writes one event. query and
 * exportBatch both build their FROM and WHERE clauses through filterOf, which appends bound values
 * in the same order as the placeholders it writes; each then appends its own ordering and paging
 * values after those. Results come newest first by timestamp, with seq breaking ties, and fromRow
 * turns each result row back into an AuditEvent.
 */
#include "areas/audit/audit_events.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <QUuid>

namespace sim {

namespace {

// Only the audit_events columns are read here; the joined names that exportBatch also selects are
// left for its caller.
AuditEvent fromRow(const QSqlRecord &row)
{
    AuditEvent e;
    e.seq = row.value(QStringLiteral("seq")).toLongLong();
    e.id = columnText(row, "id");
    e.utcTimestamp = columnTime(row, "utc_timestamp");
    e.eventType = columnText(row, "event_type");
    e.actorId = columnText(row, "actor_id");
    e.vmId = columnText(row, "vm_id");
    e.sourceAddress = columnText(row, "source_address");
    e.result = columnText(row, "result");
    e.metadata = columnText(row, "metadata");
    return e;
}

// A LIKE pattern that matches `text` literally anywhere.
QString containsPattern(const QString &text)
{
    // Backslash is escaped first, so the backslashes added for % and _ are not doubled again; e.g.
    // 50%_off becomes %50\%\_off%, matched with ESCAPE '\' in filterOf.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

QJsonObject AuditEvent::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("utcTimestamp"), jsonTime(utcTimestamp)},
        {QStringLiteral("eventType"), jsonText(eventType)},
        {QStringLiteral("actorId"), jsonText(actorId)},
        {QStringLiteral("vmId"), jsonText(vmId)},
        {QStringLiteral("sourceAddress"), jsonText(sourceAddress)},
        {QStringLiteral("result"), result},
        {QStringLiteral("metadata"), jsonText(metadata)},
    };
}

QString AuditEventStore::insert(AuditEvent e)
{
    // Returning the id lets a caller learn the generated UUID.
    if (e.id.isEmpty())
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db.exec(QStringLiteral("INSERT INTO audit_events (id, utc_timestamp, event_type, actor_id, "
                             "vm_id, source_address, result, metadata) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {e.id, isoUtc(e.utcTimestamp), nullable(e.eventType), nullable(e.actorId),
               nullable(e.vmId), nullable(e.sourceAddress), e.result, nullable(e.metadata)});
    return e.id;
}

QString AuditEventStore::filterOf(const AuditQuery &q, QVariantList &values)
{
    // onlyUnassigned takes precedence: when it is set, organizationId is not applied.
    QStringList where;
    if (q.onlyUnassigned) {
        // Condition without a value: the export's "WHERE or AND" test counts values, so one is
        // bound here too.
        where << QStringLiteral("((a.id IS NOT NULL AND a.organization_id IS NULL AND a.role <> ?) "
                                "OR (v.id IS NOT NULL AND v.organization_id IS NULL))");
        values << QStringLiteral("SuperAdministrator");
    } else if (!q.organizationId.isNull()) {
        where << QStringLiteral("(a.organization_id = ? OR v.organization_id = ?)");
        values << q.organizationId << q.organizationId;
    }
    if (!q.virtualMachineId.isNull()) {
        where << QStringLiteral("e.vm_id = ?");
        values << q.virtualMachineId;
    }
    if (!q.actorId.isNull()) {
        where << QStringLiteral("e.actor_id = ?");
        values << q.actorId;
    }
    if (!q.eventType.isNull()) {
        where << QStringLiteral("e.event_type = ?");
        values << q.eventType;
    }
    if (q.fromUtc.isValid()) {
        where << QStringLiteral("e.utc_timestamp >= ?");
        values << isoUtc(q.fromUtc);
    }
    if (q.toUtc.isValid()) {
        where << QStringLiteral("e.utc_timestamp <= ?");
        values << isoUtc(q.toUtc);
    }
    if (!q.search.isEmpty()) {
        where << QStringLiteral("(e.result LIKE ? ESCAPE '\\' OR e.source_address LIKE ? "
                                "ESCAPE '\\' OR e.event_type LIKE ? ESCAPE '\\' OR "
                                "e.metadata LIKE ? ESCAPE '\\')");
        const QString pattern = containsPattern(q.search);
        values << pattern << pattern << pattern << pattern;
    }
    // The LEFT JOINs keep events that have no matching administrator or workstation; those rows'
    // a.* and v.* columns are null, which the IS NOT NULL tests of the organisation conditions
    // check.
    const QString from =
        QStringLiteral("FROM audit_events e LEFT JOIN administrators a ON a.id = e.actor_id "
                       "LEFT JOIN virtual_machines v ON v.id = e.vm_id ");
    const QString filter = where.isEmpty()
                               ? QString()
                               : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
    return from + filter;
}

AuditPage AuditEventStore::query(const AuditQuery &q)
{
    QVariantList values;
    const QString fromAndFilter = filterOf(q, values);
    AuditPage page;
    // The count binds only the filter's values, before the paging values are added, so totalCount
    // covers every page.
    const auto count = m_db.one(QStringLiteral("SELECT COUNT(*) AS n ") + fromAndFilter, values);
    page.totalCount = count ? count->value(QStringLiteral("n")).toLongLong() : 0;

    QVariantList pageValues = values;
    // LIMIT and OFFSET follow the filter's placeholders. Page 3 of 25 gives LIMIT 25 OFFSET 50,
    // with the product computed in 64 bits.
    pageValues << q.pageSize << qint64(q.page - 1) * q.pageSize;
    // seq breaks ties between events with the same timestamp, so the order stays the same from
    // page to page.
    for (const QSqlRecord &row : m_db.all(QStringLiteral("SELECT e.* ") + fromAndFilter +
                                              QStringLiteral(" ORDER BY e.utc_timestamp DESC, "
                                                             "e.seq DESC LIMIT ? OFFSET ?"),
                                          pageValues))
        page.items.append(fromRow(row));
    return page;
}

QList<AuditExportRow> AuditEventStore::exportBatch(const AuditQuery &q, const AuditEvent *after,
                                                   int limit)
{
    QVariantList values;
    // Filter values come first, then the cursor's two values, then the limit, matching the order
    // of the ? placeholders in the text.
    QString sql = QStringLiteral("SELECT e.*, a.display_name AS actor_name, v.name AS vm_name ") +
                  filterOf(q, values);
    if (after) {
        // Every condition of the filter takes a value, so none means there is no WHERE yet.
        sql += values.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        // A row-value comparison, so that the (utc_timestamp, seq) index finds the place.
        sql += QStringLiteral("(e.utc_timestamp, e.seq) < (?, ?)");
        // The cursor is the last event of the previous batch. Only events strictly older in
        // (timestamp, seq) order follow it, so no event is read twice across batches.
        values << isoUtc(after->utcTimestamp) << after->seq;
    }
    sql += QStringLiteral(" ORDER BY e.utc_timestamp DESC, e.seq DESC LIMIT ?");
    values << limit;
    QList<AuditExportRow> rows;
    for (const QSqlRecord &row : m_db.all(sql, values))
        rows.append({fromRow(row), columnText(row, "actor_name"), columnText(row, "vm_name")});
    return rows;
}

} // namespace sim
