/*
 * Backs one administrator's workstation-permission dialog: it loads that administrator's grants
 * together with the whole fleet, keeps the form of a new grant, and sends grants and revokes to
 * the service. Changing the administrator schedules a load, and each load takes a new m_generation
 * that orphans any load, grant or revoke still running, whose guards then drop their answers. Only
 * one grant or revoke runs at a time; after either succeeds, changed() is emitted and the grants
 * alone are reloaded.
 */
#include "people/workstation_access.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/admins_log.h"

#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString grantsFallback = QStringLiteral("Failed to load permissions.");
const QString fleetFallback = QStringLiteral("Failed to load virtual machines.");
const QString grantFallback = QStringLiteral("Failed to assign permission.");
const QString revokeFallback = QStringLiteral("Failed to revoke permission.");

QString permissionsPath(const QString &administratorId)
{
    return QStringLiteral("/api/administrators/") + pathSegment(administratorId) +
           QStringLiteral("/permissions");
}

// A blank message, spaces included, falls back to the fixed text.
QString textOf(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

} // namespace

WorkstationAccess::WorkstationAccess(QObject *parent)
    : QObject(parent)
{}

ApiClient *WorkstationAccess::api() const
{
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void WorkstationAccess::setAdministratorId(const QString &id)
{
    if (id == m_administratorId)
        return;
    m_administratorId = id;
    emit administratorIdChanged();
    // Loads on the next event-loop turn, once however often the id changes before then: setting
    // "a" then "b" in one turn gives a single load for "b", since reload() reads the id when it
    // runs.
    if (!m_pendingLoad) {
        m_pendingLoad = true;
        QTimer::singleShot(0, this, [this] {
            m_pendingLoad = false;
            reload();
        });
    }
}

QVariantList WorkstationAccess::grants() const
{
    QVariantList rows;
    // The title is built from the grant and the loaded fleet; the rights text comes from its two
    // flags.
    for (const admin_rules::Grant &g : m_grants) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), g.id},
            {QStringLiteral("title"), admin_rules::grantTitle(g, m_fleet)},
            {QStringLiteral("rights"), admin_rules::grantRights(g.canView, g.canExportLogs)}});
    }
    return rows;
}

QVariantList WorkstationAccess::machines() const
{
    QVariantList entries;
    for (const workstation_list::Machine &m : m_fleet) {
        entries.append(QVariantMap{{QStringLiteral("value"), m.id},
                                   {QStringLiteral("text"), admin_rules::machineChoice(m)}});
    }
    return entries;
}

void WorkstationAccess::setTarget(const QString &target)
{
    // Only the two exact, case-sensitive values are taken; "VM" or "" is ignored without a signal.
    if (target == m_target ||
        (target != QLatin1String("vm") && target != QLatin1String("department")))
        return;
    m_target = target;
    emit formChanged();
}

void WorkstationAccess::setMachineId(const QString &id)
{
    if (id == m_machineId)
        return;
    m_machineId = id;
    emit formChanged();
}

void WorkstationAccess::setDepartment(const QString &department)
{
    // Names outside admin_rules::departments() are ignored without a signal.
    if (department == m_department || !admin_rules::departments().contains(department))
        return;
    m_department = department;
    emit formChanged();
}

void WorkstationAccess::setCanView(bool on)
{
    if (on == m_canView)
        return;
    m_canView = on;
    emit formChanged();
}

void WorkstationAccess::setCanExportLogs(bool on)
{
    if (on == m_canExportLogs)
        return;
    m_canExportLogs = on;
    emit formChanged();
}

bool WorkstationAccess::canGrant() const
{
    // A department grant needs no machine, while a machine grant needs one chosen; nothing can be
    // granted without an administrator or while a grant runs.
    if (m_granting || m_administratorId.isEmpty())
        return false;
    return m_target == QLatin1String("department") || !m_machineId.isEmpty();
}

void WorkstationAccess::reload()
{
    tasks::start(this, load(), lcAdmins(), "load workstation permissions");
}

void WorkstationAccess::grant()
{
    tasks::start(this, grantNow(), lcAdmins(), "grant workstation access");
}

void WorkstationAccess::revoke(const QString &permissionId)
{
    tasks::start(this, revokeNow(permissionId), lcAdmins(), "revoke workstation access");
}

QCoro::Task<> WorkstationAccess::load()
{
    // The new generation makes running grants, revokes and loads fail their guards; their flags
    // are reset here because those tasks then return without resetting them.
    const tasks::Guard guard(this, ++m_generation);
    m_grants.clear();
    m_error.clear();
    m_granting = false;
    m_revoking.clear();
    // Without an administrator the dialog is emptied and stays idle: loading is false and no
    // request goes out.
    m_loading = !m_administratorId.isEmpty();
    emit stateChanged();
    if (m_administratorId.isEmpty())
        co_return;
    ApiClient *client = api();
    // Both start at once.
    QCoro::Task<QList<workstation_list::Machine>> fleet =
        workstation_list::all(client, fleetFallback);
    QStringList failures;
    QList<admin_rules::Grant> grants;
    // Each failure is kept separately so one part still loads when the other fails; if both fail,
    // two lines show.
    try {
        QCoro::Task<ApiResponse> request =
            callService(client, permissionsPath(m_administratorId), {}, grantsFallback);
        const ApiResponse response = co_await std::move(request);
        grants = admin_rules::grantsInForce(jsonArray(response, grantsFallback));
    } catch (const UserError &error) {
        failures.append(textOf(error, grantsFallback));
    }
    QList<workstation_list::Machine> machines;
    try {
        machines = co_await std::move(fleet);
    } catch (const UserError &error) {
        failures.append(textOf(error, fleetFallback));
    }
    // If a newer load started meanwhile, both results are dropped.
    if (!guard)
        co_return;
    m_loading = false;
    m_grants = grants;
    m_fleet = machines;
    m_error = failures.join(QLatin1Char('\n'));
    emit stateChanged();
    // The first workstation is chosen at start.
    const bool known = std::any_of(m_fleet.begin(), m_fleet.end(),
                                   [this](const auto &m) { return m.id == m_machineId; });
    if (!known)
        setMachineId(m_fleet.isEmpty() ? QString() : m_fleet.first().id);
}

// Writes m_grants directly and leaves the signals and the guard check to its callers.
QCoro::Task<QString> WorkstationAccess::reloadGrants()
{
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), permissionsPath(m_administratorId), {}, grantsFallback);
        const ApiResponse response = co_await std::move(request);
        m_grants = admin_rules::grantsInForce(jsonArray(response, grantsFallback));
    } catch (const UserError &error) {
        co_return textOf(error, grantsFallback);
    }
    co_return QString();
}

QCoro::Task<> WorkstationAccess::grantNow()
{
    // Refused while a revoke runs, so the two never overlap.
    if (!canGrant() || !m_revoking.isEmpty())
        co_return;
    // Uses the current generation without bumping it, so only a load cancels this grant.
    const tasks::Guard guard(this, m_generation);
    m_granting = true;
    m_error.clear();
    emit stateChanged();
    // formChanged too, since canGrant reads m_granting.
    emit formChanged();
    const bool machine = m_target == QLatin1String("vm");
    QString failure;
    try {
        // Exactly one target is sent and the other is null, as is validToUtc.
        const QJsonObject body{{QStringLiteral("virtualMachineId"),
                                machine ? QJsonValue(m_machineId) : QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("department"),
                                machine ? QJsonValue(QJsonValue::Null) : QJsonValue(m_department)},
                               {QStringLiteral("canView"), m_canView},
                               {QStringLiteral("canExportLogs"), m_canExportLogs},
                               {QStringLiteral("validToUtc"), QJsonValue(QJsonValue::Null)}};
        QCoro::Task<ApiResponse> request =
            callService(api(), permissionsPath(m_administratorId),
                        RequestOptions::json("POST", body), grantFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = textOf(error, grantFallback);
    }
    if (!guard)
        co_return;
    if (failure.isEmpty()) {
        // Emitted as soon as the grant is stored, even if the reload of the grants then fails;
        // that failure becomes the shown error.
        emit changed();
        QCoro::Task<QString> reloading = reloadGrants();
        failure = co_await std::move(reloading);
        if (!guard)
            co_return;
    }
    m_granting = false;
    m_error = failure;
    emit stateChanged();
    emit formChanged();
}

QCoro::Task<> WorkstationAccess::revokeNow(QString permissionId)
{
    // One revoke at a time and none during a grant; an empty id is ignored.
    if (m_granting || !m_revoking.isEmpty() || permissionId.isEmpty())
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_revoking = permissionId;
    m_error.clear();
    emit stateChanged();
    QString failure;
    try {
        RequestOptions options;
        options.method = QByteArrayLiteral("DELETE");
        QCoro::Task<ApiResponse> request = callService(
            api(), QStringLiteral("/api/administrators/permissions/") + pathSegment(permissionId),
            options, revokeFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = textOf(error, revokeFallback);
    }
    if (!guard)
        co_return;
    if (failure.isEmpty()) {
        emit changed();
        QCoro::Task<QString> reloading = reloadGrants();
        failure = co_await std::move(reloading);
        if (!guard)
            co_return;
    }
    // Cleared only on the guarded path; a load that took over has already cleared it.
    m_revoking.clear();
    m_error = failure;
    emit stateChanged();
}
