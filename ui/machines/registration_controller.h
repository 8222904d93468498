#pragma once

#include "live/fleet_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

class Services;

// The registration wizard: its form over three steps ("Employee Info", "VM Configuration",
// "Review"), the checks run when moving on from a step, the registration call and the success
// page. While the call runs nothing closes the wizard or goes back (the outcome would be lost
// and the machine could be registered twice). After success the fleet reloads at once and the
// wizard closes `closeDelay` later, unless it was closed before.
class RegistrationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString employee READ employee WRITE setEmployee NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString dept READ dept WRITE setDept NOTIFY formChanged)
    Q_PROPERTY(QString vm READ vm WRITE setVm NOTIFY formChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY formChanged)
    Q_PROPERTY(QString os READ os WRITE setOs NOTIFY formChanged)
    Q_PROPERTY(QString agent READ agent WRITE setAgent NOTIFY formChanged)
    Q_PROPERTY(QString employeeError READ employeeError NOTIFY errorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString vmError READ vmError NOTIFY errorsChanged)
    Q_PROPERTY(QString ipError READ ipError NOTIFY errorsChanged)
    Q_PROPERTY(QString agentError READ agentError NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)
    Q_PROPERTY(QString requestError READ requestError NOTIFY requestErrorChanged)
    // The name shown on the success page (as it was sent).
    Q_PROPERTY(QString registeredName READ registeredName NOTIFY doneChanged)
    Q_PROPERTY(QStringList departments READ departments CONSTANT)
    Q_PROPERTY(QStringList operatingSystems READ operatingSystems CONSTANT)
    Q_PROPERTY(QString vmPlaceholder READ vmPlaceholder NOTIFY formChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY formChanged)
    // How long the success page stays before the wizard closes by itself (2 s).
    Q_PROPERTY(int closeDelay READ closeDelay WRITE setCloseDelay NOTIFY closeDelayChanged)

public:
    explicit RegistrationController(QObject *parent = nullptr);
    ~RegistrationController() override;

    // The services whose API client registers; without, those of the engine that made this.
    void setServices(Services *services);

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    bool isOpen() const { return m_open; }
    int step() const { return m_step; }
    QString employee() const { return m_employee; }
    QString email() const { return m_email; }
    QString dept() const { return m_dept; }
    QString vm() const { return m_vm; }
    QString ip() const { return m_ip; }
    QString os() const { return m_os; }
    QString agent() const { return m_agent; }
    // Editing a field removes that field's error (nothing changes while the call runs).
    void setEmployee(const QString &value);
    void setEmail(const QString &value);
    void setDept(const QString &value);
    void setVm(const QString &value);
    void setIp(const QString &value);
    void setOs(const QString &value);
    void setAgent(const QString &value);
    QString employeeError() const { return m_employeeError; }
    QString emailError() const { return m_emailError; }
    QString vmError() const { return m_vmError; }
    QString ipError() const { return m_ipError; }
    QString agentError() const { return m_agentError; }
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }
    QString requestError() const { return m_requestError; }
    QString registeredName() const { return m_registeredName; }
    QStringList departments() const;
    QStringList operatingSystems() const;
    QString vmPlaceholder() const;
    QString initials() const;
    int closeDelay() const { return m_closeTimer.interval(); }
    void setCloseDelay(int ms);

    // Opens the wizard on an empty form at step 1.
    Q_INVOKABLE void open();
    // Closes it ("Cancel", "Done", Escape, a click beside it, the page going). Answers false
    // (and does nothing) while the registration runs.
    Q_INVOKABLE bool close();
    // "Continue →": checks the step's fields; without errors, the next step. Answers whether
    // it moved on.
    Q_INVOKABLE bool next();
    // "← Back" on steps 2 and 3, "Cancel" on step 1 (which closes). Ignored while busy.
    Q_INVOKABLE bool back();
    // "Add VM" on the review step.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<bool> submitNow();

signals:
    void fleetChanged();
    void isOpenChanged();
    void stepChanged();
    void formChanged();
    void errorsChanged();
    void busyChanged();
    void doneChanged();
    void requestErrorChanged();
    void closeDelayChanged();
    // The service registered the machine.
    void registered(const QString &name);

private:
    Services *services() const;
    void reset();
    void setStep(int step);
    void setBusy(bool busy);
    void setRequestError(const QString &text);
    bool setField(QString &field, QString &error, const QString &value);

    QPointer<FleetModel> m_fleet;
    QPointer<Services> m_services;
    bool m_open = false;
    int m_step = 1;
    QString m_employee, m_email, m_dept, m_vm, m_ip, m_os, m_agent;
    QString m_employeeError, m_emailError, m_vmError, m_ipError, m_agentError;
    QString m_noError; // the error slot of fields without a check
    bool m_busy = false;
    bool m_done = false;
    QString m_requestError;
    QString m_registeredName;
    QTimer m_closeTimer;
    quint64 m_generation = 0; // bumped when the wizard opens or closes
};
