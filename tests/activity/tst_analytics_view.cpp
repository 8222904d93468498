// The Analytics page and the activity list drawn offscreen, light and dark, against a fake
// service: the tiles and their footnotes (the fleet's and one workstation's), the cards, the
// empty state, the rules editor as an administrator and as a Read-Only Monitor, and the
// activity list's address cell (a link only for a web address), its screenshot overlay and a
// failed picture.
#include "activity/activity_samples_controller.h"
#include "activity/analytics_controller.h"
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ActivityPlugin)

namespace {

const QByteArray summaryPath = "/api/activity/summary";
const QByteArray rulesPath = "/api/activity-category-rules";

const char *summaryAnswer = R"({
    "totalSeconds": 30600, "productiveSeconds": 18360, "neutralSeconds": 6120,
    "unproductiveSeconds": 3060, "unknownSeconds": 3060,
    "topApplications": [
        {"applicationName": "Visual Studio <b>Code</b>", "totalSeconds": 12600},
        {"applicationName": "Chrome", "totalSeconds": 9000},
        {"applicationName": "Slack", "totalSeconds": 3600}]})";

const char *rulesAnswer = R"([
    {"id": "r1", "field": "Application", "pattern": "code", "category": "Productive", "priority": 10},
    {"id": "r2", "field": "Url", "pattern": "youtube.com", "category": "Unproductive", "priority": 5},
    {"id": "r3", "field": "Screen", "pattern": "<i>odd</i>", "category": "Neutral", "priority": 0}])";

QByteArray samplesAnswer()
{
    const QDateTime start(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
    const auto sample = [&](int i, const char *app, QJsonValue url, QJsonValue title,
                            QJsonValue task, const char *category, double seconds, QJsonValue ref) {
        return QJsonObject{{"id", QStringLiteral("a%1").arg(i)},
                           {"capturedUtc", start.addSecs(-600 * i).toString(Qt::ISODate)},
                           {"applicationName", app},
                           {"url", url},
                           {"windowTitle", title},
                           {"taskLabel", task},
                           {"category", category},
                           {"durationSeconds", seconds},
                           {"screenshotRef", ref}};
    };
    const QJsonArray items{sample(0, "Chrome", "https://github.com/northwind/api/pull/42",
                                  "Pull request #42", "Review API change", "Productive", 754,
                                  "shot-1"),
                           sample(1, "Chrome", "github.com/northwind/api", "GitHub",
                                  QJsonValue::Null, "Neutral", 61, QJsonValue::Null),
                           sample(2, "Edge", "javascript:alert(1)", "Untitled", QJsonValue::Null,
                                  "Unknown", 5, "shot-missing"),
                           sample(3, "Excel", QJsonValue::Null, "Budget <b>2026</b>.xlsx", "Budget",
                                  "Productive", 3725, QJsonValue::Null),
                           sample(4, "Explorer", QJsonValue::Null, QJsonValue::Null,
                                  QJsonValue::Null, "Unknown", 40, QJsonValue::Null)};
    return QJsonDocument(QJsonObject{{"items", items}, {"totalCount", 60}})
        .toJson(QJsonDocument::Compact);
}

QByteArray picture()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The text drawn by an item of that name inside the named item.
QString textIn(const ViewHarness &view, const char *outer, const char *inner)
{
    QQuickItem *within = view.find(outer);
    QQuickItem *item = within ? view.find(inner, within) : nullptr;
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestAnalyticsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void analyticsPage();
    void emptyPeriodAndReadOnlyMonitor();
    void activityList();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FleetModel> m_fleet;
};

void TestAnalyticsView::initTestCase()
{
    // Reduced motion is switched on once, before any view is loaded, so every view each test loads
    // starts with it.
    Theme::instance()->setReducedMotion(true);
}

void TestAnalyticsView::init()
{
    // Each test function gets a fresh server, client, services and fleet, so answers that one test
    // replaces, such as the empty summary, never reach the next.
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_server->setResponse(summaryPath, CannedResponse::json(200, summaryAnswer));
    m_server->setResponse(rulesPath, CannedResponse::json(200, rulesAnswer));
    // Two workstations come back: one with an employee name and one whose employee is null.
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-0101"},
        {"id": "vm-2", "name": "SPARE-02", "employeeName": null, "vmCode": "VM-0102"}],
        "totalCount": 2})"));
    // The activity answer is built once here; its five items stand for the first page of sixty.
    m_server->setResponse("/api/activity", CannedResponse::json(200, samplesAnswer()));
    // The status is 200, there are no headers yet, and the body is the PNG. Only "shot-1" gets an
    // answer, so "shot-missing" in row 2 has nothing to fetch.
    CannedResponse shot{200, {}, picture()};
    shot.withHeader("Content-Type", "image/png");
    m_server->setResponse("/api/activity/screenshots/shot-1", shot);
    m_fleet = std::make_unique<FleetModel>(m_api.get());
    // The fleet is filled directly instead of loaded, so the workstation names are there at once
    // for the footnote and the picker.
    FleetEntry dana;
    dana.id = QStringLiteral("vm-1");
    dana.employee = QStringLiteral("Dana Reyes");
    dana.vm = QStringLiteral("FIN-WS-01");
    FleetEntry spare;
    spare.id = QStringLiteral("vm-2");
    spare.vm = QStringLiteral("SPARE-02");
    m_fleet->setEntries({dana, spare});
}

void TestAnalyticsView::cleanup()
{
    // Teardown runs in reverse order of dependence: the fleet and the services use the client, and
    // the client talks to the server.
    m_fleet.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

void TestAnalyticsView::analyticsPage()
{
    // Each pass builds its own harness, so the light and dark runs share nothing but the services
    // and the fleet. The services are attached to the engine before the load so the page can find
    // them.
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        Services::attach(&view.engine(), m_services.get());
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/AnalyticsView"),
                           {{"fleet", QVariant::fromValue<QObject *>(m_fleet.get())},
                            {"role", "Administrator"}},
                           {1400, 1300}),
                 qPrintable(view.errors()));
        QCOMPARE(view.text("analyticsTitle"), QStringLiteral("Analytics"));
        QTRY_VERIFY(view.shown("analyticsTiles"));
        QVERIFY(!view.shown("analyticsEmpty"));
        QVERIFY(!view.shown("analyticsError"));
        QVERIFY(!view.shown("analyticsLoading"));
        // By default the 168-hour period (7 × 24, one week) is chosen, not the 24-hour one.
        QVERIFY(view.find("period168")->property("filled").toBool());
        QVERIFY(!view.find("period24")->property("filled").toBool());

        // 30600 s is 8.5 hours, shown as "8h 30m". With no workstation chosen, the footnote speaks
        // for the whole fleet.
        QTRY_COMPARE(textIn(view, "tileTotal", "statValue"), QStringLiteral("8h 30m"));
        QCOMPARE(textIn(view, "tileTotal", "statFootnote"), QStringLiteral("across the fleet"));
        // 18360 / 30600 = 0.6, so 60%. The footnote gives the same time as 18360 s = 5 h (18000 s)
        // plus 360 s, that is "5h 6m".
        QTRY_COMPARE(textIn(view, "tileProductive", "statValue"), QStringLiteral("60%"));
        QCOMPARE(textIn(view, "tileProductive", "statFootnote"), QStringLiteral("5h 6m"));
        // 3060 / 30600 = 0.1, so 10%.
        QTRY_COMPARE(textIn(view, "tileUnproductive", "statValue"), QStringLiteral("10%"));
        QTRY_COMPARE(textIn(view, "tileApplications", "statValue"), QStringLiteral("3"));
        // The application's name keeps its markup as literal text, so the tile must not read it as
        // rich text.
        QCOMPARE(textIn(view, "tileApplications", "statFootnote"),
                 QStringLiteral("Top: Visual Studio <b>Code</b>"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("▲ 60%")));

        // The split card: the total and four bars; the applications' bars against the first.
        QCOMPARE(view.text("splitTotal"), QStringLiteral("8h 30m"));
        // The unknown bucket is labelled "Uncategorised". 3060 s is 51 minutes, which is 10% of
        // the total.
        QCOMPARE(textIn(view, "splitBarUnknown", "barLabel"), QStringLiteral("Uncategorised"));
        QCOMPARE(textIn(view, "splitBarUnknown", "barFigure"), QStringLiteral("51m · 10%"));
        // 6120 s = 3600 s + 2520 s, that is "1h 42m", and it is 20% of 30600 s.
        QCOMPARE(textIn(view, "splitBarNeutral", "barFigure"), QStringLiteral("1h 42m · 20%"));
        QQuickItem *firstFill = view.find("barFill", view.find("topApplication0"));
        QQuickItem *secondFill = view.find("barFill", view.find("topApplication1"));
        QVERIFY(firstFill && secondFill);
        QVERIFY(firstFill->width() > 0);
        // Each application's bar is scaled against the first one: 9000 / 12600 ≈ 0.714, which
        // rounds to 71.
        QCOMPARE(qRound(100 * secondFill->width() / firstFill->width()), 71);

        // The rules, in the service's order, plain text, with an unknown field shown raw.
        QTRY_VERIFY(view.find("ruleRow2"));
        QCOMPARE(textIn(view, "ruleRow1", "ruleFieldLabel"), QStringLiteral("URL"));
        QCOMPARE(textIn(view, "ruleRow1", "rulePriorityText"), QStringLiteral("priority 5"));
        QCOMPARE(textIn(view, "ruleRow2", "ruleFieldLabel"), QStringLiteral("Screen"));
        QCOMPARE(textIn(view, "ruleRow2", "rulePatternText"), QStringLiteral("<i>odd</i>"));
        QVERIFY(view.shown("ruleAddRow"));
        // As an administrator, each row has a delete button, and its label names the rule by its
        // pattern.
        QVERIFY(view.find("ruleDelete", view.find("ruleRow0"))->isVisible());
        QCOMPARE(view.find("ruleDelete", view.find("ruleRow1"))->property("label").toString(),
                 QStringLiteral("Delete rule youtube.com"));
        // The add button starts disabled.
        QVERIFY(!view.find("ruleAdd")->isEnabled());
        view.snapshot(QStringLiteral("analytics-fleet"));

        // One workstation: the footnote names it.
        auto *controller = view.root()->property("controller").value<AnalyticsController *>();
        QVERIFY(controller);
        controller->setVmId(QStringLiteral("vm-1"));
        QTRY_COMPARE(textIn(view, "tileTotal", "statFootnote"),
                     QStringLiteral("Dana Reyes · FIN-WS-01"));
        QCOMPARE(view.find("analyticsWorkstation")->property("currentText").toString(),
                 QStringLiteral("Dana Reyes · FIN-WS-01"));
        // Each pass closes its view before the harness goes out of scope.
        view.close();
    }
}

void TestAnalyticsView::emptyPeriodAndReadOnlyMonitor()
{
    // The all-zero summary and the empty rules list are set before the loop, so both the light and
    // the dark pass see them.
    m_server->setResponse(summaryPath, CannedResponse::json(200, R"({"totalSeconds": 0,
        "productiveSeconds": 0, "neutralSeconds": 0, "unproductiveSeconds": 0,
        "unknownSeconds": 0, "topApplications": []})"));
    m_server->setResponse(rulesPath, CannedResponse::json(200, "[]"));
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        Services::attach(&view.engine(), m_services.get());
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/AnalyticsView"),
                           {{"fleet", QVariant::fromValue<QObject *>(m_fleet.get())},
                            {"role", "ReadOnlyMonitor"}},
                           {1400, 900}),
                 qPrintable(view.errors()));
        // An empty period replaces the tiles and the cards with the empty state. The rules section
        // then shows its own hint.
        QTRY_VERIFY(view.shown("analyticsEmpty"));
        QCOMPARE(view.text("analyticsEmptyTitle"),
                 QStringLiteral("No activity recorded for this period"));
        QVERIFY(!view.shown("analyticsTiles"));
        QVERIFY(!view.shown("analyticsCards"));
        QTRY_VERIFY(view.shown("rulesEmpty"));
        QCOMPARE(view.text("rulesEmptyHint"),
                 QStringLiteral("An administrator can add rules here, and the split at the top of "
                                "this page will fill in."));
        // As a Read-Only Monitor there is no add row, but the explanation of the rules stays.
        QVERIFY(!view.shown("ruleAddRow"));
        QVERIFY(view.shown("rulesExplanation"));
        view.snapshot(QStringLiteral("analytics-empty-readonly"));
        view.close();
    }
}

void TestAnalyticsView::activityList()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        Services::attach(&view.engine(), m_services.get());
        // The list loads with no initial properties. The workstation picker starts on the first
        // workstation in the answer, shown as "name (employee)".
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/ActivitySamplesView"), {},
                           {1400, 800}),
                 qPrintable(view.errors()));
        // Row 4 is the last of the five items, so once it exists every row has been drawn.
        QTRY_VERIFY(view.find("sampleRow4"));
        QCOMPARE(view.find("samplesWorkstation")->property("currentText").toString(),
                 QStringLiteral("FIN-WS-01 (Dana Reyes)"));
        // All categories are chosen at first, so no category is sent with the query.
        QVERIFY(view.find("samplesCategoryAll")->property("filled").toBool());
        QVERIFY(!view.find("samplesCategoryProductive")->property("filled").toBool());

        // A web address is a link; the rest is plain text.
        const auto cell = [&](int row, const char *name) {
            const QByteArray rowName = "sampleRow" + QByteArray::number(row);
            return view.find(name, view.find(rowName.constData()));
        };
        // Only row 0's address has a scheme that makes it a web address, so only that row shows a
        // link in place of the window cell.
        QVERIFY(cell(0, "sampleLink")->isVisible());
        QVERIFY(!cell(0, "sampleWindow")->isVisible());
        for (int row : {1, 2, 3, 4}) {
            QVERIFY2(!cell(row, "sampleLink")->isVisible(), qPrintable(QString::number(row)));
            QVERIFY(cell(row, "sampleWindow")->isVisible());
        }
        // An address without a scheme, or with a non-web scheme, stays plain text in the window
        // cell.
        QCOMPARE(cell(1, "sampleWindow")->property("text").toString(),
                 QStringLiteral("github.com/northwind/api"));
        QCOMPARE(cell(2, "sampleWindow")->property("text").toString(),
                 QStringLiteral("javascript:alert(1)"));
        QCOMPARE(cell(3, "sampleWindow")->property("text").toString(),
                 QStringLiteral("Budget <b>2026</b>.xlsx"));
        // The window title keeps its markup as literal characters because the cell's format is
        // plain text.
        QCOMPARE(cell(3, "sampleWindow")->property("textFormat").toInt(), int(Qt::PlainText));
        // A null window title and a null task are both shown as "—".
        QCOMPARE(cell(4, "sampleWindow")->property("text").toString(), QStringLiteral("—"));
        QCOMPARE(cell(4, "sampleTask")->property("text").toString(), QStringLiteral("—"));
        // 754 s = 12 × 60 + 34, shown as "12m 34s". 3725 s = 3600 + 120 + 5; once there are hours
        // the seconds are dropped, giving "1h 2m".
        QCOMPARE(cell(0, "sampleDuration")->property("text").toString(), QStringLiteral("12m 34s"));
        QCOMPARE(cell(3, "sampleDuration")->property("text").toString(), QStringLiteral("1h 2m"));
        // The screenshot button shows only where the sample has a screenshot reference; row 1's is
        // null.
        QVERIFY(cell(0, "sampleScreenshot")->isVisible());
        QVERIFY(!cell(1, "sampleScreenshot")->isVisible());

        // More than a page: the range and the arrows.
        QVERIFY(view.shown("samplesPager"));
        // totalCount 60 with five items on the first page gives "1–5 of 60". On page 1 only Next
        // is enabled.
        QCOMPARE(view.text("samplesRange"), QStringLiteral("1–5 of 60"));
        QVERIFY(!view.find("samplesPrevious")->isEnabled());
        QVERIFY(view.find("samplesNext")->isEnabled());
        view.snapshot(QStringLiteral("activity-list"));

        // The screenshot in the overlay; Escape closes it and lets the picture go.
        auto *samples = view.root()->property("controller").value<ActivitySamplesController *>();
        QVERIFY(samples);
        // Clicking opens the overlay through the controller. The title shows the sample's task
        // label, and status 1 is the Image's Ready state once the PNG has decoded.
        view.click(cell(0, "sampleScreenshot"));
        QTRY_VERIFY(samples->screenshotOpen());
        QTRY_VERIFY(view.findShown("screenshotOverlayTitle"));
        QCOMPARE(view.findShown("screenshotOverlayTitle")->property("text").toString(),
                 QStringLiteral("Review API change"));
        QTRY_COMPARE(view.findShown("screenshotOverlayPicture")->property("status").toInt(), 1);
        // The snapshot waits for the opening transition so it captures the overlay fully shown.
        QTest::qWait(300); // the opening transition
        view.snapshot(QStringLiteral("activity-screenshot"));
        // Escape closes the overlay, and the controller also clears the picture's source.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!samples->screenshotOpen());
        QVERIFY(samples->screenshotSource().isEmpty());
        QTRY_VERIFY(!view.findShown("screenshotOverlayTitle"));

        // A picture that cannot be fetched: the overlay closes and the box says so.
        samples->openScreenshot(2);
        QTRY_VERIFY(!samples->screenshotOpen());
        QTRY_VERIFY(view.shown("samplesError"));
        QCOMPARE(textIn(view, "samplesError", "errorText"),
                 QStringLiteral("Failed to load the screenshot."));

        // A category goes back to page 1 and is sent.
        samples->next();
        QTRY_COMPARE(samples->page(), 2);
        view.click("samplesCategoryProductive");
        QTRY_COMPARE(samples->page(), 1);
        QVERIFY(view.find("samplesCategoryProductive")->property("filled").toBool());
        QTRY_VERIFY(
            m_server->requests("/api/activity").last().target.contains("category=Productive"));
        view.close();
    }
}

int main(int argc, char *argv[])
{
    // The time zone is set before the application starts, and tzset makes the C library read it
    // again. The locale is fixed so numbers and durations are formatted the same on every machine.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestAnalyticsView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_analytics_view.moc"
