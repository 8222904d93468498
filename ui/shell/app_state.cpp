/*
 * Keeps the window's address (split into path and query), its AddressHistory, the root that
 * address selects, and the console and employee session state that root shows. Navigation calls
 * lead to showAddress or setAddress; when the root changes, or openAddress is called, startRoot
 * sets the new root up. Each coroutine takes a tasks::Guard on m_generation, and any step that
 * bumps the generation makes answers still in flight be dropped. At most one SignInController
 * exists: showSignIn swaps it in and dropSignIn removes it. One instance is shared through
 * s_instance, which the QML singleton factory hands out.
 */
#include "shell/app_state.h"

#include "core/api_error.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "core/token_claims.h"
#include "shell/shell_log.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace {

// Set by setInstance or by create(); the destructor clears it only while it still points at the
// object being destroyed.
AppState *s_instance = nullptr;

const QString employeePath = QStringLiteral("/employee");
const QString ssoKey = QStringLiteral("sso");
const QString resetKey = QStringLiteral("reset");
const QString openOption = QStringLiteral("--open");

// An address as path and query: the path always starts with a slash; a fragment is dropped.
std::pair<QString, QString> splitAddress(QString address)
{
    address = address.trimmed();
    // The fragment is cut first, so a '#' after the '?' never reaches the query. For example, "
    // admin/x?a=1#top " gives path "/admin/x" and query "a=1".
    if (const qsizetype hash = address.indexOf(QLatin1Char('#')); hash >= 0)
        address.truncate(hash);
    QString query;
    if (const qsizetype mark = address.indexOf(QLatin1Char('?')); mark >= 0) {
        query = address.mid(mark + 1);
        address.truncate(mark);
    }
    if (!address.startsWith(QLatin1Char('/')))
        address.prepend(QLatin1Char('/'));
    return {address, query};
}

QString joinAddress(const QString &path, const QString &query)
{
    // An empty query leaves no trailing '?': ("/a", "") gives "/a".
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

QString normalAddress(const QString &address)
{
    // This is the form stored in the history and compared with address(). For example,
    // "employee?reset=1" becomes "/employee?reset=1", and "/x?" becomes "/x".
    const auto [path, query] = splitAddress(address);
    return joinAddress(path, query);
}

} // namespace

AppState::AppState(SessionService &session, QString startAddress, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // The address is split first, so the history's first entry and the root both come from the
    // normalized address.
    std::tie(m_path, m_query) = splitAddress(std::move(startAddress));
    m_history = AddressHistory(address());
    // Set directly, so no rootChanged is emitted here. Nothing is started until start() is called.
    m_root = rootFor(m_path, m_query);
}

AppState::~AppState()
{
    // Removes the session-expired listener registered with the client and deletes any sign-in
    // controller.
    stopConsole();
    if (s_instance == this)
        s_instance = nullptr;
}

void AppState::setInstance(AppState *state)
{
    s_instance = state;
}

AppState *AppState::instance()
{
    return s_instance;
}

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance) {
        // Nobody built one (a view loaded on its own): the process's default, at "/".
        s_instance = new AppState(SessionService::instance(), QStringLiteral("/"));
        // No host will call start() on this fallback instance, so it starts here.
        s_instance->start();
    }
    // Applied to a host-set instance too, so the JS engine never deletes the shared state.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

QString AppState::startAddressFrom(const QStringList &arguments)
{
    // Index 0 is skipped as the program name, and the first match wins. A trailing "--open" with
    // no value is passed over. For example, ["app", "--open", "/employee"] gives "/employee" and
    // ["app", "--open=/x?view=stream"] gives "/x?view=stream", unnormalized.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == openOption && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (argument.startsWith(openOption + QLatin1Char('=')))
            return argument.mid(openOption.size() + 1);
    }
    return QStringLiteral("/");
}

AppState::Root AppState::rootFor(const QString &path, const QString &query)
{
    // `view` is checked first, so "/employee?view=stream" opens the viewer.
    const QString view =
        QUrlQuery(query).queryItemValue(QStringLiteral("view"), QUrl::FullyDecoded);
    if (view == QLatin1String("stream"))
        return Root::Viewer;
    QString trimmed = path;
    // "/a/employee//" becomes "/a/employee" and opens the employee root. "/" becomes empty and
    // falls through to the console.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.endsWith(employeePath) || view == QLatin1String("employee"))
        return Root::Employee;
    return Root::Console;
}

AppState::EmployeeState AppState::employeeEntryFor(const QString &query, bool tokenHeld)
{
    // Any `reset` item counts, even "reset" or "reset=" with no value.
    if (QUrlQuery(query).hasQueryItem(resetKey))
        return EmployeeState::Resetting;
    return tokenHeld ? EmployeeState::Loading : EmployeeState::SignedOut;
}

AppState::EmployeeState AppState::employeeStateFor(const QVariantMap &record)
{
    // A record without the key reads as false and leads to the workspace.
    return record.value(QStringLiteral("mustChangePassword")).toBool()
               ? EmployeeState::MustChangePassword
               : EmployeeState::Workspace;
}

QString AppState::queryValue(const QString &key) const
{
    return QUrlQuery(m_query).queryItemValue(key, QUrl::FullyDecoded);
}

QString AppState::address() const
{
    return joinAddress(m_path, m_query);
}

QString AppState::administratorName() const
{
    const QString name = m_administrator.value(QStringLiteral("displayName")).toString();
    return name.isEmpty() ? QStringLiteral("—") : name;
}

QString AppState::role() const
{
    const QString role = m_administrator.value(QStringLiteral("role")).toString();
    // The record's role wins. Without it, the session's current role is used, and nullopt gives an
    // empty string.
    return role.isEmpty() ? m_session.currentRole().value_or(QString()) : role;
}

QString AppState::roleLabel() const
{
    const QString key = role();
    // TokenClaims::roleLabel is asked only for a non-empty key.
    return key.isEmpty() ? QStringLiteral("—") : TokenClaims::roleLabel(key);
}

QString AppState::employeeName() const
{
    return m_employee.value(QStringLiteral("displayName")).toString();
}

void AppState::setSsoPageOpener(SignInController::SsoPageOpener opener)
{
    // Stored so that controllers made later by showSignIn get it too.
    m_ssoOpener = std::move(opener);
    if (m_signIn)
        m_signIn->setSsoPageOpener(m_ssoOpener);
}

void AppState::setSignOutPreparation(SignOutPreparation prepare)
{
    m_prepareSignOut = std::move(prepare);
}

void AppState::start()
{
    startRoot();
}

void AppState::openAddress(const QString &address)
{
    // Unlike showAddress, this always restarts the root, even for the same root and address.
    // setAddress splits the raw address itself.
    m_history.push(normalAddress(address));
    setAddress(address);
    setRoot(rootFor(m_path, m_query));
    startRoot();
}

void AppState::pushAddress(const QString &address)
{
    const QString normal = normalAddress(address);
    // Re-pushing the current address adds no entry and emits nothing.
    if (normal == this->address())
        return;
    m_history.push(normal);
    showAddress(normal);
}

void AppState::replaceAddress(const QString &address)
{
    const QString normal = normalAddress(address);
    m_history.replace(normal);
    showAddress(normal);
}

void AppState::goBack()
{
    // At either end nothing moves and nothing is emitted.
    if (const std::optional<QString> address = m_history.back())
        showAddress(*address);
}

void AppState::goForward()
{
    if (const std::optional<QString> address = m_history.forward())
        showAddress(*address);
}

void AppState::showAddress(const QString &address)
{
    const auto [path, query] = splitAddress(address);
    const Root root = rootFor(path, query);
    // setAddress would return early without emitting, so canGoBack and canGoForward bindings would
    // not refresh.
    if (address == this->address())
        emit addressChanged(); // the history moved even though the address did not
    setAddress(address);
    // Within the same root the running state is kept: going from "/" to "/settings" leaves the
    // console signed in.
    if (root == m_root)
        return;
    setRoot(root);
    startRoot();
}

void AppState::arriveAt(const QUrl &returnAddress)
{
    // Only the URL's path and encoded query are used, so any fragment is ignored. An empty path
    // counts as "/".
    QString address = returnAddress.path(QUrl::FullyEncoded);
    if (address.isEmpty())
        address = QStringLiteral("/");
    if (returnAddress.hasQuery())
        address += QLatin1Char('?') + returnAddress.query(QUrl::FullyEncoded);
    const auto [path, query] = splitAddress(address);
    // A return address belonging to another root is opened as a new entry. Otherwise it takes the
    // current entry's place, and its `sso` value goes to the sign-in controller.
    if (rootFor(path, query) != m_root) {
        openAddress(address);
        return;
    }
    m_history.replace(normalAddress(address));
    setAddress(address);
    handleSsoKey();
}

void AppState::ssoPageClosed()
{
    if (m_signIn)
        m_signIn->ssoPageClosed();
}

void AppState::replaceQuery(const QString &query)
{
    // Compared unnormalized. The current history entry is replaced, not pushed.
    if (query == m_query)
        return;
    m_query = query;
    m_history.replace(address());
    emit addressChanged();
}

void AppState::removeQueryKey(const QString &key)
{
    // The query is re-encoded without the key: "sso=abc&tab=2" with key "sso" gives "tab=2". A
    // missing key changes nothing.
    QUrlQuery query(m_query);
    if (!query.hasQueryItem(key))
        return;
    query.removeAllQueryItems(key);
    replaceQuery(query.query(QUrl::FullyEncoded));
}

void AppState::signOut()
{
    // Started without waiting; a failure is logged under lcShell.
    tasks::start(this, signOutAndWait(), lcShell(), "sign out");
}

void AppState::signOutEmployee()
{
    m_session.signOutEmployee();
    // Drops any employee load in flight, so it cannot set the employee after sign-out.
    ++m_generation;
    setEmployee({});
    setEmployeeError({});
    setEmployeeState(EmployeeState::SignedOut);
}

void AppState::retryEmployee()
{
    // loadEmployee clears the error when it starts, so a retry is accepted only after a failed
    // load, never while one is running.
    if (m_root != Root::Employee || m_employeeState != EmployeeState::Loading ||
        m_employeeError.isEmpty())
        return;
    ++m_generation;
    tasks::start(this, loadEmployee(), lcShell(), "load the employee");
}

void AppState::employeeSignedIn(const QVariantMap &record)
{
    // Ignored outside the employee root. The generation bump drops a pending load, whose answer
    // would otherwise overwrite this record.
    if (m_root != Root::Employee)
        return;
    ++m_generation;
    setEmployeeError({});
    setEmployee(record);
    setEmployeeState(employeeStateFor(record));
}

void AppState::replaceEmployee(const QVariantMap &record)
{
    // Accepted only while an employee is signed in. A record no longer saying mustChangePassword
    // moves MustChangePassword on to Workspace.
    if (m_root != Root::Employee || (m_employeeState != EmployeeState::MustChangePassword &&
                                     m_employeeState != EmployeeState::Workspace))
        return;
    setEmployee(record);
    setEmployeeState(employeeStateFor(record));
}

void AppState::leaveEmployeeReset()
{
    // m_path carries no query, so a new entry is pushed and the root is chosen again from the path
    // alone. The employee root stays only when the path ends with "/employee".
    openAddress(m_path);
}

void AppState::setAddress(const QString &address)
{
    const auto [path, query] = splitAddress(address);
    // Compared after splitting, so "/a?x=1" and " a?x=1#f" count as the same address.
    if (path == m_path && query == m_query)
        return;
    m_path = path;
    m_query = query;
    emit addressChanged();
}

void AppState::setRoot(Root root)
{
    if (root == m_root)
        return;
    m_root = root;
    emit rootChanged();
}

void AppState::setConsoleState(ConsoleState state)
{
    if (state == m_consoleState)
        return;
    m_consoleState = state;
    emit consoleStateChanged();
}

void AppState::setSessionExpired(bool expired)
{
    if (expired == m_sessionExpired)
        return;
    m_sessionExpired = expired;
    emit sessionExpiredChanged();
}

void AppState::replaceAdministrator(const QVariantMap &record)
{
    // Ignored unless the console is signed in.
    if (m_consoleState == ConsoleState::SignedIn)
        setAdministrator(record);
}

void AppState::setAdministrator(const QVariantMap &record)
{
    // Emits every time, even for an equal record.
    m_administrator = record;
    emit administratorChanged();
}

void AppState::setEmployeeState(EmployeeState state)
{
    if (state == m_employeeState)
        return;
    m_employeeState = state;
    emit employeeStateChanged();
}

void AppState::setEmployee(const QVariantMap &record)
{
    m_employee = record;
    emit employeeChanged();
}

void AppState::setEmployeeError(const QString &error)
{
    if (error == m_employeeError)
        return;
    m_employeeError = error;
    emit employeeErrorChanged();
}

void AppState::startRoot()
{
    // Bumped first, so every task started for the previous root loses its guard. Leaving the
    // console removes its listener and sign-in controller.
    ++m_generation;
    if (m_root != Root::Console)
        stopConsole();

    switch (m_root) {
    case Root::Console:
        // Registered once per stay on the console. The QPointer makes a call arriving after
        // destruction do nothing.
        if (!m_listening) {
            // Every failed renewal lands here, possibly several times in a row.
            const QPointer<AppState> self(this);
            m_session.client().setSessionExpiredListener([self] {
                if (self)
                    self->handleSessionExpired();
            });
            m_listening = true;
        }
        // Restoring with no sign-in controller. restoreSession then ends either signed in or on a
        // fresh sign-in screen.
        setAdministrator({});
        setConsoleState(ConsoleState::Restoring);
        dropSignIn();
        tasks::start(this, restoreSession(), lcShell(), "restore the session");
        break;
    case Root::Employee:
        setEmployee({});
        setEmployeeError({});
        // The Loading case sets its state inside loadEmployee, which also clears the error.
        switch (employeeEntryFor(m_query, m_session.client().hasEmployeeToken())) {
        case EmployeeState::Resetting:
            // Nothing else is checked: the link's owner may not be the one signed in.
            setEmployeeState(EmployeeState::Resetting);
            break;
        case EmployeeState::Loading:
            tasks::start(this, loadEmployee(), lcShell(), "load the employee");
            break;
        default:
            setEmployeeState(EmployeeState::SignedOut);
            break;
        }
        break;
    case Root::Viewer:
        // The viewer starts nothing; the console was already stopped above.
        break;
    }
}

void AppState::stopConsole()
{
    if (m_listening) {
        m_session.client().clearSessionExpiredListener();
        m_listening = false;
    }
    dropSignIn();
}

void AppState::showSignIn()
{
    auto *controller = new SignInController(m_session, this);
    controller->setSsoPageOpener(m_ssoOpener);
    if (m_sessionExpired)
        controller->showSessionExpired();
    connect(controller, &SignInController::administratorSignedIn, this,
            &AppState::onAdministratorSignedIn);
    connect(controller, &SignInController::employeeSignedIn, this,
            [this] { openAddress(employeePath); });
    connect(controller, &SignInController::ssoReturnHandled, this,
            [this] { removeQueryKey(ssoKey); });
    // Swapped without a gap, so the screen always has a controller to show.
    SignInController *previous = m_signIn;
    m_signIn = controller;
    emit signInChanged();
    // Disconnected first, so the old controller's late signals no longer reach this state.
    if (previous) {
        previous->disconnect(this);
        previous->deleteLater();
    }
    controller->start();
    // An `sso` key already in the address, for example at start, goes to the new controller.
    handleSsoKey();
}

void AppState::dropSignIn()
{
    if (!m_signIn)
        return;
    SignInController *controller = m_signIn;
    m_signIn = nullptr;
    // Disconnected before deletion. The signal is emitted after m_signIn is cleared, so QML reads
    // null.
    controller->disconnect(this);
    controller->deleteLater();
    emit signInChanged();
}

void AppState::handleSessionExpired()
{
    // Signing out ends the session anyway; it is not an expiry.
    if (m_signingOut || m_root != Root::Console)
        return;
    // showSignIn reads this flag, so a sign-in screen made afterwards shows the notice.
    setSessionExpired(true);
    m_session.clearHadSession();
    setAdministrator({});
    switch (m_consoleState) {
    case ConsoleState::SignedIn:
        // Drops a pending administrator-record load before falling back to sign-in.
        ++m_generation;
        setConsoleState(ConsoleState::SignedOut);
        showSignIn();
        break;
    case ConsoleState::SignedOut:
        if (m_signIn)
            m_signIn->showSessionExpired();
        break;
    case ConsoleState::Restoring:
        break; // the restore ends on the sign-in screen, which then shows the notice
    }
}

void AppState::onAdministratorSignedIn()
{
    // Drops a restore still in flight. Until loadAdministratorRecord answers, role() falls back to
    // the session's role.
    ++m_generation;
    setSessionExpired(false);
    setConsoleState(ConsoleState::SignedIn);
    dropSignIn();
    tasks::start(this, loadAdministratorRecord(), lcShell(), "load the administrator's record");
}

void AppState::handleSsoKey()
{
    // Acts only on the console while signed out with a controller present. An empty `sso` value
    // does nothing.
    if (m_root != Root::Console || m_consoleState != ConsoleState::SignedOut || !m_signIn)
        return;
    const QString value = queryValue(ssoKey);
    if (!value.isEmpty())
        m_signIn->handleSsoReturn(value);
}

QCoro::Task<> AppState::restoreSession()
{
    // Taken before awaiting. The answer is used only while the guard still holds after the await.
    const tasks::Guard guard(this, m_generation);
    SessionService &session = m_session;
    std::optional<QJsonObject> record;
    QString failure;
    try {
        // Only UserError is caught here; any other exception goes on to tasks::start.
        record = co_await session.restoreAdministratorSession();
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!guard)
        co_return;
    if (record) {
        setSessionExpired(false);
        setAdministrator(record->toVariantMap());
        setConsoleState(ConsoleState::SignedIn);
        co_return;
    }
    // A missing record with no failure means no stored session, so the sign-in screen shows
    // without an error.
    setConsoleState(ConsoleState::SignedOut);
    showSignIn();
    // The service could not be reached: say so rather than leave the user guessing.
    if (!failure.isEmpty() && m_signIn)
        m_signIn->showError(failure);
}

QCoro::Task<> AppState::signOutAndWait()
{
    // A second call while one sign-out runs returns at once.
    if (m_consoleState != ConsoleState::SignedIn || m_signingOut)
        co_return;
    // A QPointer rather than a generation guard, so the sign-out completes even if the root
    // restarts meanwhile.
    const QPointer<AppState> self(this);
    m_signingOut = true;
    emit signingOutChanged();
    if (m_prepareSignOut) {
        QCoro::Task<> preparing = m_prepareSignOut();
        co_await std::move(preparing);
        if (!self)
            co_return;
    }
    SessionService &session = m_session;
    co_await session.signOutAdministrator();
    if (!self)
        co_return;
    m_signingOut = false;
    emit signingOutChanged();
    // When the window left the console during sign-out, no sign-in screen is shown.
    if (m_root != Root::Console)
        co_return;
    ++m_generation;
    setSessionExpired(false);
    setAdministrator({});
    setConsoleState(ConsoleState::SignedOut);
    showSignIn();
}

QCoro::Task<> AppState::loadEmployee()
{
    // Loading and an empty error are set right away; retryEmployee relies on this to ignore calls
    // while a load runs.
    const tasks::Guard guard(this, m_generation);
    setEmployeeError({});
    setEmployeeState(EmployeeState::Loading);
    SessionService &session = m_session;
    std::optional<QJsonObject> record;
    bool refused = false;
    QString failure;
    try {
        record = co_await session.loadEmployeeRecord();
    } catch (const ApiError &error) {
        // Only 401 and 403 count as the service refusing the token.
        refused = error.status() == 401 || error.status() == 403;
        failure = error.message();
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!guard)
        co_return;
    if (refused) {
        // A token the service no longer accepts ends the employee session without a message.
        session.signOutEmployee();
        setEmployee({});
        setEmployeeState(EmployeeState::SignedOut);
        co_return;
    }
    if (!record) {
        // Anything else (no answer, a failing service) is no verdict on the token: keep it
        // and say why, so the employee can try again.
        setEmployeeError(failure);
        co_return;
    }
    setEmployee(record->toVariantMap());
    // Reads m_employee, which was just set from this record.
    setEmployeeState(employeeStateFor(m_employee));
}

QCoro::Task<> AppState::loadAdministratorRecord()
{
    const tasks::Guard guard(this, m_generation);
    SessionService &session = m_session;
    try {
        const QJsonObject record = co_await session.loadAdministratorRecord();
        // If the record cannot be had, it is left out without a message.
        if (guard)
            setAdministrator(record.toVariantMap());
    } catch (const UserError &) {
        // The frame shows the role from the token until the record can be had.
    }
}
