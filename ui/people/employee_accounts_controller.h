#pragma once

#include "core/services.h"
#include "live/fleet_model.h"
#include "people/employee_account_rules.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

// The "Employee accounts & GitHub Guard" panel of the Employees page: the account list, its
// rows with the machine names of the fleet it is given, the texts by the signed-in role, and
// deleting an account. The add dialog and the account drawer hand their answers back here
// (`replaceAccount`, `reload`), so the list always shows what the service answered last.
//
// A 403 on the list hides the whole panel (`hidden`): an administrator without the right never
// sees it. Another failure shows its text in place of the table; the rows shown stay as they
// were. Later reloads keep the rows until their answer arrives.
class EmployeeAccountsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    // The signed-in role: SuperAdministrator, Administrator or ReadOnlyMonitor.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    // Creating and deleting are offered to a Super Administrator only.
    Q_PROPERTY(bool superAdministrator READ superAdministrator NOTIFY roleChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY roleChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // [{id, displayName, email, avatarUrl, status, statusLabel, statusTone, mustChangePassword,
    //   virtualMachineId, machineLabel, lastSignIn, deleteSubject, deleteText}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    // The add dialog's machine choice: [{value: "", text: "Select a machine…"}, {value (id),
    // text ("<name> · <department>")}…] in the fleet's order.
    Q_PROPERTY(QVariantList machineChoices READ machineChoices NOTIFY machinesChanged)
    // The account whose deletion runs; empty when none.
    Q_PROPERTY(QString deleting READ deleting NOTIFY stateChanged)

public:
    explicit EmployeeAccountsController(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }
    ApiClient *api() const;

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool superAdministrator() const;
    QString emptyTitle() const { return employee_account_rules::emptyTitle(); }
    QString emptyText() const { return employee_account_rules::emptyText(superAdministrator()); }

    bool loading() const { return m_loading; }
    bool hidden() const { return m_hidden; }
    QString errorText() const { return m_error; }
    QVariantList rows() const;
    int count() const { return int(m_accounts.size()); }
    QVariantList machineChoices() const;
    QString deleting() const { return m_deleting; }

    const QList<employee_account_rules::Account> &accounts() const { return m_accounts; }
    QList<employee_account_rules::Machine> machines() const;

    // One row as `rows` has it; empty when the list has no account with that id.
    Q_INVOKABLE QVariantMap account(const QString &id) const;

    Q_INVOKABLE void reload();
    // Deletes the account; answers with deleted(id) (the row is gone) or deleteFailed(message).
    Q_INVOKABLE void deleteAccount(const QString &id);

    // Puts an account the service answered in place of the one with its id (nothing when the
    // list has none).
    void replaceAccount(const QJsonObject &account);

    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<bool> deleteNow(QString id);

signals:
    void fleetChanged();
    void roleChanged();
    void stateChanged();
    void rowsChanged();
    void machinesChanged();
    void deleted(const QString &id);
    void deleteFailed(const QString &message);

private:
    QVariantMap rowOf(const employee_account_rules::Account &account,
                      const QList<employee_account_rules::Machine> &machines) const;
    void fleetMoved();

    QPointer<Services> m_services;
    QPointer<FleetModel> m_fleet;
    QString m_role;
    QList<employee_account_rules::Account> m_accounts;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_hidden = false;
    QString m_error;
    QString m_deleting;
    quint64 m_generation = 0;
};
