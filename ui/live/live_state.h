#pragma once

#include "live/fleet_model.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

#include "core/api_client.h"
#include "core/poll_guard.h"

class HubConnection;
class Services;

// The live data an administrator's console shares while signed in: the fleet list, the live
// status feed (one monitor-hub connection pushing status changes and break events, with its
// health), today's break summary, the lockout and maintenance lists, and the banners that say
// when statuses may be stale. The shell calls start() at sign-in and stop() at sign-out.
class LiveState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(FleetModel *fleet READ fleet CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // "connecting", "live", "reconnecting" or "down".
    Q_PROPERTY(QString liveStatus READ liveStatus NOTIFY liveStatusChanged)
    // What the top bar's status pill reads instead of the fleet health: "Status not updating"
    // while the feed is down, else empty.
    Q_PROPERTY(QString statusPillText READ statusPillText NOTIFY liveStatusChanged)
    // Break summaries of today keyed by workstation id.
    Q_PROPERTY(QVariantMap breakSummary READ breakSummary NOTIFY breakSummaryChanged)
    // Lists of {vmId, employeeName}, and the ids alone.
    Q_PROPERTY(QVariantList lockouts READ lockouts NOTIFY lockoutsChanged)
    Q_PROPERTY(QStringList lockedVmIds READ lockedVmIds NOTIFY lockoutsChanged)
    Q_PROPERTY(QVariantList maintenance READ maintenance NOTIFY maintenanceChanged)
    Q_PROPERTY(QStringList maintenanceVmIds READ maintenanceVmIds NOTIFY maintenanceChanged)
    // The banners to show under the top bar, in order: {kind, tone, title, text, actionText,
    // actionBusy}. kind is "reconnecting", "down", "passwordChange", "mfaEnrollment" or
    // "loadError".
    Q_PROPERTY(QVariantList banners READ banners NOTIFY bannersChanged)

public:
    struct Intervals
    {
        std::chrono::milliseconds breakSummary{60000};
        std::chrono::milliseconds lockouts{15000};
        std::chrono::milliseconds maintenance{15000};
    };

    static const QString hubPath;

    // The fleet and the polls are loaded through the services' API client; the feed's hub
    // connection is made by them (each Reconnect makes a new one).
    LiveState(Services *services, QObject *parent);
    ~LiveState() override;

    // The process's live state, set by whoever builds the window; the QML singleton hands it
    // out (or one on the process's services, made on first use).
    static void setInstance(LiveState *state);
    static LiveState *instance();
    static LiveState *create(QQmlEngine *, QJSEngine *);

    void setIntervals(Intervals intervals);

    FleetModel *fleet() const { return m_fleet; }
    bool running() const { return m_running; }
    QString liveStatus() const { return m_liveStatus; }
    QString statusPillText() const;
    QVariantMap breakSummary() const { return m_breakSummary; }
    QVariantList lockouts() const { return m_lockouts; }
    QStringList lockedVmIds() const;
    QVariantList maintenance() const { return m_maintenance; }
    QStringList maintenanceVmIds() const;
    QVariantList banners() const;
    HubConnection *hubConnection() const { return m_hub; }

    // Loads the fleet, connects the feed, fetches the break summary and starts the polls.
    // Does nothing while running.
    Q_INVOKABLE void start();
    // Stops the feed and the polls and forgets everything; answers still on their way are
    // dropped.
    Q_INVOKABLE void stop();
    // Stops the feed's connection, builds a new one and reloads the fleet.
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void reloadFleet();
    // The action button of a banner was pressed.
    Q_INVOKABLE void triggerBannerAction(const QString &kind);

    // One run of each poll; a failure keeps what was there. The timers and the break events
    // go through the polls' guards (breakSummaryPoll()…), so no poll starts while its previous
    // run is in flight.
    [[nodiscard]] QCoro::Task<> refreshBreakSummary();
    [[nodiscard]] QCoro::Task<> pollLockouts();
    [[nodiscard]] QCoro::Task<> pollMaintenance();

    // What a BreakChanged event does to the summary (then the summary is fetched again: one
    // fetch in flight, and one more after it when events came meanwhile).
    void applyBreakEvent(const QJsonObject &event);

    PollGuard *breakSummaryPoll() { return &m_breakPoll; }
    PollGuard *lockoutPoll() { return &m_lockoutPoll; }
    PollGuard *maintenancePoll() { return &m_maintenancePoll; }

signals:
    void runningChanged();
    void liveStatusChanged();
    void breakSummaryChanged();
    void lockoutsChanged();
    void maintenanceChanged();
    void bannersChanged();
    // A break started or overstayed: the console raises a break toast for it.
    void breakToast(const QVariantMap &event);

private:
    void setLiveStatus(const QString &status);
    void buildFeed();
    void dropFeed();
    [[nodiscard]] QCoro::Task<> connectFeed(quint64 feedGeneration);
    [[nodiscard]] QCoro::Task<QJsonArray> fetchList(QString path, QString fallback);

    QPointer<Services> m_services;
    QPointer<ApiClient> m_api;
    FleetModel *m_fleet;
    HubConnection *m_hub = nullptr;
    bool m_running = false;
    QString m_liveStatus = QStringLiteral("connecting");
    QVariantMap m_breakSummary;
    QVariantList m_lockouts;
    QVariantList m_maintenance;
    PollGuard m_breakPoll;
    PollGuard m_lockoutPoll;
    PollGuard m_maintenancePoll;
    quint64 m_generation = 0;     // bumped by start() and stop(): older answers are dropped
    quint64 m_feedGeneration = 0; // bumped whenever the feed's connection is replaced
    // Only an answer newer than the one applied counts (runs of one poll never overlap, but a
    // direct call may run beside the poll's own).
    quint64 m_breakRequests = 0, m_breakApplied = 0;
    quint64 m_lockoutRequests = 0, m_lockoutApplied = 0;
    quint64 m_maintenanceRequests = 0, m_maintenanceApplied = 0;
};
