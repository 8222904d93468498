#pragma once

#include "core/services.h"
#include "core/workstation_list.h"
#include "people/admin_rules.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

// The "VM Access Permissions" dialog of one administrator: the grants in force with their
// revoke, the whole fleet to choose from, and the form of a new grant (one workstation or one
// department, "Can View" and "Can Export Logs").
class WorkstationAccess : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString administratorId READ administratorId WRITE setAdministratorId NOTIFY
                   administratorIdChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // [{id, title, rights}]
    Q_PROPERTY(QVariantList grants READ grants NOTIFY stateChanged)
    // [{value (id), text ("<name> (<employee name>)")}]
    Q_PROPERTY(QVariantList machines READ machines NOTIFY stateChanged)
    Q_PROPERTY(QStringList departments READ departments CONSTANT)

    // The form: "vm" or "department".
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY formChanged)
    Q_PROPERTY(QString machineId READ machineId WRITE setMachineId NOTIFY formChanged)
    Q_PROPERTY(QString department READ department WRITE setDepartment NOTIFY formChanged)
    Q_PROPERTY(bool canView READ canView WRITE setCanView NOTIFY formChanged)
    Q_PROPERTY(bool canExportLogs READ canExportLogs WRITE setCanExportLogs NOTIFY formChanged)
    Q_PROPERTY(bool canGrant READ canGrant NOTIFY formChanged)

    Q_PROPERTY(bool granting READ granting NOTIFY stateChanged)
    // The grant being revoked; empty when none.
    Q_PROPERTY(QString revoking READ revoking NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    explicit WorkstationAccess(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    QString administratorId() const { return m_administratorId; }
    void setAdministratorId(const QString &id);

    bool loading() const { return m_loading; }
    QVariantList grants() const;
    QVariantList machines() const;
    QStringList departments() const { return admin_rules::departments(); }

    QString target() const { return m_target; }
    void setTarget(const QString &target);
    QString machineId() const { return m_machineId; }
    void setMachineId(const QString &id);
    QString department() const { return m_department; }
    void setDepartment(const QString &department);
    bool canView() const { return m_canView; }
    void setCanView(bool on);
    bool canExportLogs() const { return m_canExportLogs; }
    void setCanExportLogs(bool on);
    bool canGrant() const;

    bool granting() const { return m_granting; }
    QString revoking() const { return m_revoking; }
    QString errorText() const { return m_error; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void grant();
    Q_INVOKABLE void revoke(const QString &permissionId);

    // Loads the grants and the fleet together.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> grantNow();
    [[nodiscard]] QCoro::Task<> revokeNow(QString permissionId);

signals:
    void administratorIdChanged();
    void stateChanged();
    void formChanged();
    // A grant was made or revoked.
    void changed();

private:
    ApiClient *api() const;
    // Reloads the grants alone; the failure's text, or empty.
    [[nodiscard]] QCoro::Task<QString> reloadGrants();

    QPointer<Services> m_services;
    QString m_administratorId;
    bool m_loading = false;
    QList<admin_rules::Grant> m_grants;
    QList<workstation_list::Machine> m_fleet;
    QString m_target = QStringLiteral("vm");
    QString m_machineId;
    QString m_department = QStringLiteral("Engineering");
    bool m_canView = true;
    bool m_canExportLogs = false;
    bool m_granting = false;
    QString m_revoking;
    QString m_error;
    quint64 m_generation = 0;
    bool m_pendingLoad = false;
};
