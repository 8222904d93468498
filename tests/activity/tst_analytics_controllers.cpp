// The analytics page's controllers against a fake service (late answers, the workstation's
// footnote, the rules editor's refusals and failures) and against the stand-in service (a
// rule added re-colours the summary, and deleting it brings the split back).
#include "activity/analytics_controller.h"
#include "activity/category_rules_controller.h"
#include "core/api_client.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Paths the fake server answers for the summary and the category rules.
const QByteArray summaryPath = "/api/activity/summary";
const QByteArray rulesPath = "/api/activity-category-rules";

// Builds a summary body whose unproductive time is total minus productive. For example, (7200,
// 1800) makes a 25 % productive share. With no topApp the application list is empty.
QByteArray summaryJson(double total, double productive, const QString &topApp = QString())
{
    QJsonArray apps;
    if (!topApp.isEmpty())
        apps.append(QJsonObject{{"applicationName", topApp}, {"totalSeconds", total}});
    return QJsonDocument(QJsonObject{{"totalSeconds", total},
                                     {"productiveSeconds", productive},
                                     {"neutralSeconds", 0},
                                     {"unproductiveSeconds", total - productive},
                                     {"unknownSeconds", 0},
                                     {"topApplications", apps}})
        .toJson(QJsonDocument::Compact);
}

// The query is taken from everything after the first '?' of the request target. A target without
// one gives an empty query.
QUrlQuery queryOf(const RecordedRequest &request)
{
    const int mark = request.target.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1)));
}

// Hours between the two ends of a summary request's window.
qint64 windowHours(const RecordedRequest &request)
{
    const QUrlQuery query = queryOf(request);
    const QDateTime from = QDateTime::fromString(
        query.queryItemValue("fromUtc", QUrl::FullyDecoded), Qt::ISODateWithMs);
    const QDateTime to =
        QDateTime::fromString(query.queryItemValue("toUtc", QUrl::FullyDecoded), Qt::ISODateWithMs);
    // Integer hours, so a seven-day window gives 168. QDateTime::secsTo answers 0 when either end
    // failed to parse.
    return from.secsTo(to) / 3600;
}

} // namespace

class TestAnalyticsControllers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lateSummaryOfAnOldPeriodIsDropped();
    void footnoteNamesTheWorkstation();
    void shortPatternSendsNothing();
    void failedSaveKeepsTheForm();
    void readOnlyMonitorCannotAdd();
    void ruleAddedRecoloursTheSummary();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestAnalyticsControllers::initTestCase()
{
    // Keeps the service's info logging out of the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestAnalyticsControllers::init()
{
    // Each test gets its own fake server, a token-bearing client and services. Rules answer an
    // empty list by default, so a rules controller can always load.
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_server->setResponse(rulesPath, CannedResponse::json(200, "[]"));
}

void TestAnalyticsControllers::cleanup()
{
    // Freed in reverse order of use: the services hold the client, and the client talks to the
    // server.
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

// The answer for the first period arrives after the answer for the period chosen since: the
// figures are the new period's, and the late answer changes nothing.
void TestAnalyticsControllers::lateSummaryOfAnOldPeriodIsDropped()
{
    // A 168-hour window is answered but held back until release(). Any other window is answered at
    // once.
    m_server->setHandler(summaryPath, [](const RecordedRequest &request) {
        if (windowHours(request) == 168)
            return CannedResponse::json(200, summaryJson(60, 60, "Old"), true);
        return CannedResponse::json(200, summaryJson(7200, 1800, "New"));
    });
    AnalyticsController controller;
    controller.setServices(m_services.get());
    // A fixed clock keeps the requested windows the same on every run.
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    controller.setClock([now] { return now; });
    controller.reload();
    // The default period is the held 168-hour one, so the first reload stays loading.
    QTRY_COMPARE(m_server->heldCount(summaryPath), 1);
    QVERIFY(controller.loading());

    // Changing the period sends a second request without waiting for the first.
    controller.setPeriodHours(720);
    QTRY_VERIFY(controller.loaded());
    // 7200 s reads "2h 0m", and 1800 of 7200 seconds is a 25 % share.
    QCOMPARE(controller.totalText(), QStringLiteral("2h 0m"));
    QCOMPARE(controller.productiveShare(), 25);
    QCOMPARE(controller.productiveTrend(), QStringLiteral("down"));
    QCOMPARE(controller.applicationsFootnote(), QStringLiteral("Top: New"));

    // The spy is made before the release, so any change caused by the late answer would be
    // counted.
    QSignalSpy changes(&controller, &AnalyticsController::summaryChanged);
    QCOMPARE(m_server->release(summaryPath), 1);
    QTRY_COMPARE(m_server->answeredCount(summaryPath), 2);
    // Gives the late reply, already answered, time to reach the controller.
    QTest::qWait(100);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(controller.totalText(), QStringLiteral("2h 0m"));
    QCOMPARE(controller.applicationsFootnote(), QStringLiteral("Top: New"));
    // The window asked for: now back by the period's hours, for the fleet.
    const QList<RecordedRequest> asked = m_server->requests(summaryPath);
    QCOMPARE(windowHours(asked.last()), 720);
    // With no vmId the request covers the whole fleet, and it asks for ten applications.
    QVERIFY(!queryOf(asked.last()).hasQueryItem("vmId"));
    QCOMPARE(queryOf(asked.last()).queryItemValue("topApplications", QUrl::FullyDecoded),
             QStringLiteral("10"));
}

void TestAnalyticsControllers::footnoteNamesTheWorkstation()
{
    m_server->setResponse(summaryPath, CannedResponse::json(200, summaryJson(3600, 1800, "Code")));
    FleetModel fleet(m_api.get());
    FleetEntry dana;
    dana.id = QStringLiteral("vm/1");
    dana.employee = QStringLiteral("Dana Reyes");
    dana.vm = QStringLiteral("FIN-WS-01");
    FleetEntry spare;
    spare.id = QStringLiteral("vm-2");
    spare.vm = QStringLiteral("SPARE-02");
    // One entry with an employee, one without. The labels become "employee · workstation", or the
    // workstation alone, after an "All employees" entry.
    fleet.setEntries({dana, spare});

    AnalyticsController controller;
    controller.setServices(m_services.get());
    controller.setFleet(&fleet);
    QStringList labels;
    for (const QVariant &item : controller.workstations())
        labels << item.toMap().value("text").toString();
    QCOMPARE(labels, (QStringList{"All employees", "Dana Reyes · FIN-WS-01", "SPARE-02"}));

    testsupport::waitFor(controller.load());
    QCOMPARE(controller.totalFootnote(), QStringLiteral("across the fleet"));
    // 1800 of 3600 seconds is 50 %, which reads "up", while the 25 % of the first test read
    // "down".
    QCOMPARE(controller.productiveTrend(), QStringLiteral("up")); // 50 %

    // Choosing a workstation reloads by itself, and its label becomes the total's footnote.
    controller.setVmId(QStringLiteral("vm/1"));
    QTRY_VERIFY(controller.loaded());
    QCOMPARE(controller.totalFootnote(), QStringLiteral("Dana Reyes · FIN-WS-01"));
    const RecordedRequest last = m_server->requests(summaryPath).last();
    QCOMPARE(queryOf(last).queryItemValue("vmId", QUrl::FullyDecoded), QStringLiteral("vm/1"));

    // A failure: the service's text, no figures.
    m_server->setResponse(summaryPath,
                          CannedResponse::json(404, R"({"message":"Workstation not found."})"));
    // A period change reloads too. The service's message is shown, and the earlier figures are
    // cleared.
    controller.setPeriodHours(24);
    QTRY_VERIFY(!controller.loading());
    QCOMPARE(controller.errorText(), QStringLiteral("Workstation not found."));
    QVERIFY(!controller.loaded());
    // A body with no readable message falls back to the generic text.
    m_server->setResponse(summaryPath, CannedResponse::json(500, "oops"));
    controller.reload();
    QTRY_VERIFY(!controller.loading());
    QCOMPARE(controller.errorText(), QStringLiteral("Failed to load analytics."));
}

void TestAnalyticsControllers::shortPatternSendsNothing()
{
    CategoryRulesController rules;
    rules.setServices(m_services.get());
    rules.setRole(QStringLiteral("Administrator"));
    testsupport::waitFor(rules.load());
    QSignalSpy edited(&rules, &CategoryRulesController::rulesEdited);

    // " x " trims to one character, so the add is refused locally. The field keeps what was typed,
    // untrimmed.
    rules.setPattern(QStringLiteral(" x "));
    QVERIFY(!rules.canAdd());
    testsupport::waitFor(rules.addNow());
    QCOMPARE(rules.patternError(), QStringLiteral("A pattern must be at least 2 characters."));
    QCOMPARE(rules.pattern(), QStringLiteral(" x "));
    // Leaves time for any stray POST to arrive before only GETs are checked for.
    QTest::qWait(50);
    for (const RecordedRequest &request : m_server->requests(rulesPath))
        QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(edited.count(), 0);

    // Two characters are enough; the placeholder follows the field.
    rules.setPattern(QStringLiteral("vs"));
    QVERIFY(rules.canAdd());
    QVERIFY(rules.patternError().isEmpty());
    // The placeholder changes with the chosen field.
    QCOMPARE(rules.placeholder(), QStringLiteral("e.g. devenv, chrome"));
    rules.setField(QStringLiteral("WindowTitle"));
    QCOMPARE(rules.placeholder(), QStringLiteral("e.g. Pull request"));
    rules.setField(QStringLiteral("Url"));
    QCOMPARE(rules.placeholder(), QStringLiteral("not yet reported by the agent"));
}

void TestAnalyticsControllers::failedSaveKeepsTheForm()
{
    // Every POST is refused with a 400 and a message, while the list still loads.
    m_server->setHandler(rulesPath, [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(400, R"({"message":"Priority is out of range."})");
        return CannedResponse::json(200, "[]");
    });
    CategoryRulesController rules;
    rules.setServices(m_services.get());
    rules.setRole(QStringLiteral("SuperAdministrator"));
    testsupport::waitFor(rules.load());
    QSignalSpy edited(&rules, &CategoryRulesController::rulesEdited);
    rules.setField(QStringLiteral("WindowTitle"));
    rules.setPattern(QStringLiteral("  Pull request "));
    rules.setCategory(QStringLiteral("Neutral"));
    // Not a number, so it is sent as priority 0 (see the body check below).
    rules.setPriorityText(QStringLiteral("seven"));
    testsupport::waitFor(rules.addNow());

    // After the failure every field is kept as typed, busy is cleared, and no edit is announced.
    QCOMPARE(rules.errorText(), QStringLiteral("Priority is out of range."));
    QCOMPARE(rules.pattern(), QStringLiteral("  Pull request "));
    QCOMPARE(rules.priorityText(), QStringLiteral("seven"));
    QCOMPARE(rules.field(), QStringLiteral("WindowTitle"));
    QCOMPARE(rules.category(), QStringLiteral("Neutral"));
    QVERIFY(!rules.busy());
    QCOMPARE(edited.count(), 0);
    // What was sent: the trimmed pattern, and the priority that was no number as 0.
    RecordedRequest sent;
    // Keeps the last POST made.
    for (const RecordedRequest &request : m_server->requests(rulesPath))
        if (request.method == "POST")
            sent = request;
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    QCOMPARE(body.value("field").toString(), QStringLiteral("WindowTitle"));
    QCOMPARE(body.value("pattern").toString(), QStringLiteral("Pull request"));
    QCOMPARE(body.value("category").toString(), QStringLiteral("Neutral"));
    // The -1 default separates a missing priority from a sent 0.
    QCOMPARE(body.value("priority").toInt(-1), 0);
}

void TestAnalyticsControllers::readOnlyMonitorCannotAdd()
{
    // A read-only role cannot change rules, so add and remove return without a request. Every
    // request the server saw is checked, and none may be a write.
    CategoryRulesController rules;
    rules.setServices(m_services.get());
    rules.setRole(QStringLiteral("ReadOnlyMonitor"));
    QVERIFY(!rules.canChange());
    rules.setPattern(QStringLiteral("chrome"));
    QVERIFY(!rules.canAdd());
    testsupport::waitFor(rules.addNow());
    testsupport::waitFor(rules.removeNow(QStringLiteral("r1")));
    for (const RecordedRequest &request : m_server->requests())
        QCOMPARE(request.method, QByteArray("GET"));
}

// Against the stand-in: a rule that makes the top application unproductive moves its time
// into the unproductive share once the summary reloads; deleting it moves it back.
void TestAnalyticsControllers::ruleAddedRecoloursTheSummary()
{
    // A real simulated service on a free port, signed in through its own API.
    sim::SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(signInAs(client));
    QVERIFY(api.hasAccessToken());
    Services services(&api);

    AnalyticsController analytics;
    analytics.setServices(&services);
    analytics.setPeriodHours(720);
    CategoryRulesController rules;
    rules.setServices(&services);
    rules.setRole(QStringLiteral("SuperAdministrator"));
    // An edited rule reloads the summary, which is how a new rule re-colours it.
    connect(&rules, &CategoryRulesController::rulesEdited, &analytics,
            &AnalyticsController::reload);
    testsupport::waitFor(analytics.load());
    testsupport::waitFor(rules.load());
    QVERIFY2(analytics.errorText().isEmpty(), qPrintable(analytics.errorText()));
    QVERIFY(analytics.loaded() && !analytics.empty());
    const QVariantList apps = analytics.topApplications();
    QVERIFY(!apps.isEmpty());
    // The top application's name becomes the rule's pattern, so the rule must reclassify that
    // application's time.
    const QString top = apps.first().toMap().value("name").toString();
    const int unproductiveBefore = analytics.unproductiveShare();
    const QString totalBefore = analytics.totalText();
    const qsizetype rulesBefore = rules.rules().size();

    rules.setPattern(top);
    rules.setCategory(QStringLiteral("Unproductive"));
    rules.setPriorityText(QStringLiteral("-1000"));
    QSignalSpy reloaded(&analytics, &AnalyticsController::summaryChanged);
    testsupport::waitFor(rules.addNow());
    QVERIFY2(rules.errorText().isEmpty(), qPrintable(rules.errorText()));
    // A successful add empties the pattern field and lists the new rule.
    QVERIFY(rules.pattern().isEmpty());
    QCOMPARE(rules.rules().size(), rulesBefore + 1);
    QString ruleId;
    for (const QVariant &rule : rules.rules())
        if (rule.toMap().value("pattern").toString() == top)
            ruleId = rule.toMap().value("id").toString();
    QVERIFY(!ruleId.isEmpty());
    QTRY_VERIFY(reloaded.count() >= 2 && analytics.loaded());
    // A rule only moves time between categories, so the total must stay the same.
    QCOMPARE(analytics.totalText(), totalBefore);
    QVERIFY2(
        analytics.unproductiveShare() > unproductiveBefore,
        qPrintable(
            QStringLiteral("%1 → %2").arg(unproductiveBefore).arg(analytics.unproductiveShare())));

    // Cleared so that only the removal's reload is counted.
    reloaded.clear();
    testsupport::waitFor(rules.removeNow(ruleId));
    QVERIFY2(rules.errorText().isEmpty(), qPrintable(rules.errorText()));
    QCOMPARE(rules.rules().size(), rulesBefore);
    QTRY_VERIFY(reloaded.count() >= 2 && analytics.loaded());
    // Deleting the rule brings back the earlier share exactly.
    QCOMPARE(analytics.unproductiveShare(), unproductiveBefore);

    // The stand-in refuses a pattern that is too short too.
    const SimReply refused =
        client.post(QStringLiteral("/api/activity-category-rules"),
                    {{"field", "Application"}, {"pattern", " x "}, {"category", "Productive"}},
                    bearer(api.accessToken()));
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.message(), QStringLiteral("A pattern must be at least 2 characters."));
}

QTEST_GUILESS_MAIN(TestAnalyticsControllers)
#include "tst_analytics_controllers.moc"
