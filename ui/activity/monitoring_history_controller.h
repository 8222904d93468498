#pragma once

#include "activity/audit_api.h"
#include "core/services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoro/QCoroTask>

class ApiClient;

// The monitoring history of one workstation: the first page (25) of its audit events in the
// order the service gives them, and the figures over those events. A failed load is a state
// of its own, never shown as an empty history.
class MonitoringHistoryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // [{id, label, time, date, source, result, success}]
    Q_PROPERTY(QVariantList events READ events NOTIFY changed)
    // The figures as drawn: "…" while loading, "—" when the load failed.
    Q_PROPERTY(QString sessionsStarted READ sessionsStarted NOTIFY changed)
    Q_PROPERTY(QString deniedAttempts READ deniedAttempts NOTIFY changed)

public:
    enum class State { Idle, Loading, Failed, Empty, Loaded };
    Q_ENUM(State)

    static const QString loadFailure;

    explicit MonitoringHistoryController(QObject *parent = nullptr);

    // The services of the calls: those given here (tests), else the engine's (Services::of).
    void setServices(Services *services) { m_services = services; }

    QString vmId() const { return m_vmId; }
    // A new workstation loads its history; an answer for the one before is dropped.
    void setVmId(const QString &id);
    State state() const { return m_state; }
    QString error() const { return m_error; }
    QVariantList events() const;
    QString sessionsStarted() const;
    QString deniedAttempts() const;

    Q_INVOKABLE void reload();

signals:
    void vmIdChanged();
    void changed();

private:
    ApiClient *api() const;
    [[nodiscard]] QCoro::Task<> load();

    QPointer<Services> m_services;
    QString m_vmId;
    quint64 m_generation = 0;
    State m_state = State::Idle;
    QString m_error;
    QList<audit::Event> m_events;
};
