/*
 * Keeps the employee account list for the panel: it loads the list from the service, maps it with
 * the fleet's machines into QML rows and deletes accounts. Rows and machine choices are rebuilt
 * from m_accounts and the current fleet each time they are read, so fleet and account changes only
 * need to emit change signals. Each load bumps a generation number and passes it to a guard that
 * is checked after the await. m_deleting lets only one deletion run at a time. The first load runs
 * from the event loop after construction unless a load has already started.
 */
#include "people/employee_accounts_controller.h"

#include "core/api_call.h"
#include "core/api_error.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/employee_accounts_log.h"

#include <QTimer>

namespace {

// Used whenever an error carries a blank message, and also handed to callService and jsonArray.
const QString listFallback = QStringLiteral("Failed to load employee accounts.");
const QString deleteFallback = QStringLiteral("Failed to delete the employee.");
const QString chooseMachine = QStringLiteral("Select a machine…");
// Deletion appends "/" and the id's path segment to this path.
const QString accountsPath = QStringLiteral("/api/employee-accounts");

// Only this status hides the panel; every other failure shows its text instead.
constexpr int forbidden = 403;

} // namespace

EmployeeAccountsController::EmployeeAccountsController(QObject *parent)
    : QObject(parent)
{
    // Deferred to the event loop so that setters called right after construction, such as
    // setServices, apply before the first request. It is skipped when m_generation is already
    // non-zero, meaning a load has started.
    QTimer::singleShot(0, this, [this] {
        if (m_generation == 0)
            reload();
    });
}

ApiClient *EmployeeAccountsController::api() const
{
    // Services set explicitly take precedence; otherwise Services::of(this) is asked, and the
    // result is null when neither provides any.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void EmployeeAccountsController::setFleet(FleetModel *fleet)
{
    // Setting the same model again emits nothing.
    if (fleet == m_fleet)
        return;
    // Drops every connection from the old model to this controller before the new one is wired.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    if (m_fleet) {
        // Names and departments change with loads; statuses alone do not matter here, but a
        // changed row may carry a new name.
        connect(m_fleet, &QAbstractItemModel::modelReset, this,
                &EmployeeAccountsController::fleetMoved);
        connect(m_fleet, &QAbstractItemModel::rowsInserted, this,
                &EmployeeAccountsController::fleetMoved);
        connect(m_fleet, &QAbstractItemModel::rowsRemoved, this,
                &EmployeeAccountsController::fleetMoved);
        connect(m_fleet, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    // Qt sends an empty roles list when any role may have changed, so that case
                    // refreshes too, as do changes to the name or department roles.
                    if (roles.isEmpty() || roles.contains(FleetModel::VmRole) ||
                        roles.contains(FleetModel::DeptRole))
                        fleetMoved();
                });
    }
    // fleetMoved follows so that choices and rows are rebuilt against the new model, or against no
    // model at all.
    emit fleetChanged();
    fleetMoved();
}

void EmployeeAccountsController::fleetMoved()
{
    // Nothing is cached, so emitting is enough: the getters recompute from the fleet on the next
    // read.
    emit machinesChanged();
    emit rowsChanged();
}

void EmployeeAccountsController::setRole(const QString &role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit roleChanged();
}

bool EmployeeAccountsController::superAdministrator() const
{
    // An exact, case-sensitive match; an empty or any other role is not a Super Administrator.
    return m_role == QLatin1String("SuperAdministrator");
}

QList<employee_account_rules::Machine> EmployeeAccountsController::machines() const
{
    QList<employee_account_rules::Machine> list;
    if (!m_fleet)
        return list;
    list.reserve(m_fleet->entries().size());
    for (const FleetEntry &entry : m_fleet->entries())
        list.append({entry.id, entry.vm, entry.dept});
    return list;
}

QVariantList EmployeeAccountsController::machineChoices() const
{
    // The first choice carries an empty value, which checkNewAccount rejects as no machine chosen.
    QVariantList choices{
        QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("text"), chooseMachine}}};
    for (const employee_account_rules::Machine &m : machines()) {
        choices.append(
            QVariantMap{{QStringLiteral("value"), m.id},
                        {QStringLiteral("text"), employee_account_rules::machineChoice(m)}});
    }
    return choices;
}

QVariantMap
EmployeeAccountsController::rowOf(const employee_account_rules::Account &a,
                                  const QList<employee_account_rules::Machine> &machines) const
{
    const employee_account_rules::Label status = employee_account_rules::statusLabel(a.status);
    // Computed once and reused for both machineLabel and deleteText, so the row and the deletion
    // dialog name the same machine.
    const QString machine = employee_account_rules::machineLabel(a.virtualMachineId, machines);
    return {
        {QStringLiteral("id"), a.id},
        {QStringLiteral("displayName"), a.displayName},
        {QStringLiteral("email"), a.email},
        {QStringLiteral("avatarUrl"), a.avatarUrl},
        {QStringLiteral("status"), a.status},
        {QStringLiteral("statusLabel"), status.text},
        {QStringLiteral("statusTone"), status.tone},
        {QStringLiteral("mustChangePassword"), a.mustChangePassword},
        {QStringLiteral("virtualMachineId"), a.virtualMachineId},
        {QStringLiteral("machineLabel"), machine},
        {QStringLiteral("lastSignIn"), employee_account_rules::lastSignInText(a.lastLoginUtc)},
        {QStringLiteral("deleteSubject"),
         employee_account_rules::deleteSubject(a.displayName, a.email)},
        {QStringLiteral("deleteText"), employee_account_rules::deleteText(machine)},
    };
}

QVariantList EmployeeAccountsController::rows() const
{
    // The fleet is snapshotted once per call rather than once per row.
    const QList<employee_account_rules::Machine> fleet = machines();
    QVariantList list;
    list.reserve(m_accounts.size());
    for (const employee_account_rules::Account &a : m_accounts)
        list.append(rowOf(a, fleet));
    return list;
}

QVariantMap EmployeeAccountsController::account(const QString &id) const
{
    for (const employee_account_rules::Account &a : m_accounts) {
        if (a.id == id)
            return rowOf(a, machines());
    }
    return {};
}

void EmployeeAccountsController::replaceAccount(const QJsonObject &answer)
{
    employee_account_rules::Account updated = employee_account_rules::readAccount(answer);
    for (employee_account_rules::Account &a : m_accounts) {
        // An answer with an empty id never matches, and an id not in the list changes nothing,
        // emits nothing and is never appended.
        if (!updated.id.isEmpty() && a.id == updated.id) {
            // The function returns right after this, so the moved-from value is never read again.
            a = std::move(updated);
            emit rowsChanged();
            return;
        }
    }
}

void EmployeeAccountsController::reload()
{
    tasks::start(this, load(), lcEmployeeAccounts(), "load the employee accounts");
}

void EmployeeAccountsController::deleteAccount(const QString &id)
{
    tasks::start(this, deleteNow(id), lcEmployeeAccounts(), "delete an employee account");
}

QCoro::Task<> EmployeeAccountsController::load()
{
    // The pre-increment makes m_generation non-zero, which also stops the constructor's deferred
    // reload.
    const tasks::Guard guard(this, ++m_generation);
    // The spinner shows only until the first successful load; later reloads keep the current rows
    // on screen without it.
    m_loading = !m_loaded;
    emit stateChanged();
    QString failure;
    bool refused = false;
    QList<employee_account_rules::Account> list;
    try {
        QCoro::Task<ApiResponse> request = callService(api(), accountsPath, {}, listFallback, true);
        const ApiResponse response = co_await std::move(request);
        list = employee_account_rules::readAccounts(jsonArray(response, listFallback));
    } catch (const ApiError &error) {
        // A 403 marks the load as refused; its message is recorded but cleared below, so no error
        // text appears.
        refused = error.status() == forbidden;
        failure = error.message().trimmed().isEmpty() ? listFallback : error.message();
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? listFallback : error.message();
    }
    // When the guard reports false, the answer is dropped without touching any state.
    if (!guard)
        co_return;
    m_loading = false;
    // hidden reflects only this answer, so a later non-403 result shows the panel again.
    m_hidden = refused;
    m_error = refused ? QString() : failure;
    // On failure, m_accounts and m_loaded keep their earlier values, so the error text replaces
    // the table while the old rows are kept.
    if (failure.isEmpty()) {
        m_loaded = true;
        m_accounts = list;
    }
    // Both signals go out on success and on failure alike.
    emit stateChanged();
    emit rowsChanged();
}

QCoro::Task<bool> EmployeeAccountsController::deleteNow(QString id)
{
    // A second delete while one runs returns false at once, with no state change and no signal.
    if (!m_deleting.isEmpty())
        co_return false;
    // Checked after the await: if the controller was destroyed meanwhile, the coroutine ends
    // without touching its members.
    QPointer<EmployeeAccountsController> self(this);
    m_deleting = id;
    emit stateChanged();
    QString failure;
    try {
        RequestOptions options;
        options.method = QByteArrayLiteral("DELETE");
        QCoro::Task<ApiResponse> request = callService(
            api(), accountsPath + QLatin1Char('/') + pathSegment(id), options, deleteFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? deleteFallback : error.message();
    }
    if (!self)
        co_return false;
    // Cleared before either outcome signal, so their handlers already see no deletion running.
    m_deleting.clear();
    emit stateChanged();
    if (!failure.isEmpty()) {
        emit deleteFailed(failure);
        co_return false;
    }
    // The row is removed locally instead of reloading; every account with this id is removed.
    m_accounts.removeIf([&id](const employee_account_rules::Account &a) { return a.id == id; });
    emit rowsChanged();
    // Emitted after rowsChanged, so listeners already see the list without the row.
    emit deleted(id);
    co_return true;
}
