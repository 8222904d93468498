/*
 * Tests ConsoleShell, which works with AppState and SessionService to restore an administrator
 * session and then build the console state. That state covers the pages a role may see, refined by
 * tab-access levels and the DNS module flag, guarded addresses, back/forward history, search text,
 * feeds tied to the sign-in, posture counts and the theme. The Console fixture scripts every
 * endpoint on a FakeHttpServer, marks a prior session and opens a window at an address; settled()
 * waits for the tab, DNS and posture answers. The Frame fixture then loads the AppRoot QML view
 * over that shell and drives it with clicks and keys at several window sizes.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "quick_support.h"
#include "shell/app_state.h"
#include "shell/capability_set.h"
#include "shell/console_shell.h"
#include "shell/design/theme.h"
#include "task_wait.h"
#include "test_tokens.h"
#include "view_harness.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The QML modules are linked statically, so their plugins must be imported for the engine to
// resolve the Core, Shell and Design imports.
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

using testsupport::find;
using testsupport::findAll;

namespace {

// Builds the compact JSON body of the administrator record; only the role varies between tests,
// and it decides which pages the shell allows.
QByteArray record(const QString &name, const QString &role)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("admin-1")},
                                     {QStringLiteral("displayName"), name},
                                     {QStringLiteral("email"), QStringLiteral("x@example.com")},
                                     {QStringLiteral("role"), role}})
        .toJson(QJsonDocument::Compact);
}

// settled() waits on the tab, DNS and posture endpoints; capabilities are only checked through
// CapabilitySet.
const QByteArray tabPath = "/api/tab-permissions/me";
const QByteArray dnsPath = "/api/veltradns/status";
const QByteArray posturePath = "/api/security/posture";
const QByteArray capabilitiesPath = "/api/administrators/me/capabilities";

// A console window whose administrator session is restored from a service the test scripts.
struct Console
{
    // Members are destroyed in reverse order, so the shell, app state and session go before the
    // store, client and server they were built on.
    FakeHttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<SessionService> session;
    std::unique_ptr<AppState> app;
    std::unique_ptr<ConsoleShell> shell;
    // Count calls of the start and stop callbacks that open() registers with addFeed.
    int feedStarts = 0;
    int feedStops = 0;

    // tabAccess is the body of the tab-permission endpoint, an array of tab/level objects, and
    // veltraDns picks the enabled flag of the DNS status. Every response is set before any window
    // is opened.
    explicit Console(const QString &role, const QByteArray &tabAccess = "[]", bool veltraDns = true)
    {
        if (!server.listen())
            qFatal("no port");
        client = std::make_unique<ApiClient>(server.baseAddress());
        store = std::make_unique<LocalStore>(dir.filePath(QStringLiteral("localstore.ini")));
        session = std::make_unique<SessionService>(*client, *store);
        server.setResponse("/api/administrators/me",
                           CannedResponse::json(200, record(QStringLiteral("Pat Doe"), role)));
        server.setResponse(tabPath, CannedResponse::json(200, tabAccess));
        server.setResponse(dnsPath, CannedResponse::json(200, veltraDns ? R"({"enabled":true})"
                                                                        : R"({"enabled":false})"));
        server.setResponse(posturePath,
                           CannedResponse::json(200, R"({"enforcedCount":7,"totalCount":9})"));
        server.setResponse(capabilitiesPath,
                           CannedResponse::json(200, R"({"capabilities":["DeleteRecordings"]})"));
        // Sign-out calls the logout endpoint, which answers 204 with an empty body.
        server.setResponse("/api/auth/logout", CannedResponse::json(204, {}));
        signInAs(role);
    }

    void signInAs(const QString &role)
    {
        // A token for the role plus markHadSession() is what lets open() and openAddress() reach
        // the signed-in state.
        client->setAccessToken(testsupport::tokenFor(role));
        session->markHadSession();
    }

    // The window at `address`; the session is restored.
    bool open(const QString &address)
    {
        // The old shell is dropped before its AppState is replaced, because the shell was built on
        // a reference to it.
        shell.reset();
        app = std::make_unique<AppState>(*session, address);
        shell = std::make_unique<ConsoleShell>(*app, *session, nullptr);
        shell->addFeed([this] { ++feedStarts; }, [this] { ++feedStops; });
        app->start();
        // qWaitFor runs the event loop until the condition holds or its timeout ends, and returns
        // false if sign-in never happens.
        return QTest::qWaitFor([this] { return shell->signedIn(); });
    }

    // Waits until the shell's own calls of this sign-in have been answered.
    bool settled(int signIns = 1)
    {
        // signIns lets a test wait for the nth round of answers. The trailing 20 ms wait lets the
        // shell handle the last reply, and the comma expression keeps the result true.
        return QTest::qWaitFor([&] {
                   return server.answeredCount(tabPath) >= signIns &&
                          server.answeredCount(dnsPath) >= signIns &&
                          server.answeredCount(posturePath) >= signIns;
               }) &&
               (QTest::qWait(20), true);
    }
};

// Reads the id key of each sidebarPages entry, in the order the shell lists them.
QStringList sidebarIds(const ConsoleShell &shell)
{
    QStringList ids;
    for (const QVariant &entry : shell.sidebarPages())
        ids.append(entry.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

} // namespace

class TestConsoleShell : public QObject
{
    Q_OBJECT

private slots:
    void guardReplacesTheEntry_data();
    void guardReplacesTheEntry();
    void sidebar_data();
    void sidebar();
    void historyMovesWithoutPushing();
    void veltraDnsPageShowsOnceEnabled();
    void searchIsClearedOnPageChange();
    void feedsLiveAsLongAsTheSignIn();
    void lateAnswersAreDropped();
    void nextAdministratorFetchesCapabilitiesAnew();
    void failedCallsLeaveSafeDefaults();
    void themeToggleStoresTheOther();

    void frameShowsEachRolesPages_data();
    void frameShowsEachRolesPages();
    void narrowWindowUsesTheDrawer();
    void smallestWindowKeepsTheTopBarsTools();
    void twoFactorPartOpensFromTheAccountDialog();
};

void TestConsoleShell::guardReplacesTheEntry_data()
{
    // start is the address opened; address is the one the guard must leave after replacing the
    // entry.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("tabAccess");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("address");

    // The monitor role has no dashboard page, so / is replaced by /employees. Pages a role or tab
    // level forbids fall back to /.
    QTest::newRow("monitor opening the dashboard") << "ReadOnlyMonitor" << QByteArray("[]") << "/"
                                                   << "/employees";
    QTest::newRow("administrator opening settings")
        << "Administrator" << QByteArray("[]") << "/settings"
        << "/";
    // A tab at level None hides its page even from an Administrator, while ReadOnly keeps it.
    QTest::newRow("recordings hidden by tab access")
        << "Administrator" << QByteArray(R"([{"tab":"Recordings","level":"None"}])")
        << "/recordings"
        << "/";
    QTest::newRow("read-only access keeps the page")
        << "Administrator" << QByteArray(R"([{"tab":"Recordings","level":"ReadOnly"}])")
        << "/recordings"
        << "/recordings";
    QTest::newRow("super administrator anywhere")
        << "SuperAdministrator" << QByteArray("[]") << "/admins"
        << "/admins";
    // The address stays unchanged; the page expected is whatever Navigation::pageForPath returns
    // for it.
    QTest::newRow("unknown path is the dashboard")
        << "SuperAdministrator" << QByteArray("[]") << "/no-such-page"
        << "/no-such-page";
}

void TestConsoleShell::guardReplacesTheEntry()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, tabAccess);
    QFETCH(QString, start);
    QFETCH(QString, address);

    Console console(role, tabAccess);
    QVERIFY(console.open(start));
    QVERIFY(console.settled());
    QCOMPARE(console.app->address(), address);
    QCOMPARE(console.shell->currentPage(), Navigation::pageForPath(address));
    // The guard replaces the starting entry rather than pushing a new one, so history holds one
    // entry and back is unavailable.
    QCOMPARE(console.app->history().size(), 1);
    QVERIFY(!console.app->canGoBack());
}

void TestConsoleShell::sidebar_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("tabAccess");
    QTest::addColumn<bool>("veltraDns");
    QTest::addColumn<QStringList>("pages");

    // The full list in sidebar order; the disabled-module row drops only veltradns.
    const QStringList all{"dashboard",  "live",        "vms",       "employees", "messages",
                          "recordings", "screenshots", "security",  "logs",      "analytics",
                          "admins",     "policies",    "veltradns", "settings"};
    QStringList withoutDns = all;
    withoutDns.removeOne("veltradns");
    QTest::newRow("super administrator") << "SuperAdministrator" << QByteArray("[]") << true << all;
    QTest::newRow("module disabled")
        << "SuperAdministrator" << QByteArray("[]") << false << withoutDns;
    // Recordings at None removes recordings, and the Administrator role also lacks vms, messages,
    // security, admins and settings. Analytics at ReadOnly stays.
    QTest::newRow("administrator without recordings")
        << "Administrator"
        << QByteArray(
               R"([{"tab":"Recordings","level":"None"},{"tab":"Analytics","level":"ReadOnly"}])")
        << true << QStringList{"dashboard", "live",      "employees", "screenshots",
                               "logs",      "analytics", "policies",  "veltradns"};
    // The monitor role allows employees, recordings, screenshots, logs and analytics; Analytics at
    // None removes the last.
    QTest::newRow("monitor") << "ReadOnlyMonitor"
                             << QByteArray(R"([{"tab":"Analytics","level":"None"}])") << true
                             << QStringList{"employees", "recordings", "screenshots", "logs"};
}

void TestConsoleShell::sidebar()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, tabAccess);
    QFETCH(bool, veltraDns);
    QFETCH(QStringList, pages);

    Console console(role, tabAccess, veltraDns);
    QVERIFY(console.open(QStringLiteral("/employees")));
    QVERIFY(console.settled());
    QCOMPARE(sidebarIds(*console.shell), pages);
}

void TestConsoleShell::historyMovesWithoutPushing()
{
    Console console(QStringLiteral("SuperAdministrator"));
    QVERIFY(console.open(QStringLiteral("/")));
    QVERIFY(console.settled());
    ConsoleShell &shell = *console.shell;
    AppState &app = *console.app;

    shell.choosePage(QStringLiteral("vms"));
    shell.choosePage(QStringLiteral("logs"));
    shell.choosePage(QStringLiteral("logs")); // the same page adds nothing
    // History is dashboard, vms, logs: the repeated choice added no entry.
    QCOMPARE(app.history().size(), 3);
    QCOMPARE(shell.currentPage(), QStringLiteral("logs"));

    // Each move through history bumps pageSerial by one, while the history size stays 3.
    const int serial = shell.pageSerial();
    shell.goBack();
    QCOMPARE(shell.currentPage(), QStringLiteral("vms"));
    QCOMPARE(app.address(), QStringLiteral("/vms"));
    QCOMPARE(app.history().size(), 3);
    QCOMPARE(shell.pageSerial(), serial + 1);
    shell.goBack();
    QCOMPARE(shell.currentPage(), QStringLiteral("dashboard"));
    QVERIFY(!app.canGoBack());
    shell.goBack(); // at the start: nothing happens
    QCOMPARE(app.address(), QStringLiteral("/"));

    shell.goForward();
    QCOMPARE(shell.currentPage(), QStringLiteral("vms"));
    // Choosing a page drops the entries ahead.
    shell.choosePage(QStringLiteral("security"));
    // Forward from dashboard lands on vms; choosing security replaces logs, so the size is still 3
    // and forward is unavailable.
    QCOMPARE(app.history().size(), 3);
    QVERIFY(!app.canGoForward());
}

void TestConsoleShell::veltraDnsPageShowsOnceEnabled()
{
    for (const bool enabled : {true, false}) {
        Console console(QStringLiteral("SuperAdministrator"), "[]", enabled);
        // The DNS status answer is held, so the page is current before the flag is known. The
        // shell keeps it selected but gives it no source until the answer says enabled.
        console.server.setResponse(
            dnsPath,
            CannedResponse::json(200, enabled ? R"({"enabled":true})" : R"({"enabled":false})",
                                 /*hold*/ true));
        const QUrl view(QStringLiteral("qrc:/test/VeltraDnsPage.qml"));
        QVERIFY(console.open(QStringLiteral("/veltradns")));
        console.shell->setPageSource(QStringLiteral("veltradns"), view);
        QCOMPARE(console.shell->currentPage(), QStringLiteral("veltradns"));
        QCOMPARE(console.shell->pageSource(), QUrl()); // not yet known to be enabled
        QTRY_COMPARE(console.server.heldCount(dnsPath), 1);
        console.server.release(dnsPath);
        QTRY_COMPARE(console.server.answeredCount(dnsPath), 1);
        // Once the answer is released, the flag follows it. With false the page stays current, but
        // its source stays empty.
        QTRY_COMPARE(console.shell->veltraDnsEnabled(), enabled);
        QCOMPARE(console.shell->pageSource(), enabled ? view : QUrl());
        QCOMPARE(console.shell->currentPage(), QStringLiteral("veltradns"));
    }
}

void TestConsoleShell::searchIsClearedOnPageChange()
{
    Console console(QStringLiteral("SuperAdministrator"));
    QVERIFY(console.open(QStringLiteral("/vms")));
    QVERIFY(console.settled());
    ConsoleShell &shell = *console.shell;
    // Search is enabled on vms but not on live. Each page change, by choice or by history, clears
    // the text.
    QVERIFY(shell.searchEnabled());

    shell.setSearchText(QStringLiteral("alice"));
    shell.choosePage(QStringLiteral("live"));
    QCOMPARE(shell.searchText(), QString());
    QVERIFY(!shell.searchEnabled());

    shell.setSearchText(QStringLiteral("bob"));
    shell.goBack();
    QCOMPARE(shell.currentPage(), QStringLiteral("vms"));
    QCOMPARE(shell.searchText(), QString());
}

void TestConsoleShell::feedsLiveAsLongAsTheSignIn()
{
    Console console(QStringLiteral("SuperAdministrator"));
    QVERIFY(console.open(QStringLiteral("/")));
    QVERIFY(console.settled());
    // One start for the first sign-in, and no stop until sign-out.
    QCOMPARE(console.feedStarts, 1);
    QCOMPARE(console.feedStops, 0);
    QVERIFY(console.shell->postureKnown());
    QCOMPARE(console.shell->enforcedCount(), 7);

    // Sign-out stops the feed and clears the posture, DNS flag and tab access fetched for the
    // sign-in.
    testsupport::waitFor(console.app->signOutAndWait());
    QVERIFY(!console.shell->signedIn());
    QCOMPARE(console.feedStops, 1);
    QVERIFY(!console.shell->postureKnown());
    QVERIFY(!console.shell->veltraDnsEnabled());
    QVERIFY(!console.shell->tabAccess());

    // A feed added while signed in starts at once.
    console.signInAs(QStringLiteral("Administrator"));
    console.app->openAddress(QStringLiteral("/"));
    QTRY_VERIFY(console.shell->signedIn());
    QCOMPARE(console.feedStarts, 2);
    int lateStarts = 0;
    // A feed added while signed in has its start called before addFeed returns; an empty stop
    // callback is passed here.
    console.shell->addFeed([&] { ++lateStarts; }, {});
    QCOMPARE(lateStarts, 1);
}

void TestConsoleShell::lateAnswersAreDropped()
{
    Console console(QStringLiteral("SuperAdministrator"));
    // Tab access and posture answers are held, so they arrive only after sign-out.
    console.server.setResponse(
        tabPath, CannedResponse::json(200, R"([{"tab":"Settings","level":"None"}])", true));
    console.server.setResponse(
        posturePath, CannedResponse::json(200, R"({"enforcedCount":1,"totalCount":2})", true));
    QVERIFY(console.open(QStringLiteral("/")));
    QTRY_COMPARE(console.server.heldCount(tabPath), 1);
    QTRY_COMPARE(console.server.heldCount(posturePath), 1);

    testsupport::waitFor(console.app->signOutAndWait());
    console.server.release(tabPath);
    console.server.release(posturePath);
    // Waiting for the posture answer and then 50 ms more gives both late replies time to be
    // processed; neither may set state.
    QTRY_COMPARE(console.server.answeredCount(posturePath), 1);
    QTest::qWait(50);
    QVERIFY(!console.shell->tabAccess());
    QVERIFY(!console.shell->postureKnown());
}

void TestConsoleShell::nextAdministratorFetchesCapabilitiesAnew()
{
    Console console(QStringLiteral("SuperAdministrator"));
    QVERIFY(console.open(QStringLiteral("/")));
    // The shell keeps the same CapabilitySet across sign-ins. Sign-out unloads it, so the next
    // administrator's request fetches again, for two calls in all.
    CapabilitySet *capabilities = console.shell->capabilities();
    QCOMPARE(testsupport::waitFor(capabilities->request()),
             QSet<QString>{QStringLiteral("DeleteRecordings")});
    QVERIFY(capabilities->has(QStringLiteral("DeleteRecordings")));

    testsupport::waitFor(console.app->signOutAndWait());
    QVERIFY(!capabilities->isLoaded());

    console.server.setResponse(capabilitiesPath,
                               CannedResponse::json(200, R"({"capabilities":["VeltraDnsView"]})"));
    console.signInAs(QStringLiteral("Administrator"));
    console.app->openAddress(QStringLiteral("/"));
    QTRY_VERIFY(console.shell->signedIn());
    QCOMPARE(testsupport::waitFor(capabilities->request()),
             QSet<QString>{QStringLiteral("VeltraDnsView")});
    QCOMPARE(console.server.requestCount(capabilitiesPath), 2);
}

void TestConsoleShell::failedCallsLeaveSafeDefaults()
{
    Console console(QStringLiteral("Administrator"));
    // Tab access 500, DNS 500 and posture 403 must each leave the shell at its defaults, and
    // sign-in still succeeds.
    console.server.setResponse(tabPath, CannedResponse::json(500, R"({"message":"boom"})"));
    console.server.setResponse(dnsPath, CannedResponse::json(500, {}));
    console.server.setResponse(posturePath, CannedResponse::json(403, {}));
    QVERIFY(console.open(QStringLiteral("/")));
    QVERIFY(console.settled());
    // Pages by role alone; VeltraDNS hidden; no posture pill.
    QVERIFY(!console.shell->tabAccess());
    QVERIFY(!console.shell->veltraDnsEnabled());
    QVERIFY(!console.shell->postureKnown());
    // These are the Administrator role's pages alone; veltradns is absent because the DNS flag
    // stayed false.
    QCOMPARE(sidebarIds(*console.shell),
             (QStringList{"dashboard", "live", "employees", "recordings", "screenshots", "logs",
                          "analytics", "policies"}));
}

void TestConsoleShell::themeToggleStoresTheOther()
{
    Console console(QStringLiteral("SuperAdministrator"));
    QVERIFY(console.open(QStringLiteral("/")));
    // Theme is a single shared instance, so the test sets it to light first. Toggling switches to
    // dark, stores dark under vp-theme, and the tooltip then names the other mode.
    Theme::instance()->setDark(false);
    QCOMPARE(console.shell->themeTooltip(), QStringLiteral("Switch to dark mode"));
    console.shell->toggleTheme();
    QVERIFY(Theme::instance()->isDark());
    QCOMPARE(console.store->value(QStringLiteral("vp-theme")), QStringLiteral("dark"));
    QCOMPARE(console.shell->themeTooltip(), QStringLiteral("Switch to light mode"));
    console.shell->toggleTheme();
    QVERIFY(!Theme::instance()->isDark());
}

namespace {

// The frame in a window of the given size, for the role.
struct Frame
{
    // The console is built in the initializer list and opened at /employees before the view loads,
    // so the QML starts over a signed-in shell.
    Console console;
    std::unique_ptr<ViewHarness> view;

    Frame(const QString &role, const QByteArray &tabAccess, QSize size)
        : console(role, tabAccess)
    {
        if (!console.open(QStringLiteral("/employees")) || !console.settled())
            qFatal("no sign-in");
        // AppRoot reaches the state and shell through these instances. They are set before loading
        // and cleared in ~Frame only after the view is destroyed.
        AppState::setInstance(console.app.get());
        ConsoleShell::setInstance(console.shell.get());
        view = std::make_unique<ViewHarness>();
        if (!view->load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Shell/AppRoot")), {},
                        size))
            qFatal("no view: %s", qPrintable(view->errors()));
        // The window must be active so the key clicks sent to it later reach it.
        view->window()->requestActivate();
        if (!QTest::qWaitForWindowExposed(view->window()) ||
            !QTest::qWaitForWindowActive(view->window()))
            qFatal("no window");
    }
    ~Frame()
    {
        view.reset();
        AppState::setInstance(nullptr);
        ConsoleShell::setInstance(nullptr);
    }

    // Finds an item by objectName under the view's root.
    QQuickItem *item(const char *name) const { return find(view->root(), name); }
    // The page ids shown by visible sidebar entries under `container`.
    QStringList navIds(const char *container) const
    {
        QStringList ids;
        QQuickItem *root = item(container);
        if (!root)
            return ids;
        // Entries are children named nav_ followed by the page id, and mid(4) strips that prefix.
        // Hidden entries are skipped, and every sidebarPages list under the container is read.
        for (QQuickItem *entry : findAll(root, "sidebarPages"))
            for (QQuickItem *child : entry->childItems())
                if (child->objectName().startsWith(QLatin1String("nav_")) && child->isVisible())
                    ids.append(child->objectName().mid(4));
        return ids;
    }
};

} // namespace

void TestConsoleShell::frameShowsEachRolesPages_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("tabAccess");
    QTest::addColumn<QStringList>("pages");

    QTest::newRow("super administrator")
        << "SuperAdministrator" << QByteArray("[]")
        << QStringList{"dashboard",  "live",        "vms",       "employees", "messages",
                       "recordings", "screenshots", "security",  "logs",      "analytics",
                       "admins",     "policies",    "veltradns", "settings"};
    QTest::newRow("administrator")
        << "Administrator" << QByteArray(R"([{"tab":"Recordings","level":"None"}])")
        << QStringList{"dashboard", "live",      "employees", "screenshots",
                       "logs",      "analytics", "policies",  "veltradns"};
    // With empty tab access the monitor keeps analytics here.
    QTest::newRow("monitor") << "ReadOnlyMonitor" << QByteArray("[]")
                             << QStringList{"employees", "recordings", "screenshots", "logs",
                                            "analytics"};
}

void TestConsoleShell::frameShowsEachRolesPages()
{
    // Any warning that mentions the modules' qrc paths fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam")));
    QFETCH(QString, role);
    QFETCH(QByteArray, tabAccess);
    QFETCH(QStringList, pages);

    // At 1440 by 900 the full sidebar shows and the drawer stays hidden.
    Frame frame(role, tabAccess, {1440, 900});
    QTRY_VERIFY(frame.item("consoleRoot"));
    QTRY_COMPARE(frame.navIds("sidebar"), pages);
    QVERIFY(!frame.item("drawer")->isVisible());
    QCOMPARE(frame.item("pageTitle")->property("text").toString(), QStringLiteral("Employees"));
    QCOMPARE(frame.item("postureText")->property("text").toString(),
             QStringLiteral("7/9 controls enforced"));
    // One snapshot per data row, named by its tag.
    frame.view->snapshot(QStringLiteral("frame-") + QTest::currentDataTag());

    // The account menu sits at the sidebar's foot and opens above it.
    testsupport::click(frame.view->window(), frame.item("sidebarAccount"));
    QTRY_VERIFY(testsupport::findShown(frame.view->window()->contentItem(), "accountMenuSignOut"));
    frame.view->snapshot(QStringLiteral("frame-menu-") + QTest::currentDataTag());
    QTest::keyClick(frame.view->window(), Qt::Key_Escape);
    QTRY_VERIFY(!testsupport::findShown(frame.view->window()->contentItem(), "accountMenuSignOut"));

    // The top bar's avatar opens the same menu, under it.
    testsupport::click(frame.view->window(), frame.item("topBarAccount"));
    QQuickItem *signOut = nullptr;
    QTRY_VERIFY((signOut = testsupport::findShown(frame.view->window()->contentItem(),
                                                  "accountMenuSignOut")));
    const QQuickItem *topBar = frame.item("topBar");
    // The menu opened from the top bar must start below the bar's bottom edge and end within the
    // window's width.
    QVERIFY(signOut->mapToScene({0, 0}).y() > topBar->mapToScene({0, topBar->height()}).y());
    QVERIFY(signOut->mapToScene({signOut->width(), 0}).x() <= frame.view->window()->width());
    frame.view->snapshot(QStringLiteral("frame-topbar-menu-") + QTest::currentDataTag());
    QTest::keyClick(frame.view->window(), Qt::Key_Escape);
    QTRY_VERIFY(!testsupport::findShown(frame.view->window()->contentItem(), "accountMenuSignOut"));

    // Choosing a page in the sidebar shows it; collapsing keeps every entry.
    QQuickItem *logs = nullptr;
    // The last nav_logs found is clicked if more than one list under the sidebar holds it.
    for (QQuickItem *entry : findAll(frame.item("sidebar"), "nav_logs"))
        logs = entry;
    testsupport::click(frame.view->window(), logs);
    QTRY_COMPARE(frame.console.shell->currentPage(), QStringLiteral("logs"));
    QCOMPARE(frame.item("pageTitle")->property("text").toString(), QStringLiteral("Activity Logs"));
    // Alt+Left and the mouse's back button go back, Alt+Right forward.
    QTest::keyClick(frame.view->window(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(frame.console.shell->currentPage(), QStringLiteral("employees"));
    QTest::keyClick(frame.view->window(), Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE(frame.console.shell->currentPage(), QStringLiteral("logs"));
    // A back-button click over the content goes back like Alt+Left.
    QTest::mouseClick(frame.view->window(), Qt::BackButton, {}, QPoint(700, 500));
    QTRY_COMPARE(frame.console.shell->currentPage(), QStringLiteral("employees"));
    // Forward restores logs before the sidebar is collapsed.
    frame.console.shell->goForward();
    testsupport::click(frame.view->window(), frame.item("collapseToggle"));
    QVERIFY(frame.console.shell->sidebarCollapsed());
    // The collapsed sidebar is 68 px wide, and every entry is still visible.
    QTRY_COMPARE(frame.item("sidebar")->width(), 68.0);
    QCOMPARE(frame.navIds("sidebar"), pages);
    frame.view->snapshot(QStringLiteral("frame-collapsed-") + QTest::currentDataTag());
    frame.console.shell->setSidebarCollapsed(false);
}

void TestConsoleShell::narrowWindowUsesTheDrawer()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam")));
    Frame frame(QStringLiteral("SuperAdministrator"), "[]", {820, 700});
    QTRY_VERIFY(frame.item("consoleRoot"));
    ConsoleShell &shell = *frame.console.shell;
    // At 820 px wide the shell reports narrow, and both the sidebar and the drawer start hidden.
    QVERIFY(shell.narrow());
    QVERIFY(!frame.item("sidebar")->isVisible());
    QVERIFY(!frame.item("drawer")->isVisible());

    testsupport::click(frame.view->window(), frame.item("drawerButton"));
    QVERIFY(shell.drawerOpen());
    QTRY_VERIFY(frame.item("drawer")->isVisible());
    frame.view->snapshot(QStringLiteral("frame-drawer"));
    // Escape closes the drawer and clears drawerOpen at once.
    QTest::keyClick(frame.view->window(), Qt::Key_Escape);
    QVERIFY(!shell.drawerOpen());

    // Choosing a page closes the drawer.
    shell.setDrawerOpen(true);
    QQuickItem *vms = nullptr;
    for (QQuickItem *entry : findAll(frame.item("drawer"), "nav_vms"))
        vms = entry;
    // The click waits until the drawer has slid fully in, at x 0, so it lands on the entry.
    QTRY_VERIFY(vms && vms->isVisible() && frame.item("drawer")->x() == 0);
    testsupport::click(frame.view->window(), vms);
    QCOMPARE(shell.currentPage(), QStringLiteral("vms"));
    QVERIFY(!shell.drawerOpen());

    // Widening the window closes the drawer and brings back the sidebar.
    shell.setDrawerOpen(true);
    // Widening to 1200 px leaves narrow mode, which closes the drawer and shows the sidebar.
    frame.view->resize(1200, 700);
    QTRY_VERIFY(!shell.narrow());
    QVERIFY(!shell.drawerOpen());
    QTRY_VERIFY(frame.item("sidebar")->isVisible());
}

void TestConsoleShell::smallestWindowKeepsTheTopBarsTools()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/VeltraTeam")));
    // Stand-ins of the live module's pill and bell, as wide as theirs.
    QTemporaryDir dir;
    // Writes a QML Rectangle with the given objectName and implicit width to a temporary file and
    // returns its file URL.
    const auto part = [&dir](const QString &name, int width) {
        QFile file(dir.filePath(name + QStringLiteral(".qml")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("no part");
        file.write(QStringLiteral("import QtQuick\nRectangle { objectName: \"%1\"; "
                                  "implicitWidth: %2; implicitHeight: 28; color: \"orange\" }\n")
                       .arg(name)
                       .arg(width)
                       .toUtf8());
        return QUrl::fromLocalFile(file.fileName());
    };
    // At 1024 px the window is still not narrow, so the whole top bar is laid out.
    Frame frame(QStringLiteral("SuperAdministrator"), "[]", {1024, 700});
    // setFramePart sets a single part, while addFramePart appends to the tools list.
    frame.console.shell->setFramePart(QStringLiteral("statusPills"),
                                      part(QStringLiteral("pill"), 170));
    frame.console.shell->addFramePart(QStringLiteral("tools"), part(QStringLiteral("bell"), 36));
    frame.console.shell->addFramePart(QStringLiteral("tools"), part(QStringLiteral("ai"), 40));
    QTRY_VERIFY(frame.item("consoleRoot"));
    QVERIFY(!frame.console.shell->narrow());
    QTRY_VERIFY(frame.item("bell"));
    // At this width the posture text shrinks to the counts alone, while the pill's accessible name
    // keeps the full wording.
    QTRY_COMPARE(frame.item("postureText")->property("text").toString(), QStringLiteral("7/9"));
    QCOMPARE(testsupport::accessibleName(frame.item("posturePill")),
             QStringLiteral("7/9 controls enforced"));
    // Everything in the bar keeps its whole width inside the window.
    const QRectF bar = frame.item("topBar")->mapRectToScene(
        QRectF(0, 0, frame.item("topBar")->width(), frame.item("topBar")->height()));
    QTRY_VERIFY(frame.item("ai"));
    // The tools keep the order they were added in.
    QTRY_VERIFY(frame.item("bell")->mapToScene({}).x() + 36 <=
                frame.item("ai")->mapToScene({}).x());
    // Each item must be visible, no narrower than its implicit width, and wholly inside the top
    // bar's scene rectangle.
    for (const char *name : {"pill", "posturePill", "themeToggle", "bell", "ai", "topBarAccount"}) {
        QQuickItem *item = frame.item(name);
        QVERIFY2(item && item->isVisible(), name);
        QVERIFY2(item->width() >= item->implicitWidth() - 1, name); // laid out on whole pixels
        QVERIFY2(bar.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))),
                 name);
    }
    frame.view->snapshot(QStringLiteral("frame-smallest"));
}

void TestConsoleShell::twoFactorPartOpensFromTheAccountDialog()
{
    // A stand-in of the people area's dialog: made on each request, gone when it closes.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("TwoFactorStandIn.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The popup is parented to the overlay and found by objectName under consoleRoot; the test
    // then checks that it is destroyed after close.
    file.write("import QtQuick\nimport QtQuick.Templates as T\n"
               "T.Popup { objectName: \"twoFactorStandIn\"; parent: T.Overlay.overlay\n"
               "  width: 200; height: 100\n"
               "  contentItem: Text { objectName: \"twoFactorStandInText\"; text: \"2FA\" } }\n");
    file.close();
    Frame frame(QStringLiteral("Administrator"), "[]", {1200, 800});
    frame.console.shell->setFramePart(QStringLiteral("twoFactor"),
                                      QUrl::fromLocalFile(file.fileName()));
    QTRY_VERIFY(frame.item("consoleRoot"));
    QObject *account = nullptr;
    QTRY_VERIFY(
        (account =
             frame.item("consoleRoot")->findChild<QObject *>(QStringLiteral("accountDialog"))));
    // openOn is invoked on the QML accountDialog with twoFactor, which must make the shell create
    // the part set above.
    QVERIFY(
        QMetaObject::invokeMethod(account, "openOn", Q_ARG(QVariant, QStringLiteral("twoFactor"))));
    QTRY_VERIFY(frame.view->findShown("twoFactorStandInText"));
    QObject *dialog =
        frame.item("consoleRoot")->findChild<QObject *>(QStringLiteral("twoFactorStandIn"));
    QVERIFY(dialog);
    // The QPointer becomes null when the popup is deleted, so the last check proves that closing
    // destroys it.
    QPointer<QObject> made(dialog);
    QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
    QTRY_VERIFY(!made);
}

QTEST_MAIN(TestConsoleShell)
#include "tst_console_shell.moc"
