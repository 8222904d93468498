/*
 * Reads and writes rows of the administrator_workstation_grants table for WorkstationGrantStore,
 * and supplies the fixed list of departments. Every read selects the same column list and turns
 * each row into a WorkstationGrant through one shared mapper. Inserts leave revoked_utc unset,
 * revoke sets it once, and the export check applies in SQL the same in-force rule that
 * WorkstationGrant::inForce applies in memory.
 */
#include "areas/administrators/workstation_grants.h"

#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// Ends with a space so that callers can append a WHERE clause directly.
const QString selectColumns = QStringLiteral(
    "SELECT id, administrator_id, virtual_machine_id, department, can_view, can_export_logs, "
    "valid_to_utc, created_utc, revoked_utc FROM administrator_workstation_grants ");

WorkstationGrant fromRow(const QSqlRecord &row)
{
    WorkstationGrant g;
    g.id = columnText(row, "id");
    g.administratorId = columnText(row, "administrator_id");
    g.virtualMachineId = columnText(row, "virtual_machine_id");
    g.department = columnText(row, "department");
    // insert stores the flags as 1 or 0, which toBool reads back as true or false.
    g.canView = row.value(QStringLiteral("can_view")).toBool();
    g.canExportLogs = row.value(QStringLiteral("can_export_logs")).toBool();
    g.validToUtc = columnTime(row, "valid_to_utc");
    g.createdUtc = columnTime(row, "created_utc");
    g.revokedUtc = columnTime(row, "revoked_utc");
    return g;
}

} // namespace

const QStringList &departments()
{
    // Built on the first call; the ten names live until the program ends, so the returned
    // reference stays valid.
    static const QStringList list = {
        QStringLiteral("Engineering"), QStringLiteral("Design"),     QStringLiteral("QA"),
        QStringLiteral("Finance"),     QStringLiteral("Operations"), QStringLiteral("Marketing"),
        QStringLiteral("HR"),          QStringLiteral("Sales"),      QStringLiteral("Legal"),
        QStringLiteral("IT"),
    };
    return list;
}

QJsonObject WorkstationGrant::toJson() const
{
    // administratorId is not part of the record.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("virtualMachineId"), jsonText(virtualMachineId)},
        {QStringLiteral("department"), jsonText(department)},
        {QStringLiteral("canView"), canView},
        {QStringLiteral("canExportLogs"), canExportLogs},
        {QStringLiteral("validToUtc"), jsonTime(validToUtc)},
        {QStringLiteral("revokedUtc"), jsonTime(revokedUtc)},
        {QStringLiteral("createdUtc"), jsonTime(createdUtc)},
    };
}

QList<WorkstationGrant> WorkstationGrantStore::ofAdministrator(const QString &administratorId)
{
    QList<WorkstationGrant> list;
    // seq only breaks ties between grants created at the same time, so their order stays the same
    // from call to call.
    for (const QSqlRecord &row :
         m_db.all(selectColumns + QStringLiteral("WHERE administrator_id = ? "
                                                 "ORDER BY created_utc DESC, seq DESC"),
                  {administratorId}))
        list.append(fromRow(row));
    return list;
}

std::optional<WorkstationGrant> WorkstationGrantStore::byId(const QString &id)
{
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

void WorkstationGrantStore::insert(const WorkstationGrant &g)
{
    // revoked_utc is not written, so a new grant starts in force; an invalid validToUtc is stored
    // as NULL, which the export check reads as no end.
    m_db.exec(QStringLiteral("INSERT INTO administrator_workstation_grants (id, "
                             "administrator_id, virtual_machine_id, department, can_view, "
                             "can_export_logs, valid_to_utc, created_utc) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {g.id, g.administratorId, nullable(g.virtualMachineId), nullable(g.department),
               g.canView ? 1 : 0, g.canExportLogs ? 1 : 0,
               nullable(g.validToUtc.isValid() ? isoUtc(g.validToUtc) : QString()),
               isoUtc(g.createdUtc)});
}

bool WorkstationGrantStore::revoke(const QString &id, const QDateTime &now)
{
    // The IS NULL condition keeps the first revocation time. A second call, or an unknown id,
    // changes no row and returns false.
    return m_db.change(QStringLiteral("UPDATE administrator_workstation_grants SET revoked_utc = ? "
                                      "WHERE id = ? AND revoked_utc IS NULL"),
                       {isoUtc(now), id}) > 0;
}

bool WorkstationGrantStore::exportGrantInForce(const QString &administratorId, const QDateTime &now)
{
    // Matches inForce: a grant whose end equals now no longer counts, as with the strict
    // comparison in the struct. Both times are written by isoUtc, so the text comparison sees them
    // in the same form.
    return m_db
        .one(QStringLiteral(
                 "SELECT 1 FROM administrator_workstation_grants "
                 "WHERE administrator_id = ? AND can_export_logs = 1 "
                 "AND revoked_utc IS NULL AND (valid_to_utc IS NULL OR valid_to_utc > ?)"),
             {administratorId, isoUtc(now)})
        .has_value();
}

} // namespace sim
