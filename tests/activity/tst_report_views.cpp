// The report view and the "Veltra AI" insights panel, drawn offscreen in light and dark: the
// checks read what is drawn (texts, shown items, the bar's drawn widths).
#include "activity/report_controller.h"
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/dashboard_rules.h"
#include "live/fleet_entry.h"
#include "live/fleet_model.h"
#include "live/live_state.h"
#include "shell/console_shell.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ActivityPlugin)

namespace {

const QString vmId = QStringLiteral("9d2c41f0");

QByteArray todayPath()
{
    return "/api/vms/9d2c41f0/reports/" +
           QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toUtf8();
}

// Shares rounded to 34 + 33 + 34 = 101 %, seven applications, no websites, markup in the
// narrative.
const QByteArray roundedReport = R"({"model":"template",
    "narrative":"Mostly <b>coding</b> today.","totalSeconds":10100,
    "productiveSeconds":3400,"neutralSeconds":3300,"unproductiveSeconds":3400,
    "breakCount":1,"breakSeconds":900,
    "topApps":[{"name":"Editor","seconds":3600},{"name":"Terminal","seconds":1800},
               {"name":"Browser","seconds":1500},{"name":"Chat","seconds":900},
               {"name":"Mail","seconds":600},{"name":"Calendar","seconds":300},
               {"name":"Notes","seconds":59}],
    "topSites":[],"taskHighlights":["Reviewing <i>PR</i> 12","Sprint planning"],
    "generatedUtc":"2026-03-04T18:30:00Z"})";

const QByteArray emptyDayReport = R"({"model":"claude-3-5-haiku","narrative":"Nothing tracked.",
    "totalSeconds":0,"productiveSeconds":0,"neutralSeconds":0,"unproductiveSeconds":0,
    "breakCount":0,"breakSeconds":0,"topApps":[],"topSites":[{"host":"docs.example.com",
    "seconds":120}],"taskHighlights":[],"generatedUtc":"2026-03-04T18:30:00Z"})";

FleetEntry entry(const QString &id, const QString &status)
{
    FleetEntry e;
    e.id = id;
    e.employee = QStringLiteral("Employee ") + id;
    e.initials = fleet::initialsOf(e.employee);
    e.vm = QStringLiteral("NW-") + id;
    e.vmId = QStringLiteral("VM-") + id;
    e.status = status;
    return e;
}

} // namespace

class TestReportViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportDrawn_data();
    void reportDrawn();
    void emptyDayThenGenerated();
    void zeroTotalDrawsAnEmptyBar();
    void insightsPanelFollowsTheFleet();
    void buttonOpensAndClosesThePanel();
    void topBarShowsTheButtonAfterTheBell_data();
    void topBarShowsTheButtonAfterTheBell();

private:
    bool loadReport(ViewHarness &view);

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestReportViews::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
}

void TestReportViews::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestReportViews::loadReport(ViewHarness &view)
{
    Services::attach(&view.engine(), m_services.get());
    const bool loaded = view.loadData(R"(
        import QtQuick
        import VeltraTeam.Design
        import VeltraTeam.Activity
        Rectangle {
            color: Theme.panel
            MachineReportTab {
                x: 20; y: 20; width: parent.width - 40
                vmId: ")" + vmId.toUtf8() +
                                          R"("
            }
        })",
                                      QUrl(QStringLiteral("qrc:/tst_report_views/Report.qml")), {},
                                      {480, 900}); // the drawer's width
    if (!loaded)
        qWarning("%s", qPrintable(view.errors()));
    return loaded;
}

void TestReportViews::reportDrawn_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestReportViews::reportDrawn()
{
    QFETCH(bool, dark);
    m_server->setResponse(todayPath(), CannedResponse::json(200, roundedReport));
    ViewHarness view;
    view.setDark(dark);
    QVERIFY(loadReport(view));
    QTRY_VERIFY(view.shown("reportBody"));
    QVERIFY(!view.shown("reportEmpty"));
    QVERIFY(!view.shown("reportError"));
    QCOMPARE(m_server->requestCount(todayPath()), 1);

    const QStringList texts = view.visibleTexts();
    for (const char *text :
         {"DAY", "End-of-day summary", "Template", "PRODUCTIVITY · 2h 48m tracked", "1 break · 15m",
          "34% productive", "33% neutral", "34% unproductive", "TOP APPLICATIONS", "TOP WEBSITES",
          "—", "TASKS OBSERVED", "Regenerate"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    // Text from the service is drawn as it came, never as markup.
    QCOMPARE(view.text("narrative"), QStringLiteral("Mostly <b>coding</b> today."));
    QCOMPARE(view.find("narrative")->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(texts.contains(QStringLiteral("Reviewing <i>PR</i> 12")));
    QCOMPARE(view.find("modelPillHint")->property("hint").toString(),
             QStringLiteral("Deterministic summary (no Claude key configured)"));

    // The first five applications with their times; no websites reads "—".
    const QList<QQuickItem *> apps = view.findAll("topRow", view.find("topApps"));
    QCOMPARE(apps.size(), 5);
    QCOMPARE(view.text("topName"), QStringLiteral("Editor"));
    QCOMPARE(view.text("topDuration"), QStringLiteral("1h"));
    QVERIFY(!texts.contains(QStringLiteral("Calendar")));
    QVERIFY(view.findAll("topRow", view.find("topSites")).isEmpty());
    QCOMPARE(view.findAll("taskChip").size(), 2);
    QVERIFY(view.text("generatedText").startsWith(QStringLiteral("Generated ")));

    // 101 % printed, at most the whole bar drawn.
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    const qreal bar = view.find("productivityBar")->width();
    const qreal productive = view.find("productiveSegment")->width();
    const qreal neutral = view.find("neutralSegment")->width();
    const qreal unproductive = view.find("unproductiveSegment")->width();
    QVERIFY(bar > 100);
    QVERIFY(qAbs(productive - 0.34 * bar) < 0.5);
    QVERIFY(qAbs(neutral - 0.33 * bar) < 0.5);
    QVERIFY(unproductive > 0);
    QVERIFY(productive + neutral + unproductive <= bar + 0.5);
    QCOMPARE(view.drawnOpacity("productiveSegment"), 1.0);
    view.snapshot(QStringLiteral("report-view"));
}

void TestReportViews::emptyDayThenGenerated()
{
    m_server->setResponse(
        todayPath(), CannedResponse::json(404, R"({"message":"No report for this day yet."})"));
    ViewHarness view;
    QVERIFY(loadReport(view));
    QTRY_VERIFY(view.shown("reportEmpty"));
    // A 404 is the day's normal state, not a failure.
    QVERIFY(!view.shown("reportError"));
    QVERIFY(!view.shown("reportBody"));
    const QStringList texts = view.visibleTexts();
    QVERIFY(texts.contains(QStringLiteral("No report for this day yet")));
    QVERIFY(texts.contains(
        QStringLiteral("Generate one to summarise the employee's apps, sites and tasks.")));
    QCOMPARE(view.text("generateButton"), QStringLiteral("Generate report"));
    view.snapshot(QStringLiteral("report-view-empty"));

    // Generating: the button waits, then the report shows.
    m_server->setResponse("/api/vms/9d2c41f0/reports/generate",
                          CannedResponse::json(200, roundedReport, /*hold=*/true));
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    view.click("generateButton");
    QTRY_COMPARE(m_server->heldCount("/api/vms/9d2c41f0/reports/generate"), 1);
    QTRY_VERIFY(view.visibleTexts().contains(QStringLiteral("Generating…")));
    QVERIFY(!view.find("generateButton")->isEnabled() ||
            view.find("generateButton")->property("busy").toBool());
    const RecordedRequest request =
        m_server->requests("/api/vms/9d2c41f0/reports/generate").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body,
             "{\"date\":\"" +
                 QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toUtf8() + "\"}");
    m_server->release("/api/vms/9d2c41f0/reports/generate");
    QTRY_VERIFY(view.shown("reportBody"));
    QVERIFY(!view.shown("reportEmpty"));
    QCOMPARE(view.text("generateButton"), QStringLiteral("Regenerate"));

    // A failed regeneration shows the service's text and keeps the report.
    m_server->setResponse("/api/vms/9d2c41f0/reports/generate",
                          CannedResponse::json(503, R"({"message":"Report writer <b>busy</b>"})"));
    view.click("generateButton");
    QTRY_VERIFY(view.shown("reportError"));
    QCOMPARE(view.text("errorText"), QStringLiteral("Report writer <b>busy</b>"));
    QVERIFY(view.shown("reportBody"));
    QCOMPARE(view.text("narrative"), QStringLiteral("Mostly <b>coding</b> today."));
    QTRY_COMPARE(view.text("generateButton"), QStringLiteral("Regenerate"));
    QVERIFY(view.find("generateButton")->isEnabled());
    view.snapshot(QStringLiteral("report-view-generate-failed"));
}

void TestReportViews::zeroTotalDrawsAnEmptyBar()
{
    m_server->setResponse(todayPath(), CannedResponse::json(200, emptyDayReport));
    ViewHarness view;
    QVERIFY(loadReport(view));
    QTRY_VERIFY(view.shown("reportBody"));
    const QStringList texts = view.visibleTexts();
    for (const char *text : {"claude-3-5-haiku", "PRODUCTIVITY · 0m tracked", "0% productive",
                             "0% neutral", "0% unproductive", "docs.example.com", "2m", "—"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QCOMPARE(view.find("modelPillHint")->property("hint").toString(),
             QStringLiteral("Written by claude-3-5-haiku"));
    QVERIFY(!view.shown("breaksText"));
    QVERIFY(!view.shown("tasksObserved"));
    for (const char *segment : {"productiveSegment", "neutralSegment", "unproductiveSegment"})
        QCOMPARE(view.find(segment)->width(), 0.0);
    view.snapshot(QStringLiteral("report-view-zero"));
}

void TestReportViews::insightsPanelFollowsTheFleet()
{
    FleetModel fleet(m_api.get());
    for (bool dark : {false, true}) {
        fleet.setEntries({});
        ViewHarness view;
        view.setDark(dark);
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/InsightsPanel"),
                           {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, {380, 760}),
                 qPrintable(view.errors()));
        const auto figure = [&view](const char *name) {
            return view.find("figureValue", view.find(name))->property("text").toString();
        };
        QStringList texts = view.visibleTexts();
        for (const char *text :
             {"Veltra AI", "Rule-based system insights", "SYSTEM SNAPSHOT", "Connected VMs",
              "Offline", "Need attention", "Total enrolled",
              "No VMs are enrolled yet, so there is nothing to report.",
              "These are rules over current VM status, not a language model — there is no "
              "free-text assistant in this build. Informational only · cannot control employee "
              "VMs."})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QCOMPARE(figure("connectedFigure"), QStringLiteral("0 / 0"));
        QCOMPARE(figure("offlineFigure"), QStringLiteral("0"));
        QCOMPARE(figure("attentionFigure"), QStringLiteral("0"));
        QCOMPARE(figure("totalFigure"), QStringLiteral("0"));
        QCOMPARE(view.findAll("insight").size(), dashboard::fleetInsights({}).size());
        view.snapshot(QStringLiteral("insights-panel-empty"));

        // The fleet changes: the figures and remarks follow, nothing is fetched.
        const QList<FleetEntry> entries{entry("1", "connected"),    entry("2", "connected"),
                                        entry("3", "offline"),      entry("4", "error"),
                                        entry("5", "agentStopped"), entry("6", "connecting")};
        fleet.setEntries(entries);
        QTRY_COMPARE(figure("connectedFigure"), QStringLiteral("2 / 6"));
        QCOMPARE(figure("offlineFigure"), QStringLiteral("1"));
        QCOMPARE(figure("attentionFigure"), QStringLiteral("2"));
        QCOMPARE(figure("totalFigure"), QStringLiteral("6"));
        QVERIFY(!view.shown("nothingToReport"));
        const QList<dashboard::Insight> expected = dashboard::fleetInsights(entries);
        QVERIFY(!expected.isEmpty());
        const QList<QQuickItem *> shown = view.findAll("insightText");
        QCOMPARE(shown.size(), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            QCOMPARE(shown.at(i)->property("text").toString(), expected.at(i).text);
        texts = view.visibleTexts();
        QVERIFY(texts.contains(expected.first().text));
        // Each figure in its tone: the total blue, the others by their count.
        const auto colour = [&view](const char *name) {
            return view.find("figureValue", view.find(name))->property("color").value<QColor>();
        };
        QVERIFY(colour("connectedFigure") != colour("offlineFigure"));
        QVERIFY(colour("offlineFigure") != colour("attentionFigure"));
        QVERIFY(colour("attentionFigure") != colour("totalFigure"));
        QCOMPARE(m_server->requests().size(), 0);
        view.snapshot(QStringLiteral("insights-panel"));
    }
}

void TestReportViews::buttonOpensAndClosesThePanel()
{
    LiveState live(m_services.get(), nullptr);
    LiveState::setInstance(&live);
    live.fleet()->setEntries({entry("1", "connected"), entry("2", "offline")});
    ViewHarness view;
    QVERIFY2(view.loadData(R"(
        import QtQuick
        import VeltraTeam.Design
        import VeltraTeam.Activity
        Rectangle {
            color: Theme.window
            Rectangle { width: parent.width; height: 64; color: Theme.panel
                VeltraAiButton { anchors.right: parent.right; anchors.rightMargin: 80
                                 anchors.verticalCenter: parent.verticalCenter }
            }
        })",
                           QUrl(QStringLiteral("qrc:/tst_report_views/Button.qml")), {},
                           {1280, 800}),
             qPrintable(view.errors()));
    QCOMPARE(view.text("veltraAiButton"), QStringLiteral("Veltra AI"));
    QVERIFY(!view.findShown("insightsPanel"));

    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    view.click("veltraAiButton");
    QTRY_VERIFY(view.findShown("insightsPanel"));
    QQuickItem *panel = view.findShown("insightsPanel");
    QTRY_COMPARE(panel->width(), 380.0);
    const QRectF drawn = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    QCOMPARE(drawn.right(), 1280.0); // at the window's right edge
    QCOMPARE(drawn.top(), 64.0);     // under the bar
    QCOMPARE(drawn.bottom(), 800.0);
    QCOMPARE(view.find("figureValue", view.findShown("connectedFigure"))->property("text"),
             QVariant(QStringLiteral("1 / 2")));
    view.snapshot(QStringLiteral("insights-open"));

    // The button closes it again, as do Escape and the close button.
    view.click("veltraAiButton");
    QTRY_VERIFY(!view.findShown("insightsPanel"));
    view.click("veltraAiButton");
    QTRY_VERIFY(view.findShown("insightsPanel"));
    QTest::keyClick(view.window(), Qt::Key_Escape);
    QTRY_VERIFY(!view.findShown("insightsPanel"));
    view.click("veltraAiButton");
    QTRY_VERIFY(view.findShown("insightsClose"));
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    view.click(view.findShown("insightsClose"));
    QTRY_VERIFY(!view.findShown("insightsPanel"));
    view.close();
    LiveState::setInstance(nullptr);
}

void TestReportViews::topBarShowsTheButtonAfterTheBell_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("buttonText");
    QTest::newRow("wide") << 1280 << QStringLiteral("Veltra AI");
    // Little room: the icon alone, its name as the tooltip.
    QTest::newRow("narrow") << 1024 << QString();
}

void TestReportViews::topBarShowsTheButtonAfterTheBell()
{
    QFETCH(int, width);
    QFETCH(QString, buttonText);
    LiveState live(m_services.get(), nullptr);
    LiveState::setInstance(&live);
    live.fleet()->setEntries({entry("1", "connected"), entry("2", "offline")});
    // The frame's tools as the live and activity areas install them, in the console's top bar.
    ConsoleShell *shell = ConsoleShell::create(nullptr, nullptr);
    if (shell->frameParts().value(QStringLiteral("tools")).toList().isEmpty()) {
        shell->addFramePart(QStringLiteral("tools"),
                            QUrl(QStringLiteral("qrc:/VeltraTeam/Live/AlertsBell.qml")));
        shell->addFramePart(QStringLiteral("tools"),
                            QUrl(QStringLiteral("qrc:/VeltraTeam/Activity/VeltraAiButton.qml")));
    }
    ViewHarness view;
    QVERIFY2(view.loadData(R"(
        import QtQuick
        import VeltraTeam.Design
        import VeltraTeam.Shell
        Rectangle {
            color: Theme.window
            TopBar {
                objectName: "topBar"
                width: parent.width
                tools: Repeater {
                    model: ConsoleShell.frameParts.tools
                    delegate: Loader {
                        required property url modelData
                        source: modelData
                    }
                }
            }
        })",
                           QUrl(QStringLiteral("qrc:/tst_report_views/TopBar.qml")), {},
                           {width, 200}),
             qPrintable(view.errors()));
    QTRY_VERIFY(view.find("veltraAiButton"));
    QVERIFY(view.find("bellButton"));
    QVERIFY(QQuickTest::qWaitForPolish(view.window()));
    QCOMPARE(view.text("veltraAiButton"), buttonText);
    QQuickItem *bell = view.find("alertsBell");
    QQuickItem *ai = view.find("veltraAi");
    const QRectF bar = view.find("topBar")->mapRectToScene(
        QRectF(0, 0, view.find("topBar")->width(), view.find("topBar")->height()));
    const QRectF bellRect = bell->mapRectToScene(QRectF(0, 0, bell->width(), bell->height()));
    const QRectF aiRect = ai->mapRectToScene(QRectF(0, 0, ai->width(), ai->height()));
    QVERIFY(bellRect.right() <= aiRect.left());
    QVERIFY(bar.contains(aiRect));
    QVERIFY(ai->width() >= ai->implicitWidth() - 1);
    view.snapshot(QStringLiteral("topbar-veltra-ai-") + QString::number(width));
    view.close();
    LiveState::setInstance(nullptr);
}

QTEST_MAIN(TestReportViews)

#include "tst_report_views.moc"
