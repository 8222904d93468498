// The administrator's session kept across restarts of the program: the renewal cookie in a
// credential store (in memory here), against the stand-in service, whose renewal cookie
// rotates and refuses a replaced one. A restart is a new client with an empty jar on the same
// local store and credential store.

#include "core/api_client.h"
#include "core/local_store.h"
#include "core/session_keeper.h"
#include "core/session_service.h"
#include "memory_credential_store.h"
#include "shell/app_state.h"
#include "shell/sign_in_controller.h"
#include "task_wait.h"

#include "core/auth/sessions.h"
#include "core/sim_context.h"
#include "core/sim_server.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString avery = QStringLiteral("avery.stone@northwind.example");
const QString averyPassword = QStringLiteral("SuperDemo-1");
const QString expiredNotice = QStringLiteral("Your session expired — please sign in again.");
const QString keptLine = QStringLiteral("No credential store can be reached");

// One run of the program: its own client (and jar), on the local store and credential store
// that outlive it.
struct Run
{
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<SessionService> session;
    std::unique_ptr<SessionKeeper> keeper;
    std::unique_ptr<AppState> app;

    Run(const QString &base, LocalStore &store, CredentialStore &credentials)
        : client(std::make_unique<ApiClient>(base))
        , session(std::make_unique<SessionService>(*client, store))
        , keeper(std::make_unique<SessionKeeper>(*client, credentials))
    {
        session->setSessionKeeper(keeper.get());
    }

    ~Run()
    {
        app.reset();
        keeper.reset();
    }

    // The window opened at start, as the program does: the restore runs by itself.
    AppState &start()
    {
        app = std::make_unique<AppState>(*session, QStringLiteral("/"));
        app->start();
        return *app;
    }

    bool settled() const { return app && app->consoleState() != AppState::ConsoleState::Restoring; }

    void signIn()
    {
        QVERIFY(testsupport::waitFor(session->signInAdministrator(avery, averyPassword, {})));
        testsupport::waitFor(keeper->settled());
    }

    void renew()
    {
        QVERIFY(testsupport::waitFor(client->refreshAccessToken()));
        testsupport::waitFor(keeper->settled());
    }

    // The renewal cookie as the jar holds it now ("vt_refresh=…").
    QByteArray jarCookie() const
    {
        const QUrl renewal(client->baseAddress() + ApiClient::refreshPath);
        const QList<QNetworkCookie> cookies =
            client->networkAccessManager()->cookieJar()->cookiesForUrl(renewal);
        return cookies.isEmpty() ? QByteArray()
                                 : cookies.first().toRawForm(QNetworkCookie::NameAndValueOnly);
    }
};

// The name and value of the kept cookie, empty when nothing is kept.
QByteArray keptCookie(const MemoryCredentialStore &store, const QString &base)
{
    const QByteArray kept = store.entries.value(SessionKeeper::keyFor(base));
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(kept.split('\n').value(0));
    return cookies.isEmpty() ? QByteArray()
                             : cookies.first().toRawForm(QNetworkCookie::NameAndValueOnly);
}

} // namespace

class TestKeptSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void followsTheSession();
    void keepsTheCookieAlone();
    void restart_data();
    void restart();
    void refusedRenewalRemovesIt();
    void storeThatCannotBeReached();
    void newestCookieWinsOverASlowStore();

private:
    QString base() const { return m_sim->baseUrl().toString(); }

    std::unique_ptr<sim::SimServer> m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<LocalStore> m_store;
    MemoryCredentialStore m_credentials;
};

void TestKeptSession::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestKeptSession::init()
{
    sim::SimConfig config;
    config.passwordIterations = 1000;
    m_sim = std::make_unique<sim::SimServer>(config);
    QVERIFY(m_sim->listen(0) != 0);
    QFile::remove(m_dir.filePath(QStringLiteral("localstore.ini")));
    m_store = std::make_unique<LocalStore>(m_dir.filePath(QStringLiteral("localstore.ini")));
    m_credentials = {};
}

void TestKeptSession::cleanup()
{
    m_store.reset();
    m_sim.reset();
}

// Kept at sign-in, replaced at every renewal, removed at sign-out.
void TestKeptSession::followsTheSession()
{
    Run run(base(), *m_store, m_credentials);
    run.signIn();
    const QByteArray signedIn = keptCookie(m_credentials, base());
    QVERIFY(signedIn.startsWith("vt_refresh="));
    QCOMPARE(signedIn, run.jarCookie());

    run.renew();
    const QByteArray renewed = keptCookie(m_credentials, base());
    QVERIFY(renewed != signedIn);
    QCOMPARE(renewed, run.jarCookie());

    testsupport::waitFor(run.session->signOutAdministrator());
    testsupport::waitFor(run.keeper->settled());
    QVERIFY(m_credentials.entries.isEmpty());
    QVERIFY(!run.session->hadSession());
}

// What is kept is the renewal cookie with its attributes: no access token, no password.
void TestKeptSession::keepsTheCookieAlone()
{
    Run run(base(), *m_store, m_credentials);
    run.signIn();
    QCOMPARE(m_credentials.entries.size(), 1);
    const QByteArray kept = m_credentials.entries.value(SessionKeeper::keyFor(base()));
    QVERIFY(!kept.contains(run.client->accessToken().toUtf8()));
    QVERIFY(!kept.contains(averyPassword.toUtf8()));
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(kept);
    QCOMPARE(cookies.size(), 1);
    QVERIFY(cookies.first().isHttpOnly());
    QCOMPARE(cookies.first().path(), QStringLiteral("/api/auth"));
    QVERIFY(cookies.first().expirationDate() > QDateTime::currentDateTimeUtc().addDays(13));
    // One session per service address.
    QCOMPARE(SessionKeeper::keyFor(QStringLiteral("https://svc.example:5001/base/")),
             QStringLiteral("renewal-cookie https://svc.example:5001"));
}

void TestKeptSession::restart_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("valid cookie") << "valid" << true;
    // The cookie was renewed after it was kept (a store write lost at a crash).
    QTest::newRow("rotated away") << "rotated" << false;
    // The service ended the session (signed out elsewhere, revoked by an administrator).
    QTest::newRow("revoked") << "revoked" << false;
    // The jar takes nothing past its expiry, so nothing is asked of the service for it.
    QTest::newRow("expired") << "expired" << false;
}

void TestKeptSession::restart()
{
    QFETCH(QString, kept);
    QFETCH(bool, signedIn);
    {
        Run first(base(), *m_store, m_credentials);
        first.start();
        QTRY_VERIFY(first.settled());
        first.signIn();
        const QByteArray keptBefore = m_credentials.entries.value(SessionKeeper::keyFor(base()));
        if (kept == QLatin1String("rotated")) {
            first.renew();
            m_credentials.entries.insert(SessionKeeper::keyFor(base()), keptBefore);
        } else if (kept == QLatin1String("revoked")) {
            const QString token =
                QString::fromLatin1(keptCookie(m_credentials, base())).section(QLatin1Char('='), 1);
            QVERIFY(!m_sim->context().sessions.revokeAdminSessionByRefreshToken(token).isEmpty());
        } else if (kept == QLatin1String("expired")) {
            QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(keptBefore);
            QCOMPARE(cookies.size(), 1);
            cookies.first().setExpirationDate(QDateTime::currentDateTimeUtc().addDays(-1));
            m_credentials.entries.insert(SessionKeeper::keyFor(base()),
                                         cookies.first().toRawForm(QNetworkCookie::Full));
        }
    } // killed: nothing more reaches the stores

    Run second(base(), *m_store, m_credentials);
    AppState &app = second.start();
    QTRY_VERIFY(second.settled());
    testsupport::waitFor(second.keeper->settled());
    if (signedIn) {
        QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
        QCOMPARE(app.administratorName(), QStringLiteral("Avery Stone"));
        QVERIFY(!app.sessionExpired());
        // The restore's renewal rotated the cookie, and the new one is kept.
        QCOMPARE(keptCookie(m_credentials, base()), second.jarCookie());
        QVERIFY(second.session->hadSession());
        return;
    }
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    QVERIFY(app.sessionExpired());
    QVERIFY(app.signIn());
    QCOMPARE(app.signIn()->info(), expiredNotice);
    QVERIFY(m_credentials.entries.isEmpty());
    QVERIFY(!second.session->hadSession());
}

// A renewal refused while signed in (the session ended on the service) ends the session and
// removes the kept cookie.
void TestKeptSession::refusedRenewalRemovesIt()
{
    Run run(base(), *m_store, m_credentials);
    run.signIn();
    AppState &app = run.start();
    QTRY_VERIFY(run.settled());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
    QVERIFY(!m_credentials.entries.isEmpty());

    const QString token =
        QString::fromLatin1(keptCookie(m_credentials, base())).section(QLatin1Char('='), 1);
    m_sim->context().sessions.revokeAdminSessionByRefreshToken(token);
    // The access token died with its session: the next call renews, and is refused.
    testsupport::waitFor(run.client->apiFetch(QStringLiteral("/api/administrators/me")));
    QTRY_VERIFY(app.sessionExpired());
    testsupport::waitFor(run.keeper->settled());
    QVERIFY(m_credentials.entries.isEmpty());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
}

// Without a store sessions behave as before the keeper: sign-in works, a restart asks again,
// and the log says once that sessions are not kept.
void TestKeptSession::storeThatCannotBeReached()
{
    m_credentials.unreachable = true;
    {
        Run first(base(), *m_store, m_credentials);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(keptLine));
        first.signIn();
        QVERIFY(!first.keeper->available());
        QVERIFY(first.client->hasAccessToken());
        first.renew();
        testsupport::waitFor(first.session->signOutAdministrator());
        QVERIFY(!first.session->hadSession());
        first.signIn();
    }
    QCOMPARE(m_credentials.writes + m_credentials.removals, 0);

    Run second(base(), *m_store, m_credentials);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(keptLine));
    AppState &app = second.start();
    QTRY_VERIFY(second.settled());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedOut);
    QCOMPARE(app.signIn()->info(), expiredNotice);
}

// Renewals faster than the store: the store ends with the jar's newest cookie, and never
// writes more than it has to.
void TestKeptSession::newestCookieWinsOverASlowStore()
{
    m_credentials.delay = std::chrono::milliseconds(200);
    Run run(base(), *m_store, m_credentials);
    QVERIFY(testsupport::waitFor(run.session->signInAdministrator(avery, averyPassword, {})));
    for (int i = 0; i < 4; ++i)
        QVERIFY(testsupport::waitFor(run.client->refreshAccessToken()));
    testsupport::waitFor(run.keeper->settled());
    QCOMPARE(keptCookie(m_credentials, base()), run.jarCookie());
    QVERIFY(m_credentials.writes < 5);

    // A restart sees that cookie and resumes with it.
    Run next(base(), *m_store, m_credentials);
    AppState &app = next.start();
    QTRY_VERIFY(next.settled());
    QCOMPARE(app.consoleState(), AppState::ConsoleState::SignedIn);
}

QTEST_GUILESS_MAIN(TestKeptSession)
#include "tst_kept_session.moc"
