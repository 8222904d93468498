/*
 * Holds the Virtual Machines list state for QML. It owns a filter proxy over the shell's fleet,
 * passes the search text and status filter into it, and re-sends `countsChanged` whenever the
 * proxy or the fleet changes size, so the count texts refresh. It also tracks which machine's
 * detail drawer is open and keeps a copy of the fleet entry offered for deletion. A delete runs as
 * a coroutine through the machines API: on success it closes the drawer for that id, sends
 * `deleted` and reloads the fleet; on failure it sends `deleteFailed`.
 */
#include "machines/machine_list_controller.h"

#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "machines/machine_list_rules.h"
#include "machines/machines_api.h"
#include "machines/machines_log.h"

MachineListController::MachineListController(QObject *parent)
    : QObject(parent)
    , m_rows(new MachineRowsModel(MachineRowsModel::Search::Vms, this))
{
    // `rowCount`, `resultText` and `footerText` all hang on `countsChanged`, so every kind of
    // proxy change that can alter the number of rows, including a filter change, must send it.
    const auto counts = [this] { emit countsChanged(); };
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, counts);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, counts);
    connect(m_rows, &QAbstractItemModel::modelReset, this, counts);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, counts);
}

MachineListController::~MachineListController() = default;

void MachineListController::setServices(Services *services)
{
    m_services = services;
}

Services *MachineListController::services() const
{
    // A set `Services` takes precedence. Because it is held by `QPointer`, a destroyed one reads
    // as null and the engine's services are looked up again on each call.
    return m_services ? m_services.data() : Services::of(this);
}

void MachineListController::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    // Removes every connection from the old fleet to this object, including the reset lambda
    // below, because its context object is `this`.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    m_rows->setFleet(fleet);
    if (fleet) {
        connect(fleet, &FleetModel::countChanged, this, &MachineListController::countsChanged);
        // A machine removed elsewhere (another administrator deleted it) takes its drawer
        // with it when the fleet next loads.
        connect(fleet, &QAbstractItemModel::modelReset, this, [this] {
            // `indexOfId` returning a negative value means that id is not in the freshly loaded
            // fleet.
            if (!m_detailVmId.isEmpty() && m_fleet && m_fleet->indexOfId(m_detailVmId) < 0)
                setDetailVmId({});
        });
    }
    emit fleetChanged();
    // `totalCount` reads the fleet directly, so swapping the fleet changes it even when the
    // proxy's signals do not fire.
    emit countsChanged();
}

void MachineListController::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    m_rows->setSearchText(text);
    // `countsChanged` is sent explicitly because `resultText` depends on the search text itself.
    // For example, clearing a search that matched every row leaves the row count unchanged but
    // must empty the text.
    emit searchTextChanged();
    emit countsChanged();
}

void MachineListController::setStatusFilter(const QString &status)
{
    // An empty status is stored as "all", so setting "" and then "all" counts as no change and
    // sends nothing.
    const QString value = status.isEmpty() ? QStringLiteral("all") : status;
    if (m_statusFilter == value)
        return;
    m_statusFilter = value;
    m_rows->setStatusFilter(value);
    emit statusFilterChanged();
}

QString MachineListController::resultText() const
{
    return machines::resultCountText(rowCount(), m_searchText);
}

QString MachineListController::footerText() const
{
    return machines::vmFooter(rowCount(), totalCount());
}

QVariantList MachineListController::statusChips() const
{
    return machines::statusChips();
}

void MachineListController::setDetailVmId(const QString &id)
{
    if (m_detailVmId == id)
        return;
    m_detailVmId = id;
    emit detailVmIdChanged();
}

QString MachineListController::deleteSubject() const
{
    if (m_deleteCandidate.isEmpty())
        return {};
    // Builds the subject from the copied entry's `vm`, `vmId` and `employee` keys, not from the
    // current fleet.
    return machines::deleteSubject(m_deleteCandidate.value(QStringLiteral("vm")).toString(),
                                   m_deleteCandidate.value(QStringLiteral("vmId")).toString(),
                                   m_deleteCandidate.value(QStringLiteral("employee")).toString());
}

void MachineListController::toggleDetails(const QString &id)
{
    // The same id closes the drawer; any other id switches it to that machine.
    setDetailVmId(m_detailVmId == id ? QString() : id);
}

void MachineListController::offerDelete(const QString &id)
{
    if (!m_fleet)
        return;
    const int row = m_fleet->indexOfId(id);
    if (row < 0)
        return;
    // `QVariantMap` is a value, so the candidate keeps the entry as it was when offered, even if
    // the fleet changes later.
    m_deleteCandidate = m_fleet->get(row);
    emit deleteCandidateChanged();
}

void MachineListController::clearDeleteCandidate()
{
    if (m_deleteCandidate.isEmpty())
        return;
    m_deleteCandidate.clear();
    emit deleteCandidateChanged();
}

void MachineListController::deleteMachine(const QString &id)
{
    tasks::start(this, deleteMachineNow(id), lcMachines(), "delete a machine");
}

QCoro::Task<bool> MachineListController::deleteMachineNow(QString id)
{
    // Only one delete runs at a time. A second call while one is in flight returns false without
    // sending a request.
    if (m_deleting)
        co_return false;
    // Checked together with `self` after the await, so no member is touched once the guard reports
    // invalid or the controller has been destroyed during the request.
    const tasks::Guard guard(this, m_generation);
    QPointer<MachineListController> self(this);
    Services *s = services();
    ApiClient *api = s ? s->api() : nullptr;
    m_deleting = true;
    emit deletingChanged();
    QString failure;
    // Only `UserError` is turned into a failure message; any other exception leaves this
    // coroutine.
    try {
        co_await machines::deleteMachine(api, id);
    } catch (const UserError &error) {
        failure = error.message();
        // The fallback text ensures `deleteFailed` never carries an empty message.
        if (failure.isEmpty())
            failure = QStringLiteral("Failed to delete the machine.");
    }
    if (!guard || !self)
        co_return false;
    // `deleting` is cleared before `deleteFailed` or `deleted` is sent, so handlers of either
    // already see it as false.
    m_deleting = false;
    emit deletingChanged();
    if (!failure.isEmpty()) {
        emit deleteFailed(failure);
        co_return false;
    }
    // Closes the drawer at once. The fleet-reset handler would close it too, but only after the
    // reload below finishes.
    if (m_detailVmId == id)
        setDetailVmId({});
    emit deleted(id);
    if (m_fleet)
        m_fleet->reload();
    co_return true;
}
