/*
 * Drives the sign-in screen. It holds the form fields and the mode, and derives the title,
 * subtitle, button label and field to focus from them. It runs the password, reset and single
 * sign-on flows as coroutines started through tasks::start. The flows set busy or ssoRunning on
 * entry, report failures through error and notices through info, and end by emitting
 * administratorSignedIn or employeeSignedIn. Each coroutine keeps a QPointer to itself, checks it
 * after every await, and reaches the service through a local reference so that no member is read
 * once the controller is gone.
 */
#include "shell/sign_in_controller.h"

#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/shell_log.h"

#include <QPointer>
#include <QVariantMap>

namespace {

const QString wrongCode = QStringLiteral("That code is not correct.");
const QString invalidCredentials = QStringLiteral("Invalid email or password.");
const QString resetLinkOnItsWay =
    QStringLiteral("If that address belongs to an employee account, a reset link is on its way.");
const QString resetRequestFailed = QStringLiteral("Could not start a password reset.");
const QString ssoStartFailed = QStringLiteral("Could not start single sign-on.");
const QString ssoNotEstablished = QStringLiteral(
    "Single sign-on completed but the session could not be established. Please try again.");
const QString ssoNotCompleted =
    QStringLiteral("Single sign-on did not complete. Please try again or use your password.");

// The text of a failure, or the fallback when it carries none.
QString failureText(const std::exception &failure, const QString &fallback)
{
    // Only a UserError with a non-empty message supplies text. Any other std::exception gets the
    // fallback, so its what() text never reaches the screen.
    if (const auto *error = dynamic_cast<const UserError *>(&failure);
        error && !error->message().isEmpty())
        return error->message();
    return fallback;
}

} // namespace

const QString SignInController::sessionExpiredNotice =
    QStringLiteral("Your session expired — please sign in again.");

SignInController::SignInController(SessionService &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_email(session.rememberedEmail())
    , m_rememberMe(!m_email.isEmpty())
{
    // title, submitLabel and focusField have no storage of their own; these connections re-emit
    // their notify signals whenever an input they read changes.
    connect(this, &SignInController::modeChanged, this, &SignInController::titleChanged);
    connect(this, &SignInController::codeRequiredChanged, this, &SignInController::titleChanged);
    // submitLabel also reads busy, and focusField also reads email, because an empty address puts
    // focus in the email field instead of the password.
    for (auto changed : {&SignInController::modeChanged, &SignInController::codeRequiredChanged,
                         &SignInController::busyChanged}) {
        connect(this, changed, this, &SignInController::submitLabelChanged);
    }
    for (auto changed : {&SignInController::modeChanged, &SignInController::codeRequiredChanged,
                         &SignInController::emailChanged}) {
        connect(this, changed, this, &SignInController::focusFieldChanged);
    }
}

SignInController::~SignInController() = default;

QString SignInController::ssoMarkKind(const QString &displayName)
{
    // Matching is by substring on the lowercased name, with google checked first: "My Google
    // login" gives google, "Corporate Azure AD" gives microsoft, and "Company login" gives shield.
    const QString name = displayName.toLower();
    if (name.contains(QLatin1String("google")))
        return QStringLiteral("google");
    for (const char *word : {"microsoft", "azure", "entra", "office", "outlook"}) {
        if (name.contains(QLatin1String(word)))
            return QStringLiteral("microsoft");
    }
    return QStringLiteral("shield");
}

void SignInController::setMode(Mode mode)
{
    // Changing mode clears both messages, so an error from the sign-in form doesn't appear on the
    // reset form. focusRequested then lets the view focus the field focusField now names.
    if (mode == m_mode)
        return;
    m_mode = mode;
    setInfo({});
    setError({});
    emit modeChanged();
    emit focusRequested();
}

QString SignInController::title() const
{
    if (m_mode == Mode::Forgot)
        return QStringLiteral("Reset your password");
    if (m_codeRequired)
        return QStringLiteral("Verify it's you");
    return QStringLiteral("Welcome back");
}

QString SignInController::subtitle() const
{
    if (m_mode == Mode::Forgot)
        return QStringLiteral("We'll email a one-time reset link to your employee account.");
    if (m_codeRequired)
        return QStringLiteral("Enter the code from your authenticator app.");
    return QStringLiteral("Sign in to your workspace");
}

void SignInController::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void SignInController::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}

void SignInController::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}

void SignInController::setRememberMe(bool remember)
{
    if (remember == m_rememberMe)
        return;
    m_rememberMe = remember;
    emit rememberMeChanged();
}

QString SignInController::submitLabel() const
{
    if (m_mode == Mode::Forgot)
        return m_busy ? QStringLiteral("Sending…") : QStringLiteral("Send reset link");
    if (m_codeRequired)
        return m_busy ? QStringLiteral("Verifying…") : QStringLiteral("Verify");
    return m_busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign In");
}

QString SignInController::focusField() const
{
    if (m_mode == Mode::Forgot)
        return QStringLiteral("email");
    if (m_codeRequired)
        return QStringLiteral("code");
    // On the password form a prefilled, remembered address sends focus straight to the password.
    return m_email.isEmpty() ? QStringLiteral("email") : QStringLiteral("password");
}

void SignInController::setInfo(const QString &text)
{
    if (text == m_info)
        return;
    m_info = text;
    emit infoChanged();
}

void SignInController::setError(const QString &text)
{
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}

void SignInController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
    // setBusy and setSsoRunning both emit ssoEnabledChanged, so whether single sign-on may start
    // is re-read when either changes.
    emit ssoEnabledChanged();
}

void SignInController::setSsoRunning(bool running)
{
    if (running == m_ssoRunning)
        return;
    m_ssoRunning = running;
    emit ssoEnabledChanged();
}

void SignInController::setCodeRequired(bool required)
{
    if (required == m_codeRequired)
        return;
    m_codeRequired = required;
    emit codeRequiredChanged();
}

void SignInController::showSessionExpired()
{
    setInfo(sessionExpiredNotice);
}

void SignInController::start()
{
    tasks::start(this, loadConnections(), lcShell(), "load the sign-on connections");
}

void SignInController::submit()
{
    // The flow is chosen by the mode at the moment of the press.
    if (m_mode == Mode::Forgot)
        tasks::start(this, submitForgot(), lcShell(), "ask for a password reset");
    else
        tasks::start(this, submitSignIn(), lcShell(), "sign in");
}

void SignInController::startSingleSignOn(const QString &connectionId)
{
    tasks::start(this, startSso(connectionId), lcShell(), "start single sign-on");
}

void SignInController::handleSsoReturn(const QString &value)
{
    tasks::start(this, completeSso(value), lcShell(), "complete single sign-on");
}

void SignInController::ssoPageClosed()
{
    setSsoRunning(false);
}

QCoro::Task<> SignInController::submitSignIn()
{
    // A second press while a request is out is ignored rather than queued.
    if (m_busy)
        co_return;
    const QPointer<SignInController> self(this);
    setError({});
    setInfo({});
    setBusy(true);

    // The fields are copied before the await, so the request carries what was submitted even if
    // the user edits the form meanwhile.
    const QString email = m_email;
    const QString password = m_password;
    // The code is sent only once the service has asked for it, so a stale code left in the field
    // is not sent on a first attempt.
    const std::optional<QString> code =
        m_codeRequired ? std::optional<QString>(m_code) : std::nullopt;
    SessionService &session = m_session;
    QString failure;
    try {
        const SignInOutcome outcome = co_await session.signInAnyAccount(email, password, code);
        if (!self)
            co_return;
        // The form moves to the code step but keeps email and password, so the next submit resends
        // them together with the code.
        if (outcome == SignInOutcome::MfaRequired) {
            // The remembered address waits until the sign-in is complete.
            setCodeRequired(true);
            setError({});
            setBusy(false);
            emit focusRequested();
            co_return;
        }
        // The address is remembered or forgotten only after a sign-in that needs no further step.
        if (m_rememberMe)
            session.rememberEmail(email);
        else
            session.forgetRememberedEmail();
        // busy is cleared before the signal, so whatever handles the signal sees an idle form.
        setBusy(false);
        if (outcome == SignInOutcome::Administrator)
            emit administratorSignedIn();
        else
            emit employeeSignedIn();
        co_return;
    } catch (const std::exception &error) {
        // With an empty fallback, failure stays empty unless the UserError carried text, leaving
        // the choice of message to the step below.
        failure = failureText(error, QString());
    }
    if (!self)
        co_return;
    // Example: a failure with no text during the code step shows wrongCode, and during the first
    // step invalidCredentials; a UserError with text shows that text in either step.
    if (failure.isEmpty())
        failure = m_codeRequired ? wrongCode : invalidCredentials;
    setError(failure);
    setBusy(false);
}

QCoro::Task<> SignInController::submitForgot()
{
    if (m_busy)
        co_return;
    const QPointer<SignInController> self(this);
    setError({});
    setInfo({});
    setBusy(true);

    // Surrounding spaces are trimmed only for the request; the field keeps what was typed.
    const QString email = m_email.trimmed();
    SessionService &session = m_session;
    try {
        const QString message = co_await session.requestEmployeePasswordReset(email);
        if (!self)
            co_return;
        // An empty reply falls back to a notice that does not say whether the address has an
        // account.
        setInfo(message.isEmpty() ? resetLinkOnItsWay : message);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(failureText(error, resetRequestFailed));
    }
    setBusy(false);
}

QCoro::Task<> SignInController::loadConnections()
{
    const QPointer<SignInController> self(this);
    SessionService &session = m_session;
    // There is no try here: a failure leaves the task before the assignment, so the list keeps its
    // previous value.
    const QList<SsoConnection> connections = co_await session.listSsoConnections();
    if (!self)
        co_return;
    QVariantList list;
    for (const SsoConnection &connection : connections) {
        // Each entry is a map QML reads by key: id for startSingleSignOn, the display name, a mark
        // kind from ssoMarkKind, and the accessible label.
        list.append(QVariantMap{
            {QStringLiteral("id"), connection.id},
            {QStringLiteral("displayName"), connection.displayName},
            {QStringLiteral("mark"), ssoMarkKind(connection.displayName)},
            {QStringLiteral("accessibleName"),
             QStringLiteral("Continue with ") + connection.displayName},
        });
    }
    m_connections = list;
    emit ssoConnectionsChanged();
}

QCoro::Task<> SignInController::startSso(QString connectionId)
{
    // Refused outright when ssoEnabled() is false, leaving error and ssoRunning untouched.
    if (!ssoEnabled())
        co_return;
    const QPointer<SignInController> self(this);
    setError({});
    // ssoRunning is set before the await, so the SSO buttons are disabled while the start request
    // runs.
    setSsoRunning(true);

    SessionService &session = m_session;
    QUrl address;
    QString failure;
    try {
        address = co_await session.startSso(connectionId);
    } catch (const std::exception &error) {
        failure = failureText(error, ssoStartFailed);
    }
    if (!self)
        co_return;
    // A start that succeeds with no opener set is reported as a start failure and undone.
    if (failure.isEmpty() && !m_ssoOpener)
        failure = ssoStartFailed; // nowhere to show the identity provider's pages
    if (!failure.isEmpty()) {
        setError(failure);
        setSsoRunning(false);
        co_return;
    }

    QString name;
    // The name comes from the loaded list; an id not in the list leaves it empty, and the opener
    // still receives the address.
    for (const QVariant &entry : std::as_const(m_connections)) {
        const QVariantMap connection = entry.toMap();
        if (connection.value(QStringLiteral("id")).toString() == connectionId)
            name = connection.value(QStringLiteral("displayName")).toString();
    }
    // The buttons stay disabled until the provider sends the window back or its page closes.
    m_ssoOpener(address, name);
}

QCoro::Task<> SignInController::completeSso(QString value)
{
    const QPointer<SignInController> self(this);
    // The returned value is a plain word: "error" ends the attempt with a message, "success" goes
    // on to establish the session, and anything else returns with no change and no
    // ssoReturnHandled.
    if (value == QLatin1String("error")) {
        setError(ssoNotCompleted);
        setSsoRunning(false);
        emit ssoReturnHandled();
        co_return;
    }
    if (value != QLatin1String("success"))
        co_return;

    setError({});
    // busy covers the token renewal, which keeps the form inert until the session exists or the
    // attempt fails.
    setBusy(true);
    SessionService &session = m_session;
    bool renewed = false;
    QString failure;
    try {
        // The service has set the renewal cookie; the shared renewal turns it into a token.
        renewed = co_await session.client().refreshAccessToken();
    } catch (const std::exception &error) {
        failure = failureText(error, ssoNotEstablished);
    }
    if (!self)
        co_return;
    // ssoRunning is cleared whether or not the renewal worked.
    setSsoRunning(false);
    if (renewed) {
        session.markHadSession();
        emit ssoReturnHandled();
        // ssoReturnHandled is emitted before busy clears, and the sign-in signal comes last.
        setBusy(false);
        emit administratorSignedIn();
        co_return;
    }
    // A renewal that answers false without throwing gets the general ssoNotEstablished message.
    setError(failure.isEmpty() ? ssoNotEstablished : failure);
    emit ssoReturnHandled();
    setBusy(false);
}
