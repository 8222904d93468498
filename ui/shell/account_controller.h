#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

class SessionService;

// The state and the calls behind the account dialog that the account menu opens: which of its
// six sections is shown, the password change form, the administrator's recent activity, and
// the rows of the profile and security sections. The dialog only lays this out.
class AccountController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // "profile", "settings", "password", "twoFactor", "activity" or "security".
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionIcon READ sectionIcon NOTIFY sectionChanged)
    // Every section as {key, title, label (its tab's text), iconName}, in menu order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // The tabs' model: {key, label} of every section.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

    // The own record the sections describe (displayName, email, role, status, lastLoginUtc,
    // createdUtc); the dialog binds it to the shell's.
    Q_PROPERTY(QVariantMap administrator READ administrator WRITE setAdministrator NOTIFY
                   administratorChanged)
    // The name the avatar's initials come from (empty when the record has none), the e-mail
    // and the picture's address.
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY administratorChanged)
    Q_PROPERTY(QString email READ email NOTIFY administratorChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY administratorChanged)
    // "View Profile" rows as {label, value}.
    Q_PROPERTY(QVariantList profileRows READ profileRows NOTIFY administratorChanged)

    // The password form.
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY
                   currentPasswordChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY
                   confirmPasswordChanged)
    Q_PROPERTY(QString currentPasswordError READ currentPasswordError NOTIFY passwordErrorsChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY passwordErrorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY passwordErrorsChanged)
    // A failure that is not about the current password.
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorsChanged)
    Q_PROPERTY(bool passwordBusy READ passwordBusy NOTIFY passwordBusyChanged)
    Q_PROPERTY(bool passwordUpdated READ passwordUpdated NOTIFY passwordUpdatedChanged)
    // The lines of the form's requirements box.
    Q_PROPERTY(QStringList passwordRequirements READ passwordRequirements CONSTANT)

    // "My Activity": rows as {id, tone ("success" or "danger"), iconName, label, detail, time,
    // date, accessibleName}.
    Q_PROPERTY(bool activityLoading READ activityLoading NOTIFY activityChanged)
    Q_PROPERTY(QVariantList activityRows READ activityRows NOTIFY activityChanged)
    // What the section says when it has no rows: the failure, else that there is nothing yet.
    Q_PROPERTY(QString activityEmptyText READ activityEmptyText NOTIFY activityChanged)

    // "Security Info" rows as {label, value} and {label, value, iconName, tone}.
    Q_PROPERTY(QVariantList sessionRows READ sessionRows CONSTANT)
    Q_PROPERTY(QVariantList securityRows READ securityRows CONSTANT)

public:
    static const QString passwordFailedText;    // "Could not change password."
    static const QString noAdministratorIdText; // "Could not identify the signed-in administrator."
    static const QString activityFailedText;    // "Could not load your activity."
    static const QString noActivityText;        // "No recorded activity yet."
    static const QString notAvailableText;      // "Not available"
    static const int activityPageSize = 10;

    // On the shell's session (the process's when no shell state exists).
    explicit AccountController(QObject *parent = nullptr);
    AccountController(SessionService &session, QObject *parent = nullptr);
    ~AccountController() override;

    QString section() const { return m_section; }
    QString sectionTitle() const;
    QString sectionIcon() const;
    static QVariantList sections();
    static QVariantList tabs();

    QVariantMap administrator() const { return m_administrator; }
    void setAdministrator(const QVariantMap &record);
    QVariantList profileRows() const;
    QString avatarName() const;
    QString email() const;
    QString avatarUrl() const;

    QString currentPassword() const { return m_currentPassword; }
    void setCurrentPassword(const QString &text);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &text);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text);
    QString currentPasswordError() const { return m_currentPasswordError; }
    QString newPasswordError() const { return m_newPasswordError; }
    QString confirmPasswordError() const { return m_confirmPasswordError; }
    QString passwordError() const { return m_passwordError; }
    bool passwordBusy() const { return m_passwordBusy; }
    bool passwordUpdated() const { return m_passwordUpdated; }
    static QStringList passwordRequirements();

    bool activityLoading() const { return m_activityLoading; }
    QVariantList activityRows() const { return m_activityRows; }
    QString activityEmptyText() const;

    QVariantList sessionRows() const;
    QVariantList securityRows() const;

    // Shows a section. Every opening starts with an empty password form; "activity" loads
    // the recent events anew.
    Q_INVOKABLE void open(const QString &key);
    // A section was chosen (menu or tab): shows it and emits sectionChosen(), or, for the
    // two-factor settings, which have their own dialog, emits twoFactorRequested() instead.
    Q_INVOKABLE void choose(const QString &key);
    // Empties the password form and its messages.
    Q_INVOKABLE void resetPasswordForm();
    // Checks the form (all checks at once) and, when it passes, changes the password.
    Q_INVOKABLE void submitPassword();
    Q_INVOKABLE void loadActivity();

    // Awaitable forms, for callers that wait for the outcome.
    [[nodiscard]] QCoro::Task<> changePassword();
    [[nodiscard]] QCoro::Task<> fetchActivity();

    // One audit event as a row of "My Activity".
    static QVariantMap activityRow(const QJsonObject &event);
    // Times as the user's locale writes them, in local time; empty for an unreadable time.
    static QDateTime parseUtc(const QString &text);
    static QString localDateTime(const QString &utc);
    static QString localDate(const QString &utc);
    static QString localTime(const QString &utc);
    // "active", "disabled", "locked"; other values in lower case.
    static QString statusLabel(const QString &status);
    // The operating system's name ("Windows", "Linux", "macOS"…), else "Unknown".
    static QString platformName();

signals:
    void sectionChanged();
    // choose() showed a section: the dialog opens (or stays open) on it.
    void sectionChosen();
    // choose() asked for the two-factor settings: the dialog closes, the frame opens theirs.
    void twoFactorRequested();
    void administratorChanged();
    void currentPasswordChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();
    void passwordErrorsChanged();
    void passwordBusyChanged();
    void passwordUpdatedChanged();
    void activityChanged();

private:
    void setPasswordBusy(bool busy);
    void setPasswordUpdated(bool updated);

    SessionService &m_session;
    QString m_section = QStringLiteral("profile");
    QVariantMap m_administrator;

    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    QString m_currentPasswordError;
    QString m_newPasswordError;
    QString m_confirmPasswordError;
    QString m_passwordError;
    bool m_passwordBusy = false;
    bool m_passwordUpdated = false;
    quint64 m_passwordGeneration = 0;

    bool m_activityLoading = false;
    QVariantList m_activityRows;
    QString m_activityError;
    quint64 m_activityGeneration = 0;
};
