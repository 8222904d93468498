// The screenshots panel drawn offscreen, light and dark, against a fake service with real
// pictures: the header, the range bar, the day headers, tiles (only those in sight exist),
// "Unavailable", a service's markup drawn as text, the viewer opened from a loaded tile and
// closed by Escape, and the empty body under a range. Local days are Berlin's.
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "media/screenshots_panel.h"
#include "view_harness.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)

namespace {

const QByteArray pagePath = "/api/vms/vm-1/screenshots/page";
const QByteArray daysPath = "/api/vms/vm-1/screenshots/days";

// A desktop-like picture: a title bar and a few windows in the shot's colour.
QByteArray pictureOf(int seed)
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 60, 235));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1280, 36, QColor(40, 44, 52));
    painter.fillRect(80 + seed % 5 * 30, 120, 720, 480, Qt::white);
    painter.fillRect(80 + seed % 5 * 30, 120, 720, 32,
                     QColor::fromHsv((seed * 47) % 360, 160, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pageJson(int count, qint64 total)
{
    static const char *categories[] = {"Productive", "Neutral", "Unproductive", "Unknown"};
    QJsonArray items;
    // Newest first, every 20 minutes back from 10:00 UTC on the 4th: three days in the page.
    const QDateTime start(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        QJsonObject o{{"id", QStringLiteral("s%1").arg(i)},
                      {"capturedUtc", start.addSecs(-1200 * i).toString(Qt::ISODate)},
                      {"category", categories[i % 4]},
                      {"applicationName", i == 1 ? "Code <b>Editor</b>" : "Browser"},
                      {"windowTitle", "Quarterly report – draft"},
                      {"url", "https://intranet.example/reports/q1"}};
        if (i != 2) // one without a picture
            o.insert("screenshotRef", QStringLiteral("pic-%1").arg(i % 6));
        items.append(o);
    }
    return QJsonDocument(QJsonObject{{"items", items}, {"totalCount", total}})
        .toJson(QJsonDocument::Compact);
}

// Whether any item of that name is drawn (tiles repeat their names).
bool anyShown(const ViewHarness &view, const char *name)
{
    const QList<QQuickItem *> items = view.findAll(name);
    return std::any_of(items.begin(), items.end(),
                       [](QQuickItem *item) { return item->isVisible() && item->opacity() > 0; });
}

} // namespace

class TestScreenshotsView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void panelDrawnInBothThemes();

private:
    bool loadPanel(ViewHarness &view, bool canDelete);

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestScreenshotsView::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_server->setResponse(pagePath, CannedResponse::json(200, pageJson(100, 130)));
    m_server->setResponse(daysPath, CannedResponse::json(200, R"([
        {"date":"2025-03-04","count":120},{"date":"2025-03-03","count":72},
        {"date":"2025-03-02","count":8}])"));
    m_server->setResponse("/api/data-retention", CannedResponse::json(200, R"({
        "screenshots":{"enabled":true,"hours":720},"screenshotStorage":{"bytes":52428800}})"));
    for (int i = 0; i < 6; ++i) {
        CannedResponse picture{200, {}, pictureOf(i)};
        picture.withHeader("Content-Type", "image/png");
        m_server->setResponse("/api/activity/screenshots/pic-" + QByteArray::number(i), picture);
    }
}

void TestScreenshotsView::cleanup()
{
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

bool TestScreenshotsView::loadPanel(ViewHarness &view, bool canDelete)
{
    Services::attach(&view.engine(), m_services.get());
    return view.load(ViewHarness::moduleUrl("VeltraTeam.Media/ScreenshotsPanelView"),
                     {{"vmId", "vm-1"}, {"employeeName", "Dana Reyes"}, {"canDelete", canDelete}},
                     {1280, 860});
}

void TestScreenshotsView::panelDrawnInBothThemes()
{
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        QVERIFY2(loadPanel(view, true), qPrintable(view.errors()));
        QTRY_COMPARE(view.text("screenshotsTitle"), QStringLiteral("TASK SCREENSHOTS · 200"));
        QTRY_VERIFY(
            view.visibleTexts().contains(QStringLiteral("Auto delete after 30 days · 50 MB")));
        QVERIFY(view.shown("rangeFrom"));
        QVERIFY(view.shown("rangeTo"));
        QVERIFY(!view.shown("rangeClear"));
        QVERIFY(!view.shown("rangeDelete")); // no active range
        QVERIFY(view.shown("deleteAllButton"));
        QVERIFY(view.shown("selectAllScreenshots"));
        QVERIFY(view.shown("screenshotsPagesTop"));
        QVERIFY(!view.shown("screenshotsLoading"));
        QVERIFY(!view.shown("screenshotsEmpty"));

        // The first day's header, stuck at the top: its label and counts.
        QCOMPARE(view.text("dayLabel"), QStringLiteral("Tuesday, March 4, 2025"));
        QCOMPARE(view.text("dayCount"), QStringLiteral("120 screenshots · 34 shown"));

        // Only the tiles in sight (and a little beyond) exist, not the page's 100.
        const QList<QQuickItem *> captions = view.findAll("tileCaption");
        QVERIFY2(captions.size() > 4 && captions.size() < 60,
                 qPrintable(QString::number(captions.size())));
        // The service's markup is drawn as text.
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Code <b>Editor</b>")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Productive")));
        // The one without a picture says so; the others load theirs.
        QTRY_VERIFY(anyShown(view, "tileUnavailable"));
        QTRY_VERIFY_WITH_TIMEOUT(!anyShown(view, "tileLoading"), 10000);
        view.snapshot(QStringLiteral("screenshots-panel"));

        // Scrolled into the first day's rows, its header stays at the top of the grid.
        QQuickItem *grid = view.find("screenshotGrid");
        QVERIFY(grid);
        grid->setProperty("contentY", 700);
        const auto stuck = [&] {
            for (QQuickItem *header : view.findAll("dayHeader"))
                if (header->isVisible() &&
                    header->property("label").toString() == "Tuesday, March 4, 2025" &&
                    qAbs(header->mapToItem(grid, QPointF(0, 0)).y()) < 1)
                    return true;
            return false;
        };
        QTRY_VERIFY(stuck());
        view.snapshot(QStringLiteral("screenshots-scrolled"));
        grid->setProperty("contentY", 0);
        QTRY_VERIFY(stuck());

        // A loaded tile opens the viewer; Escape closes it.
        QQuickItem *first = nullptr;
        for (QQuickItem *picture : view.findAll("tilePicture"))
            if (picture->parentItem()
                    ->parentItem()
                    ->property("shot")
                    .toMap()
                    .value("index")
                    .toInt() == 0)
                first = picture;
        QVERIFY(first);
        QTRY_COMPARE(first->property("status").toInt(), 1); // Image.Ready
        auto *panel = view.root()->property("panel").value<ScreenshotsPanel *>();
        QVERIFY(panel);
        view.click(first);
        QTRY_VERIFY(panel->viewerOpen());
        QTRY_VERIFY(view.findShown("screenshotViewerContent"));
        QCOMPARE(view.text("viewerCaption"), QStringLiteral("Browser"));
        QCOMPARE(view.text("viewerPosition"), QStringLiteral("· 1 of 130"));
        QCOMPARE(view.text("viewerWindowTitle"), QStringLiteral("· Quarterly report – draft"));
        QCOMPARE(view.text("viewerUrl"), QStringLiteral("https://intranet.example/reports/q1"));
        QVERIFY(view.shown("viewerDelete"));
        QVERIFY(!view.findShown("viewerPrevious")->isEnabled());
        QVERIFY(view.findShown("viewerNext")->isEnabled());
        QTRY_COMPARE(view.findShown("viewerPicture")->property("status").toInt(), 1); // Ready
        // Full size for the viewer.
        QCOMPARE(view.findShown("viewerPicture")->property("implicitWidth").toInt(), 1280);
        QTest::qWait(300); // the opening transition
        view.snapshot(QStringLiteral("screenshots-viewer"));
        QTest::keyClick(view.window(), Qt::Key_Right);
        QTRY_COMPARE(view.text("viewerPosition"), QStringLiteral("· 2 of 130"));
        QCOMPARE(view.text("viewerCaption"), QStringLiteral("Code <b>Editor</b>"));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->viewerOpen());
        QTRY_VERIFY(!view.findShown("screenshotViewerContent"));

        // An active range that holds nothing.
        m_server->setResponse(pagePath,
                              CannedResponse::json(200, R"({"items":[],"totalCount":0})"));
        panel->range()->setFrom(QStringLiteral("2025-03-10"));
        panel->range()->setTo(QStringLiteral("2025-03-12"));
        QTRY_VERIFY(view.shown("screenshotsEmpty"));
        QCOMPARE(view.text("screenshotsEmptyTitle"),
                 QStringLiteral("No screenshots in this date range"));
        QCOMPARE(view.text("screenshotsEmptyText"),
                 QStringLiteral("Choose different dates or clear the filter."));
        QCOMPARE(view.text("screenshotsTitle"), QStringLiteral("TASK SCREENSHOTS · 0"));
        QVERIFY(view.shown("rangeClear"));
        QVERIFY(view.shown("rangeDelete"));
        // Offered by the day counts, whatever the range shows.
        QVERIFY(view.shown("deleteAllButton"));
        QVERIFY(!view.shown("screenshotGrid"));
        QVERIFY(!view.shown("screenshotsPagesTop"));
        view.snapshot(QStringLiteral("screenshots-empty-range"));
        view.close();
        m_server->setResponse(pagePath, CannedResponse::json(200, pageJson(100, 130)));
    }
}

int main(int argc, char *argv[])
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestScreenshotsView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshots_view.moc"
