/*
 * Reads and writes the workstation tables for the fleet endpoints: machine rows from
 * virtual_machines, break rows from vm_breaks, security violations and maintenance records.
 * FleetScope::of turns an administrator into a scope, scopeFilter turns that scope into a WHERE
 * fragment, and every FleetStore query appends its own conditions and ordering after that
 * fragment. Read rows pass through machineFromRow into FleetMachine, and FleetMachine::toJson
 * turns one into the console's record. addViolation also writes an audit event through
 * AuditEventStore on the same database.
 */
#include "areas/fleet/fleet.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <QJsonDocument>
#include <QSqlRecord>

namespace sim {

namespace {

// Shared SELECT head for every machine query; it ends with a space so a scope fragment can follow
// directly. machineFromRow reads the columns by name, so their order here does not matter.
const QString machineColumns = QStringLiteral(
    "SELECT id, vm_code, name, employee_name, department, organization_id, status, "
    "capture_state, capture_detail, cpu_percent, memory_percent, last_seen_utc, "
    "tailscale_address, operating_system, agent_version, enrollment_state, source_resolution, "
    "displays, live_viewers FROM virtual_machines ");

// "WHERE organization_id = ?" for one organisation, "… IS NULL" for none, nothing for all.
QString scopeFilter(const FleetScope &scope, QVariantList &values, const QString &column)
{
    // Every branch returns a WHERE clause padded with spaces, including the all-workstations case,
    // so callers can always append "AND …" or "ORDER BY …". A workstation of no organisation may
    // hold either NULL or an empty string, so both match here.
    if (scope.onlyUnassigned)
        return QStringLiteral(" WHERE (") + column + QStringLiteral(" IS NULL OR ") + column +
               QStringLiteral(" = '') ");
    // "1 = 1" keeps the WHERE present for callers that append "AND" conditions, without narrowing
    // the rows.
    if (scope.organizationId.isEmpty())
        return QStringLiteral(" WHERE 1 = 1 ");
    // Only the organisation branch binds a value, and it is appended before any value the caller
    // adds afterwards, matching the order of the placeholders.
    values.append(scope.organizationId);
    return QStringLiteral(" WHERE ") + column + QStringLiteral(" = ? ");
}

// SQL NULL becomes nullopt rather than 0, so "no reading" stays distinct from a reading of 0 %.
std::optional<double> columnNumber(const QSqlRecord &row, const char *name)
{
    const QVariant value = row.value(QLatin1String(name));
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

QJsonValue jsonNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QVariant nullableNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// On write, an empty string is stored as NULL, so an empty field and a missing one are stored the
// same way.
QVariant nullableText(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// displays is stored as JSON text; text that is not a JSON array (including invalid JSON) comes
// back as an empty array.
FleetMachine machineFromRow(const QSqlRecord &row)
{
    FleetMachine m;
    m.id = columnText(row, "id");
    m.vmCode = columnText(row, "vm_code");
    m.name = columnText(row, "name");
    m.employeeName = columnText(row, "employee_name");
    m.department = columnText(row, "department");
    m.organizationId = columnText(row, "organization_id");
    m.status = columnText(row, "status");
    m.captureState = columnText(row, "capture_state");
    m.captureDetail = columnText(row, "capture_detail");
    m.cpuPercent = columnNumber(row, "cpu_percent");
    m.memoryPercent = columnNumber(row, "memory_percent");
    m.lastSeenUtc = columnTime(row, "last_seen_utc");
    m.tailscaleAddress = columnText(row, "tailscale_address");
    m.operatingSystem = columnText(row, "operating_system");
    m.agentVersion = columnText(row, "agent_version");
    m.enrollmentState = columnText(row, "enrollment_state");
    m.sourceResolution = columnText(row, "source_resolution");
    m.displays = QJsonDocument::fromJson(columnText(row, "displays").toUtf8()).array();
    m.liveViewers = row.value(QLatin1String("live_viewers")).toInt();
    return m;
}

} // namespace

// A Super Administrator gets the default scope (everything). Any other administrator gets their
// organisation, or, with no organisation, only the workstations of none.
FleetScope FleetScope::of(const Administrator &administrator)
{
    if (administrator.role == roles::superAdministrator)
        return {};
    if (administrator.organizationId.isEmpty())
        return {{}, true};
    return {administrator.organizationId, false};
}

// In-memory counterpart of scopeFilter: an unassigned-only scope sees only empty organisation ids,
// an empty organisation id sees everything, otherwise only an exact match is seen.
bool FleetScope::sees(const QString &workstationOrganizationId) const
{
    if (onlyUnassigned)
        return workstationOrganizationId.isEmpty();
    return organizationId.isEmpty() || workstationOrganizationId == organizationId;
}

// liveViewers is left out of this record; the presence endpoint answers it. Optional text fields
// go through jsonText, and the numbers become JSON null when there is no reading.
QJsonObject FleetMachine::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("vmCode"), vmCode},
        {QStringLiteral("employeeName"), employeeName},
        {QStringLiteral("department"), jsonText(department)},
        {QStringLiteral("tailscaleAddress"), jsonText(tailscaleAddress)},
        {QStringLiteral("operatingSystem"), jsonText(operatingSystem)},
        {QStringLiteral("agentVersion"), jsonText(agentVersion)},
        {QStringLiteral("status"), status},
        {QStringLiteral("captureState"), jsonText(captureState)},
        {QStringLiteral("captureDetail"), jsonText(captureDetail)},
        {QStringLiteral("cpuPercent"), jsonNumber(cpuPercent)},
        {QStringLiteral("memoryPercent"), jsonNumber(memoryPercent)},
        {QStringLiteral("lastSeenUtc"), jsonTime(lastSeenUtc)},
        {QStringLiteral("displays"), displays},
        {QStringLiteral("enrollmentState"), enrollmentState},
        {QStringLiteral("sourceResolution"), jsonText(sourceResolution)},
        {QStringLiteral("organizationId"), jsonText(organizationId)},
    };
}

// With no result row the count is 0.
qint64 FleetStore::count(const FleetScope &scope)
{
    QVariantList values;
    const QString where = scopeFilter(scope, values, QStringLiteral("organization_id"));
    const auto row =
        m_db.one(QStringLiteral("SELECT COUNT(*) AS n FROM virtual_machines") + where, values);
    return row ? row->value(QLatin1String("n")).toLongLong() : 0;
}

QList<FleetMachine> FleetStore::page(const FleetScope &scope, int page, int pageSize)
{
    QVariantList values;
    const QString where = scopeFilter(scope, values, QStringLiteral("organization_id"));
    // LIMIT and OFFSET follow the scope's bound value. Example: page 3 with pageSize 50 gives
    // OFFSET 100, so rows 101–150 in vm_code order. The offset is computed in qint64.
    values << pageSize << qint64(page - 1) * pageSize;
    QList<FleetMachine> list;
    for (const QSqlRecord &row : m_db.all(
             machineColumns + where + QStringLiteral("ORDER BY vm_code LIMIT ? OFFSET ?"), values))
        list.append(machineFromRow(row));
    return list;
}

QList<FleetMachine> FleetStore::all(const FleetScope &scope)
{
    QVariantList values;
    const QString where = scopeFilter(scope, values, QStringLiteral("organization_id"));
    QList<FleetMachine> list;
    for (const QSqlRecord &row :
         m_db.all(machineColumns + where + QStringLiteral("ORDER BY vm_code"), values))
        list.append(machineFromRow(row));
    return list;
}

// The "AND id = ?" works only because scopeFilter always emits a WHERE. An id outside the scope
// gives nullopt, just like an unknown id.
std::optional<FleetMachine> FleetStore::byId(const FleetScope &scope, const QString &id)
{
    QVariantList values;
    const QString where = scopeFilter(scope, values, QStringLiteral("organization_id"));
    values << id;
    const auto row = m_db.one(machineColumns + where + QStringLiteral("AND id = ?"), values);
    return row ? std::optional(machineFromRow(*row)) : std::nullopt;
}

// Overwrites the agent-reported columns only; id, vm_code, name, employee, department,
// organisation and live_viewers are left unchanged. An invalid lastSeenUtc is stored as NULL.
void FleetStore::updateLiveState(const FleetMachine &m)
{
    m_db.exec(QStringLiteral("UPDATE virtual_machines SET status = ?, capture_state = ?, "
                             "capture_detail = ?, cpu_percent = ?, memory_percent = ?, "
                             "last_seen_utc = ?, tailscale_address = ?, operating_system = ?, "
                             "agent_version = ?, enrollment_state = ?, source_resolution = ?, "
                             "displays = ? WHERE id = ?"),
              {m.status, nullableText(m.captureState), nullableText(m.captureDetail),
               nullableNumber(m.cpuPercent), nullableNumber(m.memoryPercent),
               m.lastSeenUtc.isValid() ? QVariant(isoUtc(m.lastSeenUtc)) : QVariant(),
               nullableText(m.tailscaleAddress), nullableText(m.operatingSystem),
               nullableText(m.agentVersion), m.enrollmentState, nullableText(m.sourceResolution),
               QString::fromUtf8(QJsonDocument(m.displays).toJson(QJsonDocument::Compact)), m.id});
}

// An invalid lastSeenUtc binds NULL, and COALESCE then keeps the stored last-seen time. This is
// how a status change away from Online leaves the last-seen time alone.
void FleetStore::setStatus(const QString &id, const QString &status, const QDateTime &lastSeenUtc)
{
    m_db.exec(QStringLiteral("UPDATE virtual_machines SET status = ?, "
                             "last_seen_utc = COALESCE(?, last_seen_utc) WHERE id = ?"),
              {status, lastSeenUtc.isValid() ? QVariant(isoUtc(lastSeenUtc)) : QVariant(), id});
}

// Runs one break query per workstation in scope and adds up each workstation's break time clipped
// to [from, to]. A break still running is counted up to `now`, and the summary also describes that
// running break.
QJsonArray FleetStore::breakSummary(const FleetScope &scope, const QDateTime &from,
                                    const QDateTime &to, const QDateTime &now)
{
    QJsonArray list;
    for (const FleetMachine &m : all(scope)) {
        qint64 total = 0;
        int count = 0;
        QJsonObject summary{{QStringLiteral("virtualMachineId"), m.id},
                            {QStringLiteral("onBreak"), false},
                            {QStringLiteral("activeBreakStartedUtc"), QJsonValue::Null},
                            {QStringLiteral("activeBreakPlannedSeconds"), 0},
                            {QStringLiteral("activeBreakIsOverstay"), false}};
        // Selects every break that overlaps the window: started no later than `to`, and either
        // still running or ended no earlier than `from`.
        const auto rows =
            m_db.all(QStringLiteral("SELECT started_utc, planned_seconds, ended_utc FROM vm_breaks "
                                    "WHERE virtual_machine_id = ? AND started_utc <= ? AND "
                                    "(ended_utc IS NULL OR ended_utc >= ?)"),
                     {m.id, isoUtc(to), isoUtc(from)});
        for (const QSqlRecord &row : rows) {
            const QDateTime started = columnTime(row, "started_utc");
            const QDateTime ended = columnTime(row, "ended_utc");
            // The counted span is clipped to the window. Example: window 09:00–17:00 and a break
            // from 08:50 to 09:10 adds 600 s. A break still running, started at 12:00 with now
            // 12:20, adds 1200 s. A negative span counts as 0.
            const QDateTime end = ended.isValid() ? qMin(ended, to) : qMin(now, to);
            total += qMax<qint64>(0, qMax(started, from).secsTo(end));
            // breakCount counts only breaks that start inside the window, so a break carried over
            // from before `from` adds time but no count.
            if (started >= from)
                ++count;
            // A break with no end is running. With planned 900 s, a break started 1200 s before
            // `now` is an overstay because 1200 > 900.
            if (!ended.isValid()) {
                const int planned = row.value(QLatin1String("planned_seconds")).toInt();
                summary.insert(QStringLiteral("onBreak"), true);
                summary.insert(QStringLiteral("activeBreakStartedUtc"), isoUtc(started));
                summary.insert(QStringLiteral("activeBreakPlannedSeconds"), planned);
                summary.insert(QStringLiteral("activeBreakIsOverstay"),
                               started.secsTo(now) > planned);
            }
        }
        summary.insert(QStringLiteral("totalBreakSeconds"), total);
        summary.insert(QStringLiteral("breakCount"), count);
        list.append(summary);
    }
    return list;
}

// Looks for a vm_breaks row of the workstation whose ended_utc is NULL. No such row gives nullopt.
std::optional<FleetStore::RunningBreak> FleetStore::runningBreak(const QString &vmId)
{
    const auto row = m_db.one(QStringLiteral("SELECT id, started_utc, planned_seconds FROM "
                                             "vm_breaks WHERE virtual_machine_id = ? AND "
                                             "ended_utc IS NULL"),
                              {vmId});
    if (!row)
        return std::nullopt;
    return RunningBreak{row->value(QLatin1String("id")).toLongLong(),
                        columnTime(*row, "started_utc"),
                        row->value(QLatin1String("planned_seconds")).toInt()};
}

void FleetStore::startBreak(const QString &vmId, const QDateTime &at, int plannedSeconds)
{
    m_db.exec(QStringLiteral("INSERT INTO vm_breaks (virtual_machine_id, started_utc, "
                             "planned_seconds) VALUES (?, ?, ?)"),
              {vmId, isoUtc(at), plannedSeconds});
}

// Closes every open break of the workstation at `at`. With none open, nothing changes.
void FleetStore::endBreak(const QString &vmId, const QDateTime &at)
{
    m_db.exec(QStringLiteral("UPDATE vm_breaks SET ended_utc = ? WHERE virtual_machine_id = ? "
                             "AND ended_utc IS NULL"),
              {isoUtc(at), vmId});
}

QJsonArray FleetStore::violations(const FleetScope &scope, std::optional<bool> cleared)
{
    QVariantList values;
    QString sql = QStringLiteral(
        "SELECT s.id, s.virtual_machine_id, s.kind, s.detail, s.detected_utc, "
        "s.lockout_in_effect, s.cleared_utc, v.employee_name, v.name AS vm_name "
        "FROM security_violations s JOIN virtual_machines v ON v.id = s.virtual_machine_id");
    sql += scopeFilter(scope, values, QStringLiteral("v.organization_id"));
    // With no filter, both cleared and open violations are listed. The "AND" relies on the WHERE
    // emitted by scopeFilter.
    if (cleared)
        sql += *cleared ? QStringLiteral("AND s.cleared_utc IS NOT NULL ")
                        : QStringLiteral("AND s.cleared_utc IS NULL ");
    sql += QStringLiteral("ORDER BY s.detected_utc DESC");
    QJsonArray list;
    for (const QSqlRecord &row : m_db.all(sql, values)) {
        // A violation counts as cleared when its cleared_utc text is not null. A cleared violation
        // always reports lockoutInEffect as false, whatever the stored flag says.
        const bool isCleared = !columnText(row, "cleared_utc").isNull();
        list.append(QJsonObject{
            {QStringLiteral("id"), columnText(row, "id")},
            {QStringLiteral("virtualMachineId"), columnText(row, "virtual_machine_id")},
            {QStringLiteral("employeeName"), columnText(row, "employee_name")},
            {QStringLiteral("vmName"), columnText(row, "vm_name")},
            {QStringLiteral("kind"), columnText(row, "kind")},
            {QStringLiteral("detail"), jsonText(columnText(row, "detail"))},
            {QStringLiteral("detectedUtc"), columnText(row, "detected_utc")},
            {QStringLiteral("lockoutInEffect"),
             !isCleared && row.value(QLatin1String("lockout_in_effect")).toBool()},
            {QStringLiteral("clearedUtc"), jsonText(columnText(row, "cleared_utc"))},
        });
    }
    return list;
}

void FleetStore::addViolation(const QString &id, const QString &vmId, const QString &kind,
                              const QString &detail, const QDateTime &at, bool lockout)
{
    // The violation row is inserted first; the matching audit event then records the same time and
    // workstation, with "kind: detail" as its metadata.
    m_db.exec(QStringLiteral("INSERT INTO security_violations (id, virtual_machine_id, kind, "
                             "detail, detected_utc, lockout_in_effect) VALUES (?, ?, ?, ?, ?, ?)"),
              {id, vmId, kind, detail, isoUtc(at), lockout ? 1 : 0});
    // The agent's report is also an event of the audit trail.
    AuditEvent event;
    event.utcTimestamp = at;
    event.eventType = QStringLiteral("SecurityViolationReported");
    event.vmId = vmId;
    event.result = audit::success;
    event.metadata = QStringLiteral("%1: %2").arg(kind, detail);
    AuditEventStore(m_db).insert(event);
}

QJsonArray FleetStore::maintenance(const FleetScope &scope)
{
    QVariantList values;
    // Every workstation whose monitoring policy in effect (its own, else its organisation's
    // global one, else the service-wide one) has maintenance mode on; the maintenance record, when
    // there is one, says why and since when.
    QString sql = QStringLiteral(
        "SELECT v.id AS virtual_machine_id, m.reason, "
        "COALESCE(m.since_utc, p.updated_utc, g.updated_utc, s.updated_utc) AS since_utc, "
        "v.employee_name, v.name AS vm_name FROM virtual_machines v "
        "LEFT JOIN vm_monitoring_policies p ON p.virtual_machine_id = v.id "
        "LEFT JOIN monitoring_policies g ON g.organization_id = v.organization_id "
        "LEFT JOIN monitoring_policies s ON s.organization_id = '' "
        "LEFT JOIN vm_maintenance m ON m.virtual_machine_id = v.id");
    sql += scopeFilter(scope, values, QStringLiteral("v.organization_id"));
    // COALESCE takes the most specific policy that sets maintenance_mode, so a workstation policy
    // of 0 overrides an organisation policy of 1. Only when all three are NULL does it fall back
    // to 0, meaning not listed. A vm_maintenance record alone does not list a workstation.
    sql += QStringLiteral(
        "AND COALESCE(p.maintenance_mode, g.maintenance_mode, s.maintenance_mode, 0) <> 0 ");
    sql += QStringLiteral("ORDER BY v.vm_code");
    QJsonArray list;
    for (const QSqlRecord &row : m_db.all(sql, values)) {
        list.append(QJsonObject{
            {QStringLiteral("virtualMachineId"), columnText(row, "virtual_machine_id")},
            {QStringLiteral("employeeName"), columnText(row, "employee_name")},
            {QStringLiteral("vmName"), columnText(row, "vm_name")},
            {QStringLiteral("reason"), jsonText(columnText(row, "reason"))},
            {QStringLiteral("sinceUtc"), columnText(row, "since_utc")},
        });
    }
    return list;
}

// INSERT OR REPLACE: a row that conflicts on one of the table's unique keys is replaced rather
// than making the insert fail.
void FleetStore::setMaintenance(const QString &vmId, const QString &reason, const QDateTime &since)
{
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO vm_maintenance (virtual_machine_id, reason, "
                             "since_utc) VALUES (?, ?, ?)"),
              {vmId, reason, isoUtc(since)});
}

} // namespace sim
