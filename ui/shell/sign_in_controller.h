#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>

class SessionService;

// The state and the calls of the sign-in screen: the shared sign-in of administrators and
// employees (with the authenticator code when the service asks for one), the employee
// password-reset request, and single sign-on. The screen only lays this out.
class SignInController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AppState")

    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY titleChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool codeRequired READ codeRequired NOTIFY codeRequiredChanged)
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
    Q_PROPERTY(QString info READ info NOTIFY infoChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY submitLabelChanged)
    Q_PROPERTY(QVariantList ssoConnections READ ssoConnections NOTIFY ssoConnectionsChanged)
    Q_PROPERTY(bool ssoEnabled READ ssoEnabled NOTIFY ssoEnabledChanged)
    Q_PROPERTY(QString focusField READ focusField NOTIFY focusFieldChanged)

public:
    enum class Mode { SignIn, Forgot };
    Q_ENUM(Mode)

    static const QString sessionExpiredNotice;

    // Opens the identity provider's pages; the outcome comes back through the address the
    // service returns to (handleSsoReturn) or ssoPageClosed().
    using SsoPageOpener = std::function<void(const QUrl &authorizeUrl, const QString &name)>;

    explicit SignInController(SessionService &session, QObject *parent = nullptr);
    ~SignInController() override;

    // "google", "microsoft" or "shield": the mark a connection's button shows.
    static QString ssoMarkKind(const QString &displayName);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString title() const;
    QString subtitle() const;

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool codeRequired() const { return m_codeRequired; }
    bool rememberMe() const { return m_rememberMe; }
    void setRememberMe(bool remember);

    QString info() const { return m_info; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    QString submitLabel() const;

    QVariantList ssoConnections() const { return m_connections; }
    bool ssoEnabled() const { return !m_busy && !m_ssoRunning; }
    bool ssoRunning() const { return m_ssoRunning; }

    // Which field takes the focus: "email", "password" or "code".
    QString focusField() const;

    void setSsoPageOpener(SsoPageOpener opener) { m_ssoOpener = std::move(opener); }

    // Shows the notice that the session expired.
    void showSessionExpired();
    // Shows a failure that happened before the screen was shown.
    void showError(const QString &text) { setError(text); }

    // Loads the single-sign-on connections.
    void start();

    // Submits the current mode's form. Ignored while busy.
    Q_INVOKABLE void submit();
    // Starts single sign-on with a listed connection.
    Q_INVOKABLE void startSingleSignOn(const QString &connectionId);

    // The value of the address's `sso` key after the identity provider sent the window back.
    void handleSsoReturn(const QString &value);
    // The identity provider's window closed before it sent the window back.
    void ssoPageClosed();

    // Awaitable forms of the operations above, for callers that wait for the outcome.
    [[nodiscard]] QCoro::Task<> submitSignIn();
    [[nodiscard]] QCoro::Task<> submitForgot();
    [[nodiscard]] QCoro::Task<> loadConnections();
    [[nodiscard]] QCoro::Task<> startSso(QString connectionId);
    [[nodiscard]] QCoro::Task<> completeSso(QString value);

signals:
    void modeChanged();
    void titleChanged();
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void codeRequiredChanged();
    void rememberMeChanged();
    void infoChanged();
    void errorChanged();
    void busyChanged();
    void submitLabelChanged();
    void ssoConnectionsChanged();
    void ssoEnabledChanged();
    void focusFieldChanged();
    // Asks the view to move the focus to focusField (mode switch, code field shown).
    void focusRequested();

    void administratorSignedIn();
    void employeeSignedIn();
    // The `sso` key has been acted on; the address should drop it.
    void ssoReturnHandled();

private:
    void setInfo(const QString &text);
    void setError(const QString &text);
    void setBusy(bool busy);
    void setSsoRunning(bool running);
    void setCodeRequired(bool required);

    SessionService &m_session;
    Mode m_mode = Mode::SignIn;
    QString m_email;
    QString m_password;
    QString m_code;
    bool m_codeRequired = false;
    bool m_rememberMe = false;
    QString m_info;
    QString m_error;
    bool m_busy = false;
    bool m_ssoRunning = false;
    QVariantList m_connections;
    SsoPageOpener m_ssoOpener;
};
