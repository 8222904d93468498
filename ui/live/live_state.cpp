/*
 * Keeps the signed-in console's live data: start() reloads the fleet model, builds a monitor-hub
 * connection and starts three PollGuard-driven polls, and stop() undoes all of it and clears the
 * lists. Hub events feed status changes into the FleetModel and break events into the in-memory
 * break summary. The hub's reconnecting, reconnected and closed signals drive liveStatus, which,
 * together with the fleet's load error, decides the banners. Two counters reject stale work:
 * m_generation, bumped by start() and stop(), fails the tasks::Guard of poll answers from an
 * earlier run, and m_feedGeneration, bumped whenever the hub is replaced, silences the handlers
 * and connect attempt of an old hub.
 */
#include "live/live_state.h"

#include "core/api_client.h"
#include "core/api_query.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/live_log.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTime>

Q_LOGGING_CATEGORY(lcLive, "veltrateam.live")

namespace {

// Process-wide instance handed out by instance() and create(); the destructor clears it only when
// it still points at the object being destroyed.
LiveState *s_instance = nullptr;

// The four values of liveStatus; banners(), statusPillText() and the hub handlers compare against
// these.
const QString statusConnecting = QStringLiteral("connecting");
const QString statusLive = QStringLiteral("live");
const QString statusReconnecting = QStringLiteral("reconnecting");
const QString statusDown = QStringLiteral("down");

// Fallback texts for fetchList; each poll catches the resulting UserError and discards it, keeping
// its previous data.
const QString breakSummaryFailure = QStringLiteral("Failed to load the break summary.");
const QString violationsFailure = QStringLiteral("Failed to load security violations.");
const QString maintenanceFailure = QStringLiteral("Failed to load maintenance-mode machines.");

// Converts to UTC before formatting, so a local midnight in UTC+2 is sent as the previous day at
// 22:00:00.000 UTC.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Builds one banner map in the shape the banners property documents; the defaults give a banner
// with no action text that is not busy.
QVariantMap bannerOf(const QString &kind, const QString &tone, const QString &title,
                     const QString &text, const QString &actionText = {}, bool busy = false)
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("title"), title},
            {QStringLiteral("text"), text},
            {QStringLiteral("actionText"), actionText},
            {QStringLiteral("actionBusy"), busy}};
}

// Reduces a service item to the {vmId, employeeName} pair shared by the lockout and maintenance
// lists; a missing field becomes an empty string.
QVariantMap watchEntry(const QJsonObject &item)
{
    return {{QStringLiteral("vmId"), item.value(QLatin1String("virtualMachineId")).toString()},
            {QStringLiteral("employeeName"), item.value(QLatin1String("employeeName")).toString()}};
}

// Keeps the list's order; an entry without a vmId contributes an empty string, and duplicates are
// kept.
QStringList vmIdsOf(const QVariantList &list)
{
    QStringList ids;
    for (const QVariant &item : list)
        ids.append(item.toMap().value(QStringLiteral("vmId")).toString());
    return ids;
}

} // namespace

const QString LiveState::hubPath = QStringLiteral("/hubs/monitor");

// m_api is read from the services once; with null services it stays null, and every fetchList then
// throws its fallback error. Each PollGuard is given the coroutine it runs on a tick or a request.
LiveState::LiveState(Services *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_api(services ? services->api() : nullptr)
    , m_fleet(new FleetModel(m_api, this))
    , m_breakPoll([this] { return refreshBreakSummary(); })
    , m_lockoutPoll([this] { return pollLockouts(); })
    , m_maintenancePoll([this] { return pollMaintenance(); })
{
    // Applies the defaults of Intervals: 60 s for the break summary, 15 s for lockouts and for
    // maintenance.
    Intervals defaults;
    setIntervals(defaults);
    // A load error appearing or clearing changes the banner list. A loading change matters only
    // while an error is shown, because the loadError banner then switches between Retry and
    // Retrying….
    connect(m_fleet, &FleetModel::loadErrorChanged, this, &LiveState::bannersChanged);
    connect(m_fleet, &FleetModel::loadingChanged, this, [this] {
        if (m_fleet->loadError().isValid())
            emit bannersChanged();
    });
}

LiveState::~LiveState()
{
    // Only clears the singleton if it is this object, so destroying another LiveState leaves the
    // registered one alone; dropFeed then stops any hub.
    if (s_instance == this)
        s_instance = nullptr;
    dropFeed();
}

void LiveState::setInstance(LiveState *state)
{
    s_instance = state;
}

LiveState *LiveState::instance()
{
    return s_instance;
}

// QML singleton factory: reuses the instance from setInstance, otherwise makes one on
// Services::instance() parented to the application object. C++ ownership keeps the QML engine from
// deleting it.
LiveState *LiveState::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance)
        s_instance = new LiveState(Services::instance(), QCoreApplication::instance());
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void LiveState::setIntervals(Intervals intervals)
{
    m_breakPoll.setInterval(intervals.breakSummary);
    m_lockoutPoll.setInterval(intervals.lockouts);
    m_maintenancePoll.setInterval(intervals.maintenance);
}

QString LiveState::statusPillText() const
{
    // Empty for connecting, live and reconnecting, and whenever stopped.
    return m_running && m_liveStatus == statusDown ? QStringLiteral("Status not updating")
                                                   : QString();
}

QStringList LiveState::lockedVmIds() const
{
    return vmIdsOf(m_lockouts);
}

QStringList LiveState::maintenanceVmIds() const
{
    return vmIdsOf(m_maintenance);
}

QVariantList LiveState::banners() const
{
    // Feed banner first, then at most one fleet-load banner, and nothing while stopped. For
    // example, running with the feed down and a password_change_required error yields [down,
    // passwordChange].
    QVariantList list;
    if (!m_running)
        return list;
    if (m_liveStatus == statusReconnecting) {
        list.append(bannerOf(
            QStringLiteral("reconnecting"), QStringLiteral("warning"),
            QStringLiteral("Reconnecting to live status"),
            QStringLiteral("VM states below may be a few seconds behind until this reconnects.")));
    } else if (m_liveStatus == statusDown) {
        list.append(bannerOf(QStringLiteral("down"), QStringLiteral("error"),
                             QStringLiteral("Live status updates are not connected"),
                             QStringLiteral("The states below are from the last successful load "
                                            "and are no longer updating. A VM could have gone "
                                            "offline or started failing since."),
                             QStringLiteral("Reconnect")));
    }
    // Load errors are split by the service's error code; any code other than the two named ones
    // gets the generic retry banner.
    if (m_fleet->loadError().isValid()) {
        const QString message = m_fleet->loadErrorMessage();
        if (m_fleet->loadErrorCode() == u"password_change_required") {
            list.append(bannerOf(QStringLiteral("passwordChange"), QStringLiteral("info"),
                                 QStringLiteral("Password change required"),
                                 message + QStringLiteral(" Open the profile menu at the bottom "
                                                          "of the sidebar and choose Change "
                                                          "Password.")));
        } else if (m_fleet->loadErrorCode() == u"mfa_enrollment_required") {
            // The service's own sentence says where to turn the second factor on; the fleet
            // loads again once it is (the two-factor dialog asks for that).
            list.append(bannerOf(QStringLiteral("mfaEnrollment"), QStringLiteral("warning"),
                                 QStringLiteral("Two-factor authentication required"), message));
        } else {
            // While a reload is in flight the button reads Retrying… and is marked busy;
            // triggerBannerAction also ignores loadError presses then.
            const bool busy = m_fleet->loading();
            list.append(
                bannerOf(QStringLiteral("loadError"), QStringLiteral("error"),
                         QStringLiteral("Could not load virtual machines"),
                         message + QStringLiteral(" The list below is not showing this estate."),
                         busy ? QStringLiteral("Retrying…") : QStringLiteral("Retry"), busy));
        }
    }
    return list;
}

void LiveState::start()
{
    if (m_running)
        return;
    m_running = true;
    // The generation is bumped first, so any answer still arriving from an earlier run fails its
    // guard. bannersChanged comes last because banners() is empty until m_running is true.
    ++m_generation;
    emit runningChanged();
    m_fleet->reload();
    buildFeed();
    m_breakPoll.start();
    m_lockoutPoll.start();
    m_maintenancePoll.start();
    emit bannersChanged();
}

void LiveState::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Everything is cleared and each signal emitted so views drop stale data.
    ++m_generation;
    m_breakPoll.stop();
    m_lockoutPoll.stop();
    m_maintenancePoll.stop();
    dropFeed();
    m_fleet->clear();
    m_breakSummary.clear();
    m_lockouts.clear();
    m_maintenance.clear();
    // Resets to connecting so the next start() begins there; this also emits bannersChanged when
    // the status actually changes.
    setLiveStatus(statusConnecting);
    emit runningChanged();
    emit breakSummaryChanged();
    emit lockoutsChanged();
    emit maintenanceChanged();
    emit bannersChanged();
}

void LiveState::reconnect()
{
    if (!m_running)
        return;
    // Serves the down banner's Reconnect: dropFeed bumps the feed number so the old hub's late
    // signals and pending connectFeed are ignored, then the fleet is reloaded to catch changes
    // missed while down.
    dropFeed();
    buildFeed();
    m_fleet->reload();
}

void LiveState::reloadFleet()
{
    if (m_running)
        m_fleet->reload();
}

void LiveState::triggerBannerAction(const QString &kind)
{
    // Only down and loadError carry actions; other kinds do nothing.
    if (kind == u"down")
        reconnect();
    else if (kind == u"loadError" && !m_fleet->loading())
        reloadFleet();
}

void LiveState::setLiveStatus(const QString &status)
{
    if (m_liveStatus == status)
        return;
    // Any status change can change the banners, so both signals fire together; repeating the
    // current status emits nothing.
    m_liveStatus = status;
    emit liveStatusChanged();
    emit bannersChanged();
}

void LiveState::buildFeed()
{
    // Each build takes a new feed number. Every handler captures it and acts only while it is
    // still the latest and the object still exists, so signals from a replaced hub do nothing even
    // if delivered late.
    const quint64 feed = ++m_feedGeneration;
    m_hub = m_services ? m_services->makeHub(hubPath, this)
                       : HubConnection::forService(nullptr, hubPath, this);
    const QPointer<LiveState> self(this);
    const auto current = [self, feed] { return self && self->m_feedGeneration == feed; };

    m_hub->on(QStringLiteral("VmStatusChanged"), [self, current](const QJsonArray &arguments) {
        if (current())
            self->m_fleet->applyStatusChange(arguments.first().toObject());
    });
    m_hub->on(QStringLiteral("BreakChanged"), [self, current](const QJsonArray &arguments) {
        if (current())
            self->applyBreakEvent(arguments.first().toObject());
    });
    connect(m_hub, &HubConnection::reconnecting, this, [this, current] {
        if (current())
            setLiveStatus(statusReconnecting);
    });
    // Pushed events may have been missed while reconnecting, so the fleet is reloaded and a
    // break-summary fetch is requested.
    connect(m_hub, &HubConnection::reconnected, this, [this, current] {
        if (!current())
            return;
        setLiveStatus(statusLive);
        m_fleet->reload();
        m_breakPoll.request();
    });
    // A close while still connecting is left alone, because connectFeed settles the first start
    // and sets live or down itself.
    connect(m_hub, &HubConnection::closed, this, [this, current] {
        if (current() && m_liveStatus != statusConnecting)
            setLiveStatus(statusDown);
    });

    setLiveStatus(statusConnecting);
    // The start runs as a tracked task; connectFeed turns its outcome into live or down.
    tasks::start(this, connectFeed(feed), lcLive(), "connect the status feed");
}

void LiveState::dropFeed()
{
    // Bumped even without a hub, so a connectFeed still awaiting sees itself superseded.
    ++m_feedGeneration;
    if (!m_hub)
        return;
    HubConnection *old = m_hub;
    m_hub = nullptr;
    // The old hub is detached and its handlers removed before stop(), so its closing reaches
    // nothing here; deleteLater defers its destruction to the event loop.
    disconnect(old, nullptr, this, nullptr);
    old->off(QStringLiteral("VmStatusChanged"));
    old->off(QStringLiteral("BreakChanged"));
    old->stop();
    old->deleteLater();
}

QCoro::Task<> LiveState::connectFeed(quint64 feedGeneration)
{
    // Guarded pointers, because the object or the hub may be destroyed during the await. A
    // UserError while starting counts as not started; other exceptions leave through the task.
    const QPointer<LiveState> self(this);
    const QPointer<HubConnection> hub(m_hub);
    bool started = false;
    try {
        QCoro::Task<> starting = hub->start();
        co_await std::move(starting);
        started = true;
    } catch (const UserError &) {
    }
    if (!self || feedGeneration != m_feedGeneration) {
        // Torn down while starting (sign-out, a newer Reconnect): it must not stay open.
        if (started && hub)
            hub->stop();
        co_return;
    }
    // Only the latest feed gets here; a start that threw ends as down, which shows the Reconnect
    // banner.
    setLiveStatus(started ? statusLive : statusDown);
}

QCoro::Task<QJsonArray> LiveState::fetchList(QString path, QString fallback)
{
    // Without an API client this throws the fallback at once; otherwise requireSuccess and
    // jsonArray check the response, both given the same fallback text.
    if (!m_api)
        throw UserError(fallback);
    QCoro::Task<ApiResponse> request = m_api->apiFetch(path);
    const ApiResponse response = co_await std::move(request);
    requireSuccess(response, fallback);
    co_return jsonArray(response, fallback);
}

QCoro::Task<> LiveState::refreshBreakSummary()
{
    if (!m_running)
        co_return;
    // The request number stops an older answer from replacing a newer one: if requests 4 and 5
    // overlap and 5 lands first, m_breakApplied becomes 5 and 4 is then dropped.
    const tasks::Guard guard(this, m_generation);
    const quint64 request = ++m_breakRequests;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Midnight is the start of the local day, converted to UTC by isoUtc, so today follows the
    // console's clock.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    const QString path = QStringLiteral("/api/breaks/summary") +
                         buildQuery({{QStringLiteral("fromUtc"), isoUtc(midnight)},
                                     {QStringLiteral("toUtc"), isoUtc(now)}});
    QJsonArray list;
    try {
        QCoro::Task<QJsonArray> fetch = fetchList(path, breakSummaryFailure);
        list = co_await std::move(fetch);
    } catch (const UserError &) {
        co_return; // the summary stays as it was
    }
    if (!guard || request < m_breakApplied)
        co_return;
    m_breakApplied = request;
    // Rebuilt from scratch and keyed by virtualMachineId: a VM listed twice keeps its last object,
    // and VMs missing from the answer disappear, including entries applyBreakEvent added.
    QVariantMap summary;
    for (const QJsonValue &item : std::as_const(list)) {
        const QJsonObject object = item.toObject();
        summary.insert(object.value(QLatin1String("virtualMachineId")).toString(),
                       object.toVariantMap());
    }
    m_breakSummary = summary;
    emit breakSummaryChanged();
}

QCoro::Task<> LiveState::pollLockouts()
{
    if (!m_running)
        co_return;
    const tasks::Guard guard(this, m_generation);
    const quint64 request = ++m_lockoutRequests;
    // Asks for uncleared violations; only those with lockoutInEffect true are listed.
    const QString path = QStringLiteral("/api/security-violations") +
                         buildQuery({{QStringLiteral("cleared"), false}});
    QJsonArray list;
    try {
        QCoro::Task<QJsonArray> fetch = fetchList(path, violationsFailure);
        list = co_await std::move(fetch);
    } catch (const UserError &) {
        co_return;
    }
    if (!guard || request < m_lockoutApplied)
        co_return;
    m_lockoutApplied = request;
    QVariantList lockouts;
    for (const QJsonValue &item : std::as_const(list)) {
        const QJsonObject violation = item.toObject();
        if (violation.value(QLatin1String("lockoutInEffect")).toBool())
            lockouts.append(watchEntry(violation));
    }
    m_lockouts = lockouts;
    emit lockoutsChanged();
}

QCoro::Task<> LiveState::pollMaintenance()
{
    if (!m_running)
        co_return;
    const tasks::Guard guard(this, m_generation);
    const quint64 request = ++m_maintenanceRequests;
    QJsonArray list;
    // Every machine the service returns is listed; the guard and ordering rules match
    // refreshBreakSummary.
    try {
        QCoro::Task<QJsonArray> fetch =
            fetchList(QStringLiteral("/api/monitoring-policies/maintenance"), maintenanceFailure);
        list = co_await std::move(fetch);
    } catch (const UserError &) {
        co_return;
    }
    if (!guard || request < m_maintenanceApplied)
        co_return;
    m_maintenanceApplied = request;
    QVariantList machines;
    for (const QJsonValue &item : std::as_const(list))
        machines.append(watchEntry(item.toObject()));
    m_maintenance = machines;
    emit maintenanceChanged();
}

void LiveState::applyBreakEvent(const QJsonObject &event)
{
    // Patches one VM's entry at once so views update without waiting for a fetch. A VM without an
    // entry first gets a zeroed one. Any kind other than Started or Overstay, including an unknown
    // kind, is treated as an end.
    if (!m_running)
        return;
    const QString vmId = event.value(QLatin1String("virtualMachineId")).toString();
    QVariantMap summary = m_breakSummary.value(vmId).toMap();
    if (summary.isEmpty()) {
        summary = {{QStringLiteral("virtualMachineId"), vmId},
                   {QStringLiteral("totalBreakSeconds"), 0},
                   {QStringLiteral("breakCount"), 0},
                   {QStringLiteral("onBreak"), false},
                   {QStringLiteral("activeBreakStartedUtc"), QVariant()},
                   {QStringLiteral("activeBreakPlannedSeconds"), 0},
                   {QStringLiteral("activeBreakIsOverstay"), false}};
    }
    const QString kind = event.value(QLatin1String("kind")).toString();
    if (kind == u"Started") {
        summary.insert(QStringLiteral("onBreak"), true);
        summary.insert(QStringLiteral("activeBreakStartedUtc"),
                       event.value(QLatin1String("startedUtc")).toVariant());
        summary.insert(QStringLiteral("activeBreakPlannedSeconds"),
                       event.value(QLatin1String("plannedDurationSeconds")).toVariant());
        summary.insert(QStringLiteral("activeBreakIsOverstay"), false);
    } else if (kind == u"Overstay") {
        summary.insert(QStringLiteral("onBreak"), true);
        summary.insert(QStringLiteral("activeBreakIsOverstay"), true);
    } else {
        summary.insert(QStringLiteral("onBreak"), false);
        summary.insert(QStringLiteral("activeBreakStartedUtc"), QVariant());
        summary.insert(QStringLiteral("activeBreakIsOverstay"), false);
    }
    m_breakSummary.insert(vmId, summary);
    emit breakSummaryChanged();
    // Every kind but Ended raises a toast.
    if (kind != u"Ended")
        emit breakToast(event.toVariantMap());
    // The local edit is provisional; the fetched summary replaces it when it arrives.
    m_breakPoll.request();
}
