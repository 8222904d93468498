/*
 * Keeps one AlertCenter per process that turns the live state into the bell's alerts, the
 * notifications panel's case and the status pill's health. The constructor connects each
 * fleet-model and live-state change signal it uses to recompute. recompute rebuilds every output
 * from scratch through the alerts functions and emits alertsChanged or healthChanged only when a
 * compared value differs. Break toasts go from the live state straight into the owned toast model,
 * which is cleared when the state stops running. create hands QML the shared instance and makes it
 * on first use.
 */
#include "live/alert_center.h"

#include "live/live_state.h"

#include <QCoreApplication>

namespace {

// Shared instance returned by instance and create; the destructor resets it only while it still
// points at the object being destroyed.
AlertCenter *s_instance = nullptr;

} // namespace

AlertCenter::AlertCenter(LiveState *state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_toasts(new BreakToastModel(this))
{
    if (state) {
        FleetModel *fleet = state->fleet();
        // Any input change recomputes every output; the comparisons inside recompute keep the
        // signals quiet when nothing visible moved.
        const auto update = [this] { recompute(); };
        connect(fleet, &QAbstractItemModel::modelReset, this, update);
        connect(fleet, &QAbstractItemModel::dataChanged, this, update);
        connect(fleet, &QAbstractItemModel::rowsInserted, this, update);
        connect(fleet, &QAbstractItemModel::rowsRemoved, this, update);
        connect(fleet, &FleetModel::loadingChanged, this, update);
        connect(fleet, &FleetModel::loadErrorChanged, this, update);
        connect(state, &LiveState::liveStatusChanged, this, update);
        connect(state, &LiveState::runningChanged, this, update);
        connect(state, &LiveState::breakSummaryChanged, this, update);
        connect(state, &LiveState::lockoutsChanged, this, update);
        connect(state, &LiveState::maintenanceChanged, this, update);
        connect(state, &LiveState::breakToast, m_toasts, &BreakToastModel::raise);
        // Signing out takes the toasts away.
        connect(state, &LiveState::runningChanged, this, [this] {
            // m_state is a QPointer, so it reads null once the live state is gone; the toasts are
            // cleared only on the change to not running, not on start.
            if (m_state && !m_state->running())
                m_toasts->clear();
        });
    }
    // Runs even without a state, so the fields start from the empty-fleet results, for example the
    // "No VMs enrolled" health label.
    recompute();
}

AlertCenter::~AlertCenter()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void AlertCenter::setInstance(AlertCenter *center)
{
    s_instance = center;
}

AlertCenter *AlertCenter::instance()
{
    return s_instance;
}

AlertCenter *AlertCenter::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    if (!s_instance) {
        s_instance =
            new AlertCenter(LiveState::create(qmlEngine, jsEngine), QCoreApplication::instance());
    }
    // CppOwnership keeps the JavaScript engine from deleting the shared object; its parent is the
    // application object.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QVariantList AlertCenter::alerts() const
{
    QVariantList list;
    for (const alerts::Alert &alert : m_alerts)
        list.append(alert.toVariantMap());
    return list;
}

QString AlertCenter::pillText() const
{
    // While the live state's status pill text is non-empty, the pill shows the feed problem
    // instead of the fleet health.
    return m_statusDown ? QStringLiteral("Status not updating") : m_health.label;
}

QString AlertCenter::pillTone() const
{
    return m_statusDown ? QStringLiteral("neutral") : healthTone();
}

void AlertCenter::recompute()
{
    // Without a state or a fleet, everything is computed over this empty list, so inputs.fleet is
    // never null here.
    static const QList<FleetEntry> noFleet;
    FleetModel *fleet = m_state ? m_state->fleet() : nullptr;
    const QList<FleetEntry> &entries = fleet ? fleet->entries() : noFleet;

    alerts::Inputs inputs;
    inputs.fleet = &entries;
    if (m_state) {
        // A live status is passed only while running, so a signed-out console never raises the
        // liveStatusDown alert.
        inputs.liveStatus = m_state->running() ? m_state->liveStatus() : QString();
        inputs.breakSummary = m_state->breakSummary();
        inputs.lockouts = m_state->lockouts();
        inputs.maintenance = m_state->maintenance();
    }
    const QList<alerts::Alert> list = alerts::synthesize(inputs);
    const bool loadFailed = fleet && fleet->loadError().isValid();
    // Example: loading with 0 entries and no error gives Checking; once 12 entries arrive and no
    // alert applies it becomes NothingToReport.
    const alerts::PanelCase panel =
        alerts::panelCase(loadFailed, fleet && fleet->loading(), entries.size(), list.size());
    const QString errorMessage = loadFailed ? fleet->loadErrorMessage() : QString();
    // The fleet size is compared too because checkedText reads it, even when the alert list itself
    // is unchanged.
    if (list != m_alerts || panel != m_panelCase || errorMessage != m_loadErrorMessage ||
        entries.size() != m_fleetSize) {
        m_alerts = list;
        m_panelCase = panel;
        m_loadErrorMessage = errorMessage;
        m_fleetSize = entries.size();
        emit alertsChanged();
    }

    const alerts::Health health = alerts::fleetHealth(entries);
    const bool down = m_state && !m_state->statusPillText().isEmpty();
    // The pill reads both the health and the down flag, so a change in either emits healthChanged.
    if (!(health == m_health) || down != m_statusDown) {
        m_health = health;
        m_statusDown = down;
        emit healthChanged();
    }
}
