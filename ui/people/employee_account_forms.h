#pragma once

#include "people/employee_accounts_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

// The "Add employee" dialog's form: its fields, the one check, creating the account and the
// temporary password the service answers once. The password lives only in this object, for the
// panel that shows it, and is dropped by reset() (the dialog resets when it opens and when it
// closes); it is never logged or stored. A creation reloads the panel's list.
class AddEmployeeForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        EmployeeAccountsController *accounts READ accounts WRITE setAccounts NOTIFY accountsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle WRITE setJobTitle NOTIFY fieldsChanged)
    // The chosen workstation's id; "" for none.
    Q_PROPERTY(QString machineId READ machineId WRITE setMachineId NOTIFY fieldsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    // The account was created: the temporary-password panel replaces the form.
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(QString createdName READ createdName NOTIFY stateChanged)
    Q_PROPERTY(QString temporaryPassword READ temporaryPassword NOTIFY stateChanged)

public:
    explicit AddEmployeeForm(QObject *parent = nullptr);

    EmployeeAccountsController *accounts() const { return m_accounts; }
    void setAccounts(EmployeeAccountsController *accounts);
    QString name() const { return m_name; }
    void setName(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &text);
    QString machineId() const { return m_machineId; }
    void setMachineId(const QString &id);
    QString errorText() const { return m_error; }
    bool saving() const { return m_saving; }
    bool done() const { return m_done; }
    QString createdName() const { return m_createdName; }
    QString temporaryPassword() const { return m_password; }

    // Empties the form and forgets the password; a creation still running is dropped.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void submit();
    // Puts the temporary password on the clipboard, marked as a secret.
    Q_INVOKABLE void copyPassword() const;

    [[nodiscard]] QCoro::Task<> submitNow();

signals:
    void accountsChanged();
    void fieldsChanged();
    void stateChanged();
    // An account was created (the list reloads).
    void created();

private:
    QPointer<EmployeeAccountsController> m_accounts;
    QString m_name;
    QString m_email;
    QString m_jobTitle;
    QString m_machineId;
    QString m_error;
    bool m_saving = false;
    bool m_done = false;
    QString m_createdName;
    QString m_password;
    quint64 m_generation = 0;
};

// The account drawer's state and actions for the account `accountId` of the panel's list:
// the buttons its status offers, the confirmed actions (approve, reject, disable), a new
// temporary password and the e-mailed reset link, the notice and the error line. One action
// runs at a time (`running`); every answer replaces the account in the list.
//
// A generated password is held until "Done" (dismissPassword) or until the drawer closes
// (forget), and never again after that.
class EmployeeAccountDrawer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        EmployeeAccountsController *accounts READ accounts WRITE setAccounts NOTIFY accountsChanged)
    Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY accountIdChanged)
    // The account as a row of the list (see EmployeeAccountsController::rows); empty when the
    // list no longer has it.
    Q_PROPERTY(QVariantMap account READ account NOTIFY accountChanged)
    Q_PROPERTY(bool present READ present NOTIFY accountChanged)
    // {approve, reject, generatePassword, emailResetLink, disable, disabledText}
    Q_PROPERTY(QVariantMap buttons READ buttons NOTIFY accountChanged)
    Q_PROPERTY(QString disabledText READ disabledText CONSTANT)
    // The action that runs ("approve", "reject", "disable", "generate", "reset"); "" when none.
    Q_PROPERTY(QString running READ running NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString temporaryPassword READ temporaryPassword NOTIFY stateChanged)

public:
    explicit EmployeeAccountDrawer(QObject *parent = nullptr);

    EmployeeAccountsController *accounts() const { return m_accounts; }
    void setAccounts(EmployeeAccountsController *accounts);
    QString accountId() const { return m_accountId; }
    void setAccountId(const QString &id);
    QVariantMap account() const;
    bool present() const { return !account().isEmpty(); }
    QVariantMap buttons() const;
    QString disabledText() const { return employee_account_rules::disabledText(); }
    QString running() const { return m_running; }
    bool busy() const { return !m_running.isEmpty(); }
    QString notice() const { return m_notice; }
    QString errorText() const { return m_error; }
    QString temporaryPassword() const { return m_password; }

    // The confirmation of "approve", "reject" or "disable" for this account: {title, subject,
    // text, confirmText, busyText, tone}.
    Q_INVOKABLE QVariantMap confirmation(const QString &action) const;
    // Runs a confirmed action; answers with confirmDone() (the notice shows) or
    // confirmFailed(message) for the dialog.
    Q_INVOKABLE void confirm(const QString &action);
    Q_INVOKABLE void generatePassword();
    Q_INVOKABLE void emailResetLink();
    Q_INVOKABLE void copyPassword() const;
    // "Done" under a generated password.
    Q_INVOKABLE void dismissPassword();
    // The drawer closed: the password, the notice and the error go; answers still running are
    // dropped.
    Q_INVOKABLE void forget();

    [[nodiscard]] QCoro::Task<bool> confirmNow(QString action);
    [[nodiscard]] QCoro::Task<bool> generatePasswordNow();
    [[nodiscard]] QCoro::Task<bool> emailResetLinkNow();

signals:
    void accountsChanged();
    void accountIdChanged();
    void accountChanged();
    void stateChanged();
    void confirmDone();
    void confirmFailed(const QString &message);

private:
    // What one of the drawer's calls came to: the answer, or the failure's text to show.
    struct Outcome
    {
        QJsonObject answer;
        QString failure;
        bool ok() const { return failure.isEmpty(); }
    };
    // Posts to /api/employee-accounts/{id}/<segment>. A failure without a text of its own shows
    // `shownFallback`.
    QCoro::Task<Outcome> post(QString segment, QString fallback, QString shownFallback);
    bool begin(const QString &action);

    QPointer<EmployeeAccountsController> m_accounts;
    QString m_accountId;
    QString m_running;
    QString m_notice;
    QString m_error;
    QString m_password;
    quint64 m_generation = 0;
};
