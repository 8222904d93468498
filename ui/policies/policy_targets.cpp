/*
 * Holds the "Applies to" choices for QML. It starts from the entries built for no machines, and
 * once QML has finished creating it, it fetches the first page of workstations and rebuilds the
 * list. The loading flag and the entries share one change signal. labelOf looks up a label by
 * value in whatever list is current.
 */
#include "policies/policy_targets.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "policies/monitoring_log.h"
#include "policies/policy_rules.h"

const QString PolicyTargets::loadFailure = QStringLiteral("Failed to load VMs.");

PolicyTargets::PolicyTargets(QObject *parent)
    : QObject(parent)
    , m_entries(policy_rules::appliesToEntries({}))
{}

PolicyTargets::~PolicyTargets() = default;

void PolicyTargets::setServices(Services *services)
{
    m_services = services;
}

ApiClient *PolicyTargets::api() const
{
    // A Services object set explicitly takes precedence; otherwise one is looked up from this
    // object. Without either, the client is null.
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

QString PolicyTargets::labelOf(const QString &vmId) const
{
    // Empty is the value of both the global default and the separator, so it never yields a label.
    if (vmId.isEmpty())
        return QString();
    for (const QVariant &entry : m_entries) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("value")).toString() == vmId)
            return map.value(QStringLiteral("text")).toString();
    }
    return QString();
}

void PolicyTargets::classBegin() {}

void PolicyTargets::componentComplete()
{
    tasks::start(this, load(), lcMonitoringPolicies(), "list the workstations");
}

QCoro::Task<> PolicyTargets::load()
{
    // Each load takes a fresh generation number. After the await a false guard ends the coroutine
    // without touching state, so an older load cannot overwrite a newer one's list.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit entriesChanged();
    QList<workstation_list::Machine> machines;
    try {
        QCoro::Task<QList<workstation_list::Machine>> request =
            workstation_list::firstPage(api(), pageSize, loadFailure);
        machines = co_await std::move(request);
    } catch (const UserError &) {
        // The list stays empty: the global default can still be edited.
    }
    if (!guard)
        co_return;
    m_loading = false;
    m_entries = policy_rules::appliesToEntries(machines);
    emit entriesChanged();
}
