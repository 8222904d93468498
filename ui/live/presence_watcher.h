#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/poll_guard.h"
#include "core/services.h"

// Who is watching one workstation live, for a view that shows that workstation. It polls at
// once and then every 5 seconds while the workstation is connected (never while its previous
// poll is in flight); otherwise it shows no presence.
//
//     PresenceWatcher { vmId: entry.id; vmStatus: entry.status }
class PresenceWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // The workstation's console status; polling runs only while it is "connected".
    Q_PROPERTY(QString vmStatus READ vmStatus WRITE setVmStatus NOTIFY vmStatusChanged)
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)
    // A presence was received for this workstation.
    Q_PROPERTY(bool hasPresence READ hasPresence NOTIFY presenceChanged)
    Q_PROPERTY(QString notificationState READ notificationState NOTIFY presenceChanged)
    Q_PROPERTY(int activeViewerCount READ activeViewerCount NOTIFY presenceChanged)
    // Somebody views the workstation live and the employee's indicator says so.
    Q_PROPERTY(bool liveMonitoringActive READ liveMonitoringActive NOTIFY presenceChanged)
    // The last poll failed.
    Q_PROPERTY(bool failed READ failed NOTIFY presenceChanged)
    // The view shows its presence-unknown text: a poll failed and none ever succeeded.
    Q_PROPERTY(bool presenceUnknown READ presenceUnknown NOTIFY presenceChanged)

public:
    static constexpr int intervalMs = 5000;

    explicit PresenceWatcher(QObject *parent = nullptr);
    // The services of the polls: those given here (tests), else those of the engine that made
    // the watcher (Services::of).
    void setServices(Services *services) { m_services = services; }
    Services *services() const;
    void setInterval(int ms) { m_poll.setInterval(std::chrono::milliseconds(ms)); }

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString vmStatus() const { return m_vmStatus; }
    void setVmStatus(const QString &status);
    bool polling() const { return m_poll.active(); }
    bool hasPresence() const { return m_hasPresence; }
    QString notificationState() const { return m_notificationState; }
    int activeViewerCount() const { return m_activeViewerCount; }
    bool liveMonitoringActive() const;
    bool failed() const { return m_failed; }
    bool presenceUnknown() const { return m_failed && !m_hasPresence; }

    // One poll (the timer's go through pollGuard()).
    [[nodiscard]] QCoro::Task<> poll();
    PollGuard *pollGuard() { return &m_poll; }

signals:
    void vmIdChanged();
    void vmStatusChanged();
    void pollingChanged();
    void presenceChanged();

private:
    void restart();

    QPointer<Services> m_services;
    PollGuard m_poll;
    QString m_vmId;
    QString m_vmStatus;
    bool m_hasPresence = false;
    QString m_notificationState;
    int m_activeViewerCount = 0;
    bool m_failed = false;
    quint64 m_generation = 0; // bumped when the workstation or its status changes
};
