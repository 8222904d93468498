// A workstation's daily report against the stand-in service: a day without a report is the
// empty state, generating shows the answer, a changed day drops the older generation's answer,
// and a failed generation keeps the report shown.
#include "activity/report_controller.h"
#include "core/api_client.h"
#include "core/db/database.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QLoggingCategory>
#include <QTest>
#include <QTimeZone>

namespace {

QString vmOf(sim::SimServer &server, const char *code)
{
    return server.database()
        .one(QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = ?"),
             {QLatin1String(code)})
        ->value(0)
        .toString();
}

sim::SimConfig hookedConfig()
{
    sim::SimConfig config = quickSimConfig();
    config.testHooks = true;
    return config;
}

// A day of the past with no report and no activity.
const QDate quietDay(2020, 3, 4);

} // namespace

class TestReportController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noReportThenGenerated();
    void dayChangedWhileGeneratingDropsTheAnswer();
    void failedGenerationKeepsTheReport();
    void refusesDaysAfterToday();

private:
    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    QString m_vm;
};

void TestReportController::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestReportController::init()
{
    m_server = std::make_unique<sim::SimServer>(hookedConfig());
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_api = std::make_unique<ApiClient>(m_server->baseUrl().toString());
    m_api->setAccessToken(signInAs(*m_client));
    QVERIFY(m_api->hasAccessToken());
    m_services = std::make_unique<Services>(m_api.get());
    m_vm = vmOf(*m_server, "VM-0041");
    QVERIFY(!m_vm.isEmpty());
}

void TestReportController::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_client.reset();
    m_server.reset();
}

void TestReportController::noReportThenGenerated()
{
    ReportController report;
    report.setServices(m_services.get());
    QCOMPARE(report.day(), QDateTime::currentDateTimeUtc().date());
    QCOMPARE(report.latestDay(), report.dayText());
    report.setVmId(m_vm); // opening reads the day's report
    QVERIFY(report.loading());
    QTRY_VERIFY(!report.loading());
    // Today has no report yet: that is no failure.
    QVERIFY(!report.hasReport());
    QVERIFY(report.showEmpty());
    QCOMPARE(report.errorText(), QString());
    QCOMPARE(report.generateLabel(), QStringLiteral("Generate report"));

    QCoro::Task<> generating = report.generateNow();
    QVERIFY(report.generating());
    QCOMPARE(report.generateLabel(), QStringLiteral("Generating…"));
    testsupport::waitFor(std::move(generating));
    QVERIFY2(report.errorText().isEmpty(), qPrintable(report.errorText()));
    QVERIFY(report.hasReport());
    QVERIFY(!report.showEmpty());
    QCOMPARE(report.generateLabel(), QStringLiteral("Regenerate"));
    QCOMPARE(report.pillText(), QStringLiteral("Template"));
    QCOMPARE(report.pillTooltip(),
             QStringLiteral("Deterministic summary (no Claude key configured)"));
    QVERIFY(!report.narrative().isEmpty());
    QVERIFY(report.productivityText().startsWith(QStringLiteral("PRODUCTIVITY · ")));
    QVERIFY(report.productivityText().endsWith(QStringLiteral(" tracked")));
    QVERIFY(report.topApps().size() <= 5);
    QVERIFY(report.generatedText().startsWith(QStringLiteral("Generated ")));
    const QString narrative = report.narrative();

    // Opened again, the stored report is read.
    ReportController again;
    again.setServices(m_services.get());
    again.setVmId(m_vm);
    QTRY_VERIFY(!again.loading());
    QVERIFY(again.hasReport());
    QCOMPARE(again.narrative(), narrative);

    // Another day has none: the report shown goes with the day.
    QVERIFY(again.setDay(quietDay));
    QVERIFY(!again.hasReport());
    QTRY_VERIFY(!again.loading());
    QVERIFY(again.showEmpty());
}

void TestReportController::dayChangedWhileGeneratingDropsTheAnswer()
{
    ReportController report;
    report.setServices(m_services.get());
    report.setVmId(m_vm);
    QTRY_VERIFY(!report.loading());

    const QString generatePath = QStringLiteral("/api/vms/%1/reports/generate").arg(m_vm);
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/audit/slow-answers"),
                        {{"path", generatePath}, {"delayMs", 600}})
                 .status,
             200);
    QCoro::Task<> generating = report.generateNow();
    QVERIFY(report.generating());
    // The administrator picks another day before the answer for today comes.
    QVERIFY(report.setDay(quietDay));
    QVERIFY(!report.generating());
    QTRY_VERIFY(!report.loading());
    testsupport::waitFor(std::move(generating)); // today's report has arrived: dropped
    QCOMPARE(report.day(), quietDay);
    QVERIFY(!report.hasReport());
    QVERIFY(report.showEmpty());
    QCOMPARE(report.generateLabel(), QStringLiteral("Generate report"));

    // The same holds for another workstation.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/audit/slow-answers"),
                        {{"path", QStringLiteral("/api/vms/%1/reports/%2")
                                      .arg(m_vm, QDateTime::currentDateTimeUtc().date().toString(
                                                     Qt::ISODate))},
                         {"delayMs", 600}})
                 .status,
             200);
    QVERIFY(report.setDay(QDateTime::currentDateTimeUtc().date()));
    QVERIFY(report.loading());
    report.setVmId(vmOf(*m_server, "VM-0044"));
    QTRY_VERIFY(!report.loading());
    QVERIFY(!report.hasReport()); // the other workstation has none yet
    QTest::qWait(800);            // the first workstation's report comes late
    QVERIFY(!report.hasReport());
}

void TestReportController::failedGenerationKeepsTheReport()
{
    ReportController report;
    report.setServices(m_services.get());
    report.setVmId(m_vm);
    QTRY_VERIFY(!report.loading());
    testsupport::waitFor(report.generateNow());
    QVERIFY(report.hasReport());
    const QString narrative = report.narrative();

    // The service refuses the next generation (the access token is no longer good and cannot
    // be renewed).
    m_api->setAccessToken(QStringLiteral("no-longer-valid"));
    testsupport::waitFor(report.generateNow());
    QVERIFY(!report.errorText().isEmpty());
    QVERIFY(!report.generating());
    QVERIFY(report.hasReport());
    QCOMPARE(report.narrative(), narrative);
    QCOMPARE(report.generateLabel(), QStringLiteral("Regenerate"));
}

void TestReportController::refusesDaysAfterToday()
{
    ReportController report;
    report.setServices(m_services.get());
    const QDate today = QDateTime::currentDateTimeUtc().date();
    QVERIFY(!report.setDay(today.addDays(1)));
    QVERIFY(!report.setDay(QDate()));
    report.setDayText(QStringLiteral("not a day"));
    QCOMPARE(report.day(), today);
    QVERIFY(report.setDay(today.addDays(-1)));
    QCOMPARE(report.dayText(), today.addDays(-1).toString(Qt::ISODate));

    // The day starts on the clock's UTC date, west of Greenwich already tomorrow.
    const QDateTime evening(QDate(2026, 3, 4), QTime(21, 30), QTimeZone("America/New_York"));
    report.setClock([evening] { return evening; });
    QCOMPARE(report.dayText(), QStringLiteral("2026-03-05"));
    QCOMPARE(report.latestDay(), QStringLiteral("2026-03-05"));
}

QTEST_GUILESS_MAIN(TestReportController)

#include "tst_report_controller.moc"
