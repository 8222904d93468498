#pragma once

#include "core/services.h"
#include "people/organization_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

// The "Add Administrator" form: its fields, the checks (all at once, each under its field), the
// organisation choice (kept while "Super Administrator" is chosen and given back with another
// role), creating the account with the role as its number, the placement that follows, and the
// result the success panel shows. A placement that fails after creating is said in the result
// (`placementError`), not hidden.
class AddAdministratorForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    // SuperAdministrator, Administrator or ReadOnlyMonitor.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY fieldsChanged)
    // The organisation chosen, kept across a Super Administrator choice; "" for none.
    Q_PROPERTY(
        QString organizationId READ organizationId WRITE setOrganizationId NOTIFY fieldsChanged)
    // What the organisation selector shows: "" (Unassigned) while Super Administrator is chosen.
    Q_PROPERTY(QString shownOrganizationId READ shownOrganizationId NOTIFY fieldsChanged)
    Q_PROPERTY(bool organizationEnabled READ organizationEnabled NOTIFY fieldsChanged)
    Q_PROPERTY(QString organizationHint READ organizationHint NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList roleChips READ roleChips NOTIFY fieldsChanged)
    // [{value ("" first, "— Unassigned —"), text}]
    Q_PROPERTY(QVariantList organizations READ organizations NOTIFY organizationsChanged)

    Q_PROPERTY(QString nameError READ nameError NOTIFY stateChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY stateChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(QString createdName READ createdName NOTIFY stateChanged)
    Q_PROPERTY(QString createdRoleLabel READ createdRoleLabel NOTIFY stateChanged)
    Q_PROPERTY(QString createdRoleTone READ createdRoleTone NOTIFY stateChanged)
    Q_PROPERTY(QString placementError READ placementError NOTIFY stateChanged)

public:
    explicit AddAdministratorForm(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    QString name() const { return m_name; }
    void setName(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString &id);
    QString shownOrganizationId() const;
    bool organizationEnabled() const;
    QString organizationHint() const;
    QStringList roleChips() const;
    QVariantList organizations() const;

    QString nameError() const { return m_nameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString errorText() const { return m_error; }
    bool saving() const { return m_saving; }
    bool done() const { return m_done; }
    QString createdName() const { return m_createdName; }
    QString createdRoleLabel() const;
    QString createdRoleTone() const;
    QString placementError() const { return m_placementError; }

    // Empties the form and loads the organisations (failures leave the list empty).
    Q_INVOKABLE void reset();
    Q_INVOKABLE void submit();

    [[nodiscard]] QCoro::Task<> loadOrganizations();
    [[nodiscard]] QCoro::Task<> submitNow();

signals:
    void fieldsChanged();
    void organizationsChanged();
    void stateChanged();
    // An administrator was created; the page reloads its list.
    void created();

private:
    ApiClient *api() const;

    QPointer<Services> m_services;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_role = QStringLiteral("ReadOnlyMonitor");
    QString m_organizationId;
    QList<organization_list::Organization> m_organizations;
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_error;
    bool m_saving = false;
    bool m_done = false;
    QString m_createdName;
    QString m_createdRole;
    QString m_placementError;
    quint64 m_generation = 0;
};

// The "Reset Password" form of one administrator.
class ResetPasswordForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        QString administratorId READ administratorId WRITE setAdministratorId NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY stateChanged)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)

public:
    explicit ResetPasswordForm(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    QString administratorId() const { return m_administratorId; }
    void setAdministratorId(const QString &id);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &text);
    QString passwordError() const { return m_passwordError; }
    QString confirmationError() const { return m_confirmationError; }
    QString errorText() const { return m_error; }
    bool saving() const { return m_saving; }
    bool done() const { return m_done; }

    Q_INVOKABLE void reset();
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<> submitNow();

signals:
    void fieldsChanged();
    void stateChanged();

private:
    QPointer<Services> m_services;
    QString m_administratorId;
    QString m_password;
    QString m_confirmation;
    QString m_passwordError;
    QString m_confirmationError;
    QString m_error;
    bool m_saving = false;
    bool m_done = false;
    quint64 m_generation = 0;
};
