#pragma once

#include "shell/address_history.h"
#include "shell/sign_in_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

class SessionService;

// The main window's state: its address (path and query), which root it shows (console,
// employee workspace or viewer), and the two kinds of session that decide what each root
// shows. The root is chosen when an address is loaded: at start, and when the window is sent
// to another address (an employee's sign-in sends it to /employee).
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString path READ path NOTIFY addressChanged)
    Q_PROPERTY(QString query READ query NOTIFY addressChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY addressChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY addressChanged)
    Q_PROPERTY(Root root READ root NOTIFY rootChanged)
    Q_PROPERTY(ConsoleState consoleState READ consoleState NOTIFY consoleStateChanged)
    Q_PROPERTY(bool sessionExpired READ sessionExpired NOTIFY sessionExpiredChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    Q_PROPERTY(SignInController *signIn READ signIn NOTIFY signInChanged)
    Q_PROPERTY(QVariantMap administrator READ administrator NOTIFY administratorChanged)
    Q_PROPERTY(QString administratorName READ administratorName NOTIFY administratorChanged)
    // The signed-in role's key (SuperAdministrator, Administrator, ReadOnlyMonitor): the
    // administrator's record, else the access token's; empty when neither says.
    Q_PROPERTY(QString role READ role NOTIFY administratorChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY administratorChanged)
    Q_PROPERTY(EmployeeState employeeState READ employeeState NOTIFY employeeStateChanged)
    // Why the employee's own record could not be read (the service could not be reached, …);
    // empty otherwise. The token is kept and retryEmployee() asks again.
    Q_PROPERTY(QString employeeError READ employeeError NOTIFY employeeErrorChanged)
    Q_PROPERTY(QVariantMap employee READ employee NOTIFY employeeChanged)
    Q_PROPERTY(QString employeeName READ employeeName NOTIFY employeeChanged)

public:
    enum class Root { Console, Employee, Viewer };
    Q_ENUM(Root)
    enum class ConsoleState { Restoring, SignedOut, SignedIn };
    Q_ENUM(ConsoleState)
    // What the employee root shows: the password-reset screen (the address has `reset`), the
    // own record being read, the sign-in screen, the first-login password, the workspace.
    enum class EmployeeState { Resetting, Loading, SignedOut, MustChangePassword, Workspace };
    Q_ENUM(EmployeeState)

    AppState(SessionService &session, QString startAddress, QObject *parent = nullptr);
    ~AppState() override;

    // The process's state, set by whoever builds the window (the host, a test); the QML
    // singleton hands out this one.
    static void setInstance(AppState *state);
    static AppState *instance();
    static AppState *create(QQmlEngine *, QJSEngine *);

    // The start address that the arguments ask for ("--open PATH" or "--open=PATH"), else "/".
    static QString startAddressFrom(const QStringList &arguments);
    // The root an address opens: the viewer when `view` is "stream"; the employee workspace
    // when the path, without trailing slashes, ends with "/employee" or `view` is "employee";
    // otherwise the console.
    static Root rootFor(const QString &path, const QString &query);
    // Where the employee root starts: a `reset` key in the query wins over everything; else a
    // held employee token is checked by reading the own record; else the sign-in screen.
    static EmployeeState employeeEntryFor(const QString &query, bool tokenHeld);
    // Where an employee's own record leads: the first-login screen while it says
    // `mustChangePassword`, else the workspace.
    static EmployeeState employeeStateFor(const QVariantMap &record);

    // The session service this state signs in and out with.
    SessionService &session() const { return m_session; }

    QString path() const { return m_path; }
    QString query() const { return m_query; }
    // The value of a query key, empty when absent.
    Q_INVOKABLE QString queryValue(const QString &key) const;
    QString address() const;
    bool canGoBack() const { return m_history.canGoBack(); }
    bool canGoForward() const { return m_history.canGoForward(); }
    const AddressHistory &history() const { return m_history; }

    Root root() const { return m_root; }
    ConsoleState consoleState() const { return m_consoleState; }
    bool sessionExpired() const { return m_sessionExpired; }
    bool signingOut() const { return m_signingOut; }
    SignInController *signIn() const { return m_signIn; }
    QVariantMap administrator() const { return m_administrator; }
    QString administratorName() const;
    QString role() const;
    QString roleLabel() const;
    EmployeeState employeeState() const { return m_employeeState; }
    QString employeeError() const { return m_employeeError; }
    QVariantMap employee() const { return m_employee; }
    QString employeeName() const;

    // Where the sign-in screen sends single sign-on; without one it cannot start.
    void setSsoPageOpener(SignInController::SsoPageOpener opener);

    // Work that must finish before the administrator's session ends (the live views stop
    // their sessions while the access token is still held). Awaited at sign-out, before the
    // logout request.
    using SignOutPreparation = std::function<QCoro::Task<>()>;
    void setSignOutPreparation(SignOutPreparation prepare);

    // Shows the start address's root and runs its start (session restore and so on).
    void start();

    // Loads an address in this window as a new history entry: its root is chosen anew and
    // started.
    Q_INVOKABLE void openAddress(const QString &address);
    // Moves to an address as a new history entry, or in place of the current one. The root
    // starts anew only when the address belongs to another root.
    Q_INVOKABLE void pushAddress(const QString &address);
    Q_INVOKABLE void replaceAddress(const QString &address);
    // Back and Forward through the window's history (Alt+Left/Right, the mouse's buttons).
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    // The identity provider sent the window back to the console's address (with `sso`).
    void arriveAt(const QUrl &returnAddress);
    // The identity provider's window closed before sending the window back.
    void ssoPageClosed();

    // Replaces the query of the current address, keeping the path (no new page load).
    void replaceQuery(const QString &query);
    void removeQueryKey(const QString &key);

    Q_INVOKABLE void signOut();
    Q_INVOKABLE void signOutEmployee();
    // Reads the employee's own record again after it failed.
    Q_INVOKABLE void retryEmployee();
    // An employee signed in on the employee root: their record decides what shows.
    Q_INVOKABLE void employeeSignedIn(const QVariantMap &record);
    // The service answered an updated own record of the employee (a changed password, …): it
    // replaces the held one. Ignored while no employee is signed in.
    Q_INVOKABLE void replaceEmployee(const QVariantMap &record);
    // Leaves the password-reset screen: the same path without any query.
    Q_INVOKABLE void leaveEmployeeReset();

    // The service answered an updated own record (a new profile picture, …): it replaces the
    // one the frame shows. Ignored while nobody is signed in.
    Q_INVOKABLE void replaceAdministrator(const QVariantMap &record);

    [[nodiscard]] QCoro::Task<> restoreSession();
    [[nodiscard]] QCoro::Task<> signOutAndWait();
    [[nodiscard]] QCoro::Task<> loadEmployee();

signals:
    void addressChanged();
    void rootChanged();
    void consoleStateChanged();
    void sessionExpiredChanged();
    void signingOutChanged();
    void signInChanged();
    void administratorChanged();
    void employeeStateChanged();
    void employeeChanged();
    void employeeErrorChanged();

private:
    void setAddress(const QString &address);
    // Shows an address already entered in the history, switching roots when it needs to.
    void showAddress(const QString &address);
    void setRoot(Root root);
    void setConsoleState(ConsoleState state);
    void setSessionExpired(bool expired);
    void setAdministrator(const QVariantMap &record);
    void setEmployeeState(EmployeeState state);
    void setEmployee(const QVariantMap &record);
    void setEmployeeError(const QString &error);
    void startRoot();
    void stopConsole();
    void showSignIn();
    void dropSignIn();
    void handleSessionExpired();
    void onAdministratorSignedIn();
    void handleSsoKey();
    [[nodiscard]] QCoro::Task<> loadAdministratorRecord();

    SessionService &m_session;
    QString m_path;
    QString m_query;
    AddressHistory m_history;
    Root m_root = Root::Console;
    ConsoleState m_consoleState = ConsoleState::Restoring;
    bool m_sessionExpired = false;
    bool m_signingOut = false;
    QPointer<SignInController> m_signIn;
    QVariantMap m_administrator;
    EmployeeState m_employeeState = EmployeeState::Loading;
    QVariantMap m_employee;
    QString m_employeeError;
    SignInController::SsoPageOpener m_ssoOpener;
    SignOutPreparation m_prepareSignOut;
    // Bumped whenever a root starts or a session ends, so late answers are dropped.
    quint64 m_generation = 0;
    bool m_listening = false;
};
