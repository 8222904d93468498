// The Audit Trail's controller and the audit export against the stand-in service (races,
// paging, who may export, the names, the exported bytes) and against a scripted service for
// the ways an export fails; the trail's rules as a table.
#include "activity/audit_rules.h"
#include "activity/audit_trail_controller.h"
#include "core/api_client.h"
#include "core/db/database.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "fake_http_server.h"
#include "sim_client.h"
#include "task_wait.h"
#include "test_tokens.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as an empty array, so a missing export shows up as a failed
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the controller's current query has its answer.
bool settled(const AuditTrailController &controller)
{
    // This returns false after 10 seconds without an answer, and the QVERIFY around each call
    // reports that.
    return QTest::qWaitFor([&] { return !controller.loading(); }, 10000);
}

} // namespace

class TestAuditTrail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rules_data();
    void rules();
    void exportFileNameIsTheUtcDate();
    void newerQueryWins();
    void pageClampedWhenTheTrailShrinks();
    void searchTypeChipsAndClear();
    void whoMayExportAndNames_data();
    void whoMayExportAndNames();
    void exportedBytesAreTheService();
    void failedExportLeavesNoFile_data();
    void failedExportLeavesNoFile();

private:
    void signIn(const QString &email, const QString &password);
    // This posts to a test hook that exists only because init turns testHooks on. The hook adds
    // `count` events with the fields given.
    void addEvents(const QJsonObject &body)
    {
        QCOMPARE(m_client->post(QStringLiteral("/api/test-hooks/audit/events"), body).status, 200);
    }

    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestAuditTrail::initTestCase()
{
    // The simulator's info-level logging is silenced for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestAuditTrail::init()
{
    sim::SimConfig config = quickSimConfig();
    config.testHooks = true;
    m_server = std::make_unique<sim::SimServer>(config);
    // Listening on port 0 picks a free port; a result of 0 means the listen failed.
    QVERIFY(m_server->listen(0) != 0);
    // The sim client is used for setup and direct checks, while the controller goes through the
    // ApiClient and the Services.
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_api = std::make_unique<ApiClient>(m_server->baseUrl().toString());
    m_services = std::make_unique<Services>(m_api.get());
}

void TestAuditTrail::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_client.reset();
    m_server.reset();
}

void TestAuditTrail::signIn(const QString &email, const QString &password)
{
    // The token from signing in is put on the ApiClient, so the controller's requests run as that
    // account.
    m_api->setAccessToken(signInAs(*m_client, email, password));
    QVERIFY(m_api->hasAccessToken());
}

void TestAuditTrail::rules_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("footer");

    // Results are matched regardless of case. The footer counts 25 rows to a page: 25 fits on one
    // page, 26 needs two, 200000 / 25 = 8000, and even 0 total still reads "Page 1 of 1".
    QTest::newRow("success, nothing") << "Success"
                                      << "success" << qint64(0) << "Page 1 of 1 · 0 total";
    QTest::newRow("denied, one page") << "denied"
                                      << "danger" << qint64(25) << "Page 1 of 1 · 25 total";
    QTest::newRow("failed, two pages") << "FAILED"
                                       << "danger" << qint64(26) << "Page 1 of 2 · 26 total";
    QTest::newRow("abandoned") << "Abandoned"
                               << "warning" << qint64(1) << "Page 1 of 1 · 1 total";
    QTest::newRow("other") << "Pending"
                           << "neutral" << qint64(200000) << "Page 1 of 8000 · 200000 total";
}

void TestAuditTrail::rules()
{
    QFETCH(QString, result);
    QFETCH(QString, tone);
    QFETCH(qint64, total);
    QFETCH(QString, footer);
    QCOMPARE(audit_rules::resultTone(result), tone);
    QCOMPARE(audit_rules::footerText(1, total), footer);
    // Names: the map's, else the first 8 characters, "—" without an id.
    const QHash<QString, QString> names{{QStringLiteral("a1"), QStringLiteral("Avery Stone")}};
    // A known id gets its name from the map. Any other id is cut to its first 8 characters, and a
    // missing id becomes "—".
    QCOMPARE(audit_rules::namedId(QStringLiteral("a1"), names), QStringLiteral("Avery Stone"));
    QCOMPARE(audit_rules::namedId(QStringLiteral("0123456789abcdef"), names),
             QStringLiteral("01234567"));
    QCOMPARE(audit_rules::namedId(std::nullopt, names), QStringLiteral("—"));
    // An event type the console does not know is shown as it came; a missing type falls back to
    // the text given.
    QCOMPARE(audit_rules::eventText(QStringLiteral("SomethingNew"), QStringLiteral("—")),
             QStringLiteral("SomethingNew"));
    QCOMPARE(audit_rules::eventText(std::nullopt, QStringLiteral("Event")),
             QStringLiteral("Event"));
}

void TestAuditTrail::exportFileNameIsTheUtcDate()
{
    // 23:30 UTC on the 3rd is already the 4th east of Greenwich: the name keeps the UTC day.
    const QDateTime lateUtc(QDate(2026, 3, 3), QTime(23, 30), Qt::UTC);
    // 23:30 UTC at +5 hours is 04:30 on the next day locally, yet the name still takes the UTC
    // date.
    QCOMPARE(audit_rules::exportFileName(lateUtc.toOffsetFromUtc(5 * 3600)),
             QStringLiteral("veltrapro-audit-logs-2026-03-03.csv"));
    AuditTrailController controller;
    // The clock is injected so the controller's file name does not depend on when the test runs.
    controller.setClock([lateUtc] { return lateUtc; });
    QCOMPARE(controller.exportFileName(), QStringLiteral("veltrapro-audit-logs-2026-03-03.csv"));
}

// A slow answer for the first query arrives after the answer of the query that replaced it:
// the table keeps the newer one.
void TestAuditTrail::newerQueryWins()
{
    signIn(demoSuperAdmin, demoSuperAdminPassword);
    // A type of its own, so that only these events match.
    addEvents({{"count", 3}, {"eventType", "RaceCheck"}, {"result", "Denied"}});
    // This hook holds back the next answer on the audit-events path by 800 ms, for one request
    // only.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/audit/slow-answers"),
                        {{"path", "/api/audit-events"}, {"delayMs", 800}, {"count", 1}})
                 .status,
             200);
    AuditTrailController controller;
    controller.setServices(m_services.get());
    controller.start(); // the slowed query
    // The filtered query answers before the slowed, unfiltered one sent by start().
    controller.chooseEventType(QStringLiteral("RaceCheck"));
    QVERIFY(settled(controller));
    QCOMPARE(controller.total(), 3);
    // The old answer arrives meanwhile and changes nothing.
    QTest::qWait(1200);
    QCOMPARE(controller.total(), 3);
    QCOMPARE(controller.eventType(), QStringLiteral("RaceCheck"));
    QCOMPARE(controller.rows().size(), 3);
    for (const QVariant &row : controller.rows()) // unknown to the console: shown raw
        QCOMPARE(row.toMap().value("event").toString(), QStringLiteral("RaceCheck"));
}

void TestAuditTrail::pageClampedWhenTheTrailShrinks()
{
    signIn(demoSuperAdmin, demoSuperAdminPassword);
    addEvents({{"count", 60}, {"eventType", "ClampCheck"}});
    AuditTrailController controller;
    controller.setServices(m_services.get());
    controller.start();
    controller.chooseEventType(QStringLiteral("ClampCheck"));
    QVERIFY(settled(controller));
    // 60 events at 25 to a page make 3 pages: 25, 25 and 10 rows.
    QCOMPARE(controller.pages(), 3);
    controller.nextPage();
    QVERIFY(settled(controller));
    controller.nextPage();
    QVERIFY(settled(controller));
    QCOMPARE(controller.page(), 3);
    QCOMPARE(controller.rows().size(), 10);
    QVERIFY(!controller.canGoOn());

    // Forty events go: pages 2 and 3 no longer exist, so page 1 (the last) is shown.
    m_server->database().exec(
        QStringLiteral("DELETE FROM audit_events WHERE seq IN (SELECT seq FROM audit_events "
                       "WHERE event_type = 'ClampCheck' LIMIT 40)"));
    controller.previousPage(); // page 2's answer says there is one page
    QVERIFY(settled(controller));
    QCOMPARE(controller.page(), 1);
    // Page 2's answer says there is one page, so the controller moves to page 1 and asks again.
    // This second wait covers that query.
    QVERIFY(settled(controller));
    QCOMPARE(controller.total(), 20);
    QCOMPARE(controller.rows().size(), 20);
    QCOMPARE(controller.footerText(), QStringLiteral("Page 1 of 1 · 20 total"));
}

void TestAuditTrail::searchTypeChipsAndClear()
{
    signIn(demoSuperAdmin, demoSuperAdminPassword);
    addEvents({{"count", 2},
               {"eventType", "AgentStopped"},
               {"result", "Abandoned"},
               {"sourceAddress", "10.99.0.7"}});
    AuditTrailController controller;
    controller.setServices(m_services.get());
    controller.start();
    QVERIFY(settled(controller));

    // Typing changes only the draft; Enter applies it trimmed.
    controller.setDraftSearch(QStringLiteral("  10.99.0.7 "));
    QCOMPARE(controller.appliedSearch(), QString());
    controller.applySearch();
    QCOMPARE(controller.appliedSearch(), QStringLiteral("10.99.0.7"));
    QVERIFY(settled(controller));
    QCOMPARE(controller.total(), 2);
    QCOMPARE(controller.rows().first().toMap().value("source").toString(),
             QStringLiteral("10.99.0.7"));
    QCOMPARE(controller.rows().first().toMap().value("resultTone").toString(),
             QStringLiteral("warning"));

    // A chip replaces what the box held, in the box and in the search.
    controller.setDraftSearch(QStringLiteral("typed"));
    // Choosing a result chip overwrites both the draft and the applied search, discarding the
    // typed text.
    controller.chooseResult(QStringLiteral("abandoned"));
    QCOMPARE(controller.draftSearch(), QStringLiteral("abandoned"));
    QCOMPARE(controller.appliedSearch(), QStringLiteral("abandoned"));
    QVERIFY(controller.filtered());
    QVERIFY(settled(controller));
    QCOMPARE(controller.total(), 2);

    controller.clear();
    QCOMPARE(controller.draftSearch(), QString());
    QCOMPARE(controller.appliedSearch(), QString());
    QCOMPARE(controller.eventType(), QString());
    QVERIFY(!controller.filtered());
    QCOMPARE(controller.page(), 1);

    // The filter lists the known types only, after "All Event Types".
    const QVariantList options = controller.eventTypeOptions();
    // The 67 entries are "All Event Types" followed by 66 known types. Event types added only by
    // the tests, such as those above, are not listed.
    QCOMPARE(options.size(), 67);
    QCOMPARE(options.first().toMap().value("label").toString(), QStringLiteral("All Event Types"));
    QCOMPARE(options.at(4).toMap().value("label").toString(),
             QStringLiteral("Session Expired (Inactivity)"));
}

void TestAuditTrail::whoMayExportAndNames_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("fromToken");
    QTest::addColumn<bool>("mayExport");
    QTest::addColumn<bool>("adminNames");

    // fromToken is what mayExport reads right after start(), before the caller's permissions
    // arrive. mayExport is its value once they have arrived, and adminNames says whether the
    // administrator list may be read.
    QTest::newRow("Super Administrator")
        << demoSuperAdmin << demoSuperAdminPassword << true << true << true;
    // The demo's Read-Only Monitor holds canExportLogs.
    QTest::newRow("Read-Only Monitor with canExportLogs")
        << "casey.lin@northwind.example"
        << "MonitorDemo-1" << false << true << false;
    QTest::newRow("Administrator") << "blake.rivera@northwind.example"
                                   << "AdminDemo-1" << false << false << false;
}

void TestAuditTrail::whoMayExportAndNames()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, fromToken);
    QFETCH(bool, mayExport);
    QFETCH(bool, adminNames);

    signIn(email, password);
    // An event by a Northwind administrator on a workstation the caller sees.
    const SimReply vms =
        m_client->get(QStringLiteral("/api/vms?pageSize=200"), bearer(m_api->accessToken()));
    QCOMPARE(vms.status, 200);
    const QJsonObject vm = vms.json.value("items").toArray().first().toObject();
    // The administrator list is read as the default sign-in account, independent of the caller,
    // only to find the actor's id.
    const SimReply admins =
        m_client->get(QStringLiteral("/api/administrators"), bearer(signInAs(*m_client)));
    QString blakeId;
    for (const QJsonValue &a : admins.array) {
        if (a["email"].toString() == u"blake.rivera@northwind.example")
            blakeId = a["id"].toString();
    }
    QVERIFY(!blakeId.isEmpty());
    addEvents({{"count", 1},
               {"eventType", "ExportAction"},
               {"actorId", blakeId},
               {"virtualMachineId", vm["id"].toString()},
               {"result", "Success"},
               {"sourceAddress", "10.77.7.7"}});

    AuditTrailController controller;
    controller.setServices(m_services.get());
    controller.start();
    QCOMPARE(controller.mayExport(), fromToken);
    QTRY_COMPARE(controller.mayExport(), mayExport);
    controller.chooseEventType(QStringLiteral("ExportAction"));
    QVERIFY(settled(controller));
    // The names arrive beside the page; the rows name what they can once they are in.
    const auto addedRow = [&controller] {
        for (const QVariant &r : controller.rows()) {
            if (r.toMap().value("source").toString() == u"10.77.7.7")
                return r.toMap();
        }
        return QVariantMap();
    };
    QTRY_COMPARE(addedRow().value("vm").toString(), vm["name"].toString());
    // Without the administrator list, the row falls back to the first 8 characters of the actor's
    // id.
    const QVariantMap row = addedRow();
    QCOMPARE(row.value("administrator").toString(),
             adminNames ? QStringLiteral("Blake Rivera") : blakeId.left(8));
    // The administrator list is not asked for unless it may be read: no failure, no note.
    QVERIFY(!controller.namesFailed());
}

void TestAuditTrail::exportedBytesAreTheService()
{
    signIn(demoSuperAdmin, demoSuperAdminPassword);
    addEvents({{"count", 500}, {"eventType", "AdminLoginFailed"}, {"result", "Failed"}});
    AuditTrailController controller;
    controller.setServices(m_services.get());
    controller.start();
    controller.chooseEventType(QStringLiteral("AdminLoginFailed"));
    QVERIFY(settled(controller));

    // The temporary directory and its files are removed when it goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(controller.exportFileName());
    // exportToPath returns a task, and waitFor blocks until that task is finished.
    testsupport::waitFor(controller.exportToPath(path));
    QVERIFY2(controller.exportError().isEmpty(), qPrintable(controller.exportError()));
    QCOMPARE(controller.exportedFile(), path);
    QVERIFY(!controller.exporting());

    const SimReply direct =
        m_client->get(QStringLiteral("/api/audit-events/export?eventType=AdminLoginFailed"),
                      bearer(m_api->accessToken()));
    QCOMPARE(direct.status, 200);
    // 500 rows at more than 40 bytes each on average make over 20000 bytes, so the export cannot
    // be a short or empty body.
    QVERIFY(direct.body.size() > 500 * 40);
    QCOMPARE(readAll(path), direct.body);
    // Only the named file is in the directory, so the export left nothing else behind there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{controller.exportFileName()});
}

void TestAuditTrail::failedExportLeavesNoFile_data()
{
    QTest::addColumn<bool>("cutShort"); // else refused with 403
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<QString>("error");

    QTest::newRow("cut short, no file before") << true << false << QString();
    QTest::newRow("cut short, a file before stays") << true << true << QString();
    QTest::newRow("refused") << false << true << "Only Super Administrators can export audit logs.";
}

void TestAuditTrail::failedExportLeavesNoFile()
{
    QFETCH(bool, cutShort);
    QFETCH(bool, fileBefore);
    QFETCH(QString, error);

    FakeHttpServer service;
    QVERIFY(service.listen());
    CannedResponse answer;
    if (cutShort) {
        // The cut-short answer starts as a CSV with a header row. 8 << 20 bytes is 8 MiB and 1 <<
        // 20 is 1 MiB.
        answer.headers = {{"Content-Type", "text/csv; charset=utf-8"}};
        answer.body = "id,utcTimestamp\r\n";
        answer.streamBytes = qint64(8) << 20;
        answer.cutAfter = qint64(1) << 20;
    } else {
        answer = CannedResponse::json(
            403, R"({"message":"Only Super Administrators can export audit logs."})");
    }
    service.setResponse("/api/audit-events/export", answer);
    ApiClient api(service.baseAddress());
    // The token is built locally for the SuperAdministrator role; this scripted service takes any
    // path set on it.
    api.setAccessToken(testsupport::tokenFor(QStringLiteral("SuperAdministrator")));
    Services services(&api);
    AuditTrailController controller;
    controller.setServices(&services);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trail.csv"));
    if (fileBefore) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier export\r\n");
    }
    testsupport::waitFor(controller.exportToPath(path));
    QVERIFY(!controller.exporting());
    QVERIFY(!controller.exportError().isEmpty());
    if (!error.isEmpty())
        QCOMPARE(controller.exportError(), error);
    QCOMPARE(controller.exportedFile(), QString());
    // Exactly one request shows the export is not retried after it fails.
    QCOMPARE(service.requestCount("/api/audit-events/export"), 1);
    // Nothing partial anywhere: the file as it was, or none.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             fileBefore ? QStringList{QStringLiteral("trail.csv")} : QStringList{});
    if (fileBefore)
        QCOMPARE(readAll(path), QByteArray("an earlier export\r\n"));
}

QTEST_GUILESS_MAIN(TestAuditTrail)
#include "tst_audit_trail.moc"
