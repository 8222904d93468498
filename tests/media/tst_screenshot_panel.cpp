// The screenshots panel against a fake service: the page and its day counts loaded together
// (the newest load wins, either failure shows), the range's bounds and its reset to page 1,
// the page past the end, the day headers, the viewer across pages, and the five ways into a
// deletion with their selections and texts, the 409 that keeps the dialog open and a queued
// job followed to its end. Local days are Berlin's (TZ set before anything reads the time).
#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "media/screenshots_panel.h"
#include "shell/deletion_job_follower.h"
#include "task_wait.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <ctime>
#include <memory>

namespace {

// Every path the fake server answers on; "vm-1" matches the VM id given to the panel in init().
const QByteArray pagePath = "/api/vms/vm-1/screenshots/page";
const QByteArray daysPath = "/api/vms/vm-1/screenshots/days";
const QByteArray previewPath = "/api/screenshots/delete-preview";
const QByteArray bulkPath = "/api/screenshots/bulk-delete";
const QByteArray retentionPath = "/api/data-retention";
const QByteArray jobPath = "/api/data-retention/jobs/job-7";

// Compact JSON text for a canned body; any value that is not an array goes through toObject(), so
// a bare scalar would serialize as "{}".
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// One screenshot record. Its screenshotRef is "ref/" + id, which later shows up percent-encoded
// ("ref%2Fa") in the tile's picture URL.
QJsonObject shot(const QString &id, const QString &capturedUtc, const QString &app = {})
{
    QJsonObject o{{"id", id},
                  {"screenshotRef", "ref/" + id},
                  {"capturedUtc", capturedUtc},
                  {"category", "Productive"}};
    // applicationName is left out when empty, so the tests can cover shots that name no
    // application.
    if (!app.isEmpty())
        o.insert("applicationName", app);
    return o;
}

// `count` screenshots, one a minute back from 12:00 UTC on 2025-03-04.
QJsonArray shots(int first, int count)
{
    // Ids use the absolute index i, so they stay unique across pages and a later id is always
    // older. For example, shots(100, 3) gives s100 to s102, captured at 10:20, 10:19 and 10:18
    // UTC.
    QJsonArray items;
    const QDateTime noon(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
    for (int i = first; i < first + count; ++i)
        items.append(shot(QStringLiteral("s%1").arg(i), noon.addSecs(-60 * i).toString(Qt::ISODate),
                          QStringLiteral("Editor")));
    return items;
}

// The fake server records the whole request target. The query is whatever follows the first '?';
// with no '?' the query is empty, so hasQueryItem() returns false.
QUrlQuery queryOf(const RecordedRequest &request)
{
    const QByteArray target = request.target;
    const qsizetype mark = target.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
}

// A body that is not a JSON object (or is empty) gives an empty object, so later value() calls
// return undefined rather than crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Returns "<absent>" when no fact has the label, so a missing fact fails a comparison instead of
// passing as an empty string.
QString factValue(const QVariantList &facts, const QString &label)
{
    for (const QVariant &fact : facts) {
        const QVariantMap map = fact.toMap();
        if (map.value("label").toString() == label)
            return map.value("value").toString();
    }
    return QStringLiteral("<absent>");
}

} // namespace

class TestScreenshotPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsPageWithDayCounts();
    void newestLoadWins();
    void eitherFailureShows_data();
    void eitherFailureShows();
    void rangeSendsWholeDaysAndResetsPage();
    void pagePastTheEndMovesToLast();
    void viewerCrossesPages();
    void bulkWays_data();
    void bulkWays();
    void countOfZeroIsNotice();
    void selectionChangedKeepsDialogOpen();
    void queuedJobFollowedToItsEnd();
    void deleteOneClosesViewer();

private:
    // Answers the page from its query (page n of `total`, 100 a page) and the day counts.
    void serve(int total, QJsonArray days);
    // Starts a load and blocks until its task ends; most tests call this before acting on the
    // panel.
    void load() { testsupport::waitFor(m_panel->loadNow()); }
    // Counts, then leaves the dialog open.
    void openBulk(const QString &way);

    // All four are rebuilt in init() and torn down in cleanup(), so each test starts with a new
    // server, an empty request log and a new panel.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<ScreenshotsPanel> m_panel;
};

void TestScreenshotPanel::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_panel = std::make_unique<ScreenshotsPanel>();
    // The panel gets its services, VM, employee name and delete permission before any load or
    // deletion runs.
    m_panel->setServices(m_services.get());
    m_panel->setVmId(QStringLiteral("vm-1"));
    m_panel->setEmployeeName(QStringLiteral("Dana Reyes"));
    m_panel->setCanDelete(true);
    // New York in winter: the days call carries −300 whatever the machine's zone.
    m_panel->setClock(
        [] { return QDateTime(QDate(2025, 1, 15), QTime(9, 0), QTimeZone("America/New_York")); });
    // Any request for the retention settings gets this fixed answer, with screenshot retention
    // switched off.
    m_server->setResponse(retentionPath,
                          CannedResponse::json(200, R"({"screenshots":{"enabled":false}})"));
}

void TestScreenshotPanel::cleanup()
{
    // Torn down in reverse order of construction: the panel holds the services pointer and the
    // services hold the ApiClient pointer, so nothing is left pointing at a destroyed object.
    m_panel.reset();
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

void TestScreenshotPanel::serve(int total, QJsonArray days)
{
    // Slices the total by the requested page. For example, page 3 of 250 gives first 200 and count
    // qBound(0, 50, 100) = 50, and page 3 of 150 gives count qBound(0, -150, 100) = 0.
    m_server->setHandler(pagePath, [total](const RecordedRequest &request) {
        const int page = queryOf(request).queryItemValue("page").toInt();
        const int first = (page - 1) * 100;
        const int count = qBound(0, total - first, 100);
        return CannedResponse::json(
            200, json(QJsonObject{{"items", shots(first, count)}, {"totalCount", total}}));
    });
    // The day counts are static; unlike the page, they do not depend on the query.
    m_server->setResponse(daysPath, CannedResponse::json(200, json(days)));
}

void TestScreenshotPanel::loadsPageWithDayCounts()
{
    // The 4th holds 30 captures in all (some on other pages); the 3rd is missing in the counts.
    QJsonArray page{shot("a", "2025-03-04T10:00:00Z", "Editor"),
                    shot("b", "2025-03-03T23:30:00Z"),  // 00:30 on the 4th in Berlin
                    shot("c", "2025-03-03T22:30:00Z")}; // 23:30 on the 3rd
    m_server->setResponse(
        pagePath, CannedResponse::json(200, json(QJsonObject{{"items", page}, {"totalCount", 3}})));
    m_server->setResponse(daysPath,
                          CannedResponse::json(200, R"([{"date":"2025-03-04","count":30},)"
                                                    R"({"date":"2025-03-01","count":5}])"));
    // The page and the day counts are both fetched as part of this single load.
    load();

    // itemCount counts only the page's three shots, while daysTotal sums the server's counts: 30 +
    // 5 = 35, which is the figure the title shows.
    QCOMPARE(m_panel->itemCount(), 3);
    QCOMPARE(m_panel->daysTotal(), 35.0);
    QCOMPARE(m_panel->titleText(), QStringLiteral("TASK SCREENSHOTS · 35"));
    const QUrlQuery pageQuery = queryOf(m_server->requests(pagePath).last());
    QCOMPARE(pageQuery.queryItemValue("page"), QStringLiteral("1"));
    QCOMPARE(pageQuery.queryItemValue("pageSize"), QStringLiteral("100"));
    // With no range set, the page query carries no fromUtc.
    QVERIFY(!pageQuery.hasQueryItem("fromUtc"));
    QCOMPARE(queryOf(m_server->requests(daysPath).last()).queryItemValue("utcOffsetMinutes"),
             QStringLiteral("-300"));

    // The local day of "b" puts it under the 4th alongside "a", so the text pairs the server's 30
    // with the 2 shown on this page.
    const QVariantMap fourth = m_panel->days().value("2025-03-04").toMap();
    QCOMPARE(fourth.value("countText").toString(), QStringLiteral("30 screenshots · 2 shown"));
    QCOMPARE(fourth.value("shotIds").toStringList(), QStringList({"a", "b"}));
    const QVariantMap third = m_panel->days().value("2025-03-03").toMap();
    // The 3rd has no server count, yet it still gets a header from its one shown shot, and its
    // text counts only that one.
    QCOMPARE(third.value("countText").toString(), QStringLiteral("1 screenshot"));
    // The rows: one per day at 4 columns, the 4th first as it comes first.
    m_panel->setColumns(4);
    ScreenshotRows *rows = m_panel->rows();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->data(rows->index(0), ScreenshotRows::DayRole).toString(), "2025-03-04");
    QCOMPARE(rows->data(rows->index(0), ScreenshotRows::ShotsRole).toList().size(), 2);
    // With one column every shot is its own row, so the 4th's two shots plus the 3rd's one give 3
    // rows; at four columns each day fits in one row, giving 2.
    m_panel->setColumns(1);
    QCOMPARE(rows->rowCount(), 3);
    const QVariantMap tile =
        rows->data(rows->index(0), ScreenshotRows::ShotsRole).toList().first().toMap();
    // The picture goes through the "service" image provider, with the ref percent-encoded.
    QCOMPARE(tile.value("picture").toString(),
             QStringLiteral("image://service/api/activity/screenshots/ref%2Fa"));
    QCOMPARE(tile.value("caption").toString(), QStringLiteral("Editor"));
    // The tone follows from the fixture's "Productive" category.
    QCOMPARE(tile.value("tone").toString(), QStringLiteral("success"));

    // The day's box selects the day's shots shown, then clears them.
    m_panel->toggleDay("2025-03-04");
    QCOMPARE(m_panel->selectedIds(), QStringList({"a", "b"}));
    QCOMPARE(m_panel->days().value("2025-03-04").toMap().value("selectState").toInt(),
             int(Qt::Checked));
    m_panel->setSelected("a", false);
    QCOMPARE(m_panel->days().value("2025-03-04").toMap().value("selectState").toInt(),
             int(Qt::PartiallyChecked));
    m_panel->toggleDay("2025-03-04");
    QCOMPARE(m_panel->selectedIds(), QStringList({"a", "b"}));
    m_panel->toggleDay("2025-03-04");
    QVERIFY(m_panel->selectedIds().isEmpty());
}

void TestScreenshotPanel::newestLoadWins()
{
    m_server->setResponse(daysPath, CannedResponse::json(200, "[]"));
    // The trailing true makes the server hold this answer until release(), so the first load stays
    // pending while a newer one completes.
    CannedResponse held = CannedResponse::json(
        200, json(QJsonObject{{"items", shots(0, 1)}, {"totalCount", 1}}), true);
    m_server->script(pagePath, {held});
    // reload() does not wait; QTRY waits until the server has actually received and held the first
    // page request.
    m_panel->reload(); // the first load waits for its page
    QTRY_COMPARE(m_server->heldCount(pagePath), 1);
    // The new handler serves later requests only; the held request keeps its scripted one-item
    // body.
    serve(3, QJsonArray{});
    load(); // a newer one answers at once
    QCOMPARE(m_panel->itemCount(), 3);
    // The stale one-item answer arrives after the newer load, and it must neither replace the
    // three items nor leave the panel loading. The wait gives it time to arrive.
    m_server->release(pagePath);
    QTest::qWait(100);
    QCOMPARE(m_panel->itemCount(), 3);
    QVERIFY(!m_panel->loading());
}

void TestScreenshotPanel::eitherFailureShows_data()
{
    // Which message shows depends on what failed; when both requests fail, the page's message
    // wins.
    QTest::addColumn<bool>("pageFails");
    QTest::addColumn<bool>("daysFail");
    QTest::addColumn<QString>("error");
    QTest::newRow("days") << false << true << "Day counts are resting.";
    QTest::newRow("page") << true << false << "Pages are resting.";
    QTest::newRow("both: the page's") << true << true << "Pages are resting.";
}

void TestScreenshotPanel::eitherFailureShows()
{
    QFETCH(bool, pageFails);
    QFETCH(bool, daysFail);
    serve(3, QJsonArray{QJsonObject{{"date", "2025-03-04"}, {"count", 3}}});
    // Replaces the handler that serve() just installed, so only the page request fails.
    if (pageFails)
        m_server->setHandler(pagePath, [](const RecordedRequest &) {
            return CannedResponse::json(500, R"({"message":"Pages are resting."})");
        });
    if (daysFail)
        m_server->setResponse(
            daysPath, CannedResponse::json(503, R"({"message":"Day counts are resting."})"));
    load();
    QVERIFY(m_panel->loadFailed());
    QTEST(m_panel->errorText(), "error");
    // After a failure no items are kept, and the title drops its count entirely rather than
    // showing the days' 3.
    QCOMPARE(m_panel->itemCount(), 0);
    QCOMPARE(m_panel->titleText(), QStringLiteral("TASK SCREENSHOTS"));
    // Refresh tries again.
    serve(3, QJsonArray{QJsonObject{{"date", "2025-03-04"}, {"count", 3}}});
    load();
    QVERIFY(!m_panel->loadFailed());
    QCOMPARE(m_panel->itemCount(), 3);
}

void TestScreenshotPanel::rangeSendsWholeDaysAndResetsPage()
{
    // The day counts (400) differ from the page total (250), so the title shows which of the two
    // it is using.
    serve(250, QJsonArray{QJsonObject{{"date", "2025-03-04"}, {"count", 400}}});
    // setPage starts its own load, so the test waits for it instead of calling load().
    m_panel->setPage(2);
    QTRY_VERIFY(m_panel->loaded() && !m_panel->loading());
    QCOMPARE(m_panel->titleText(), QStringLiteral("TASK SCREENSHOTS · 400"));

    // From alone filters nothing and loads nothing.
    const int before = m_server->requestCount(pagePath);
    // setFrom accepts the date, but with only one end set no request goes out and the page stays
    // at 2; the short wait gives any stray load time to appear.
    QVERIFY(m_panel->range()->setFrom(QStringLiteral("2025-03-29")));
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(pagePath), before);
    QCOMPARE(m_panel->page(), 2);

    // From and To: page 1, the local midnights of a range across the clocks going forward.
    QVERIFY(m_panel->range()->setTo(QStringLiteral("2025-03-30")));
    QVERIFY(m_panel->rangeActive());
    QCOMPARE(m_panel->page(), 1);
    QTRY_VERIFY(m_server->requestCount(pagePath) > before && !m_panel->loading());
    const QUrlQuery query = queryOf(m_server->requests(pagePath).last());
    QCOMPARE(query.queryItemValue("page"), QStringLiteral("1"));
    // Berlin is UTC+1 until 30 March 2025 and UTC+2 from then on. Local midnight starting the 29th
    // is 28th 23:00Z. The end is the midnight after the 30th, which is 30th 22:00Z. FullyDecoded
    // undoes any percent-encoding of the colons.
    QCOMPARE(query.queryItemValue("fromUtc", QUrl::FullyDecoded),
             QStringLiteral("2025-03-28T23:00:00.000Z"));
    QCOMPARE(query.queryItemValue("toUtc", QUrl::FullyDecoded),
             QStringLiteral("2025-03-30T22:00:00.000Z"));
    // Under a range the title counts the page's total.
    QCOMPARE(m_panel->titleText(), QStringLiteral("TASK SCREENSHOTS · 250"));

    // Clearing goes back to everything.
    m_panel->clearRange();
    QVERIFY(!m_panel->rangeActive());
    QTRY_VERIFY(!queryOf(m_server->requests(pagePath).last()).hasQueryItem("fromUtc"));
}

void TestScreenshotPanel::pagePastTheEndMovesToLast()
{
    // 150 items make 2 pages. Asking for page 3 gets zero items back with totalCount 150, so the
    // panel moves to page 2 and shows its 50.
    serve(150, QJsonArray{});
    m_panel->setPage(3);
    QTRY_VERIFY(m_panel->loaded() && !m_panel->loading());
    QCOMPARE(m_panel->page(), 2);
    QCOMPARE(m_panel->itemCount(), 50);
    QCOMPARE(queryOf(m_server->requests(pagePath).last()).queryItemValue("page"), "2");
}

void TestScreenshotPanel::viewerCrossesPages()
{
    serve(250, QJsonArray{});
    m_panel->setPage(2);
    QTRY_VERIFY(m_panel->loaded() && !m_panel->loading());
    // Page 2 holds s100 to s199, so s199 is its last. Its position is (2 − 1) × 100 + 100 = 200 of
    // 250.
    m_panel->openViewer(QStringLiteral("s199"));
    QVERIFY(m_panel->viewerOpen());
    QCOMPARE(m_panel->viewerPositionText(), QStringLiteral("· 200 of 250"));
    QVERIFY(m_panel->canPrevious());
    QVERIFY(m_panel->canNext());
    QCOMPARE(m_panel->viewerPicture(),
             QStringLiteral("image://service/api/activity/screenshots/ref%2Fs199"));

    // Next on the last of page 2 of 3: page 3 loads and its first opens.
    m_panel->next();
    QCOMPARE(m_panel->page(), 3);
    QVERIFY(m_panel->viewerOpen()); // the shot shown stays while the page loads
    QVERIFY(!m_panel->canNext());
    QTRY_COMPARE(m_panel->viewerId(), QStringLiteral("s200"));
    QCOMPARE(m_panel->viewerPositionText(), QStringLiteral("· 201 of 250"));

    // Previous on its first: page 2 and its last.
    m_panel->previous();
    QTRY_COMPARE(m_panel->viewerId(), QStringLiteral("s199"));
    QCOMPARE(m_panel->page(), 2);

    // Within a page.
    m_panel->previous();
    QCOMPARE(m_panel->viewerId(), QStringLiteral("s198"));
    m_panel->closeViewer();
    QVERIFY(!m_panel->viewerOpen());

    // On the very last there is no Next.
    m_panel->setPage(3);
    QTRY_VERIFY(!m_panel->loading());
    m_panel->openViewer(QStringLiteral("s249"));
    QVERIFY(!m_panel->canNext());
    QCOMPARE(m_panel->viewerPositionText(), QStringLiteral("· 250 of 250"));
}

void TestScreenshotPanel::openBulk(const QString &way)
{
    // Both range rows go through deleteRangeNow, and any other way, including "selected", goes
    // through deleteSelectedNow. The day row uses 26 October 2025.
    if (way == "all")
        testsupport::waitFor(m_panel->deleteAllNow());
    else if (way == "day")
        testsupport::waitFor(m_panel->deleteDayNow(QDate(2025, 10, 26)));
    else if (way == "range" || way == "one-day range")
        testsupport::waitFor(m_panel->deleteRangeNow());
    else
        testsupport::waitFor(m_panel->deleteSelectedNow());
}

void TestScreenshotPanel::bulkWays_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("estimated");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("firstValue");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("fromUtc"); // empty: none sent
    QTest::addColumn<QString>("toUtc");
    QTest::addColumn<QString>("typed");
    QTest::newRow("all for employee")
        << "all" << 24 << false << "Delete all screenshots for Dana Reyes"
        << "Scope"
        << "Every screenshot"
        << "all screenshots for Dana Reyes"
        << ""
        << ""
        << "";
    // The night the clocks go back: 25 hours.
    QTest::newRow("day") << "day" << 25 << true
                         << "Delete all screenshots from Sunday, October 26, 2025"
                         << "Day"
                         << "Sunday, October 26, 2025"
                         << "Sunday, October 26, 2025"
                         << "2025-10-25T22:00:00.000Z"
                         << "2025-10-26T23:00:00.000Z"
                         << "25";
    // The range runs from 1 March 00:00 CET (28 February 23:00Z) up to the midnight after the 4th
    // (4 March 23:00Z). A count of 201 is above 200, which adds the background sentence.
    QTest::newRow("range") << "range" << 201 << false << "Delete screenshots in this date range"
                           << "Dates"
                           << "Saturday, March 1, 2025 – Tuesday, March 4, 2025"
                           << "Saturday, March 1, 2025 – Tuesday, March 4, 2025"
                           << "2025-02-28T23:00:00.000Z"
                           << "2025-03-04T23:00:00.000Z"
                           << "201";
    // A range of one day shows a single date in the first fact, while the scope sent still has
    // both ends.
    QTest::newRow("one-day range")
        << "one-day range" << 1 << false << "Delete screenshots in this date range"
        << "Dates"
        << "Tuesday, March 4, 2025"
        << "Tuesday, March 4, 2025 – Tuesday, March 4, 2025"
        << "2025-03-03T23:00:00.000Z"
        << "2025-03-04T23:00:00.000Z"
        << "";
    // A selection sends ids and no times.
    QTest::newRow("selected") << "selected" << 2 << false << "Delete 2 selected screenshots"
                              << "Scope"
                              << "2 selected"
                              << "2 selected"
                              << ""
                              << ""
                              << "";
}

void TestScreenshotPanel::bulkWays()
{
    QFETCH(QString, way);
    QFETCH(int, count);
    QFETCH(bool, estimated);
    QFETCH(QString, fromUtc);
    QFETCH(QString, toUtc);
    // Set again here because the titles and facts use English (US) long dates such as "Sunday,
    // October 26, 2025".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    serve(3, QJsonArray{QJsonObject{{"date", "2025-03-04"}, {"count", 3}}});
    load();
    // The range and selection are set after the load; setting a range starts another load, which
    // the QTRY below waits out.
    if (way == "range") {
        m_panel->range()->setFrom(QStringLiteral("2025-03-01"));
        m_panel->range()->setTo(QStringLiteral("2025-03-04"));
    } else if (way == "one-day range") {
        m_panel->range()->setFrom(QStringLiteral("2025-03-04"));
        m_panel->range()->setTo(QStringLiteral("2025-03-04"));
    } else if (way == "selected") {
        m_panel->setSelection({"s0", "s2"});
    }
    QTRY_VERIFY(!m_panel->loading());
    // 1536 bytes = 1.5 KB; when bytesEstimated is true, the fact is prefixed with "≈".
    m_server->setResponse(previewPath,
                          CannedResponse::json(200, json(QJsonObject{
                                                        {"count", count},
                                                        {"bytes", 1536},
                                                        {"bytesEstimated", estimated},
                                                        {"asOfUtc", "2025-03-05T08:00:00.123Z"},
                                                    })));
    openBulk(way);

    QVERIFY(m_panel->dialogOpen());
    // The preview body always names the VM and scope; ids are sent only for a selection, and times
    // only where the row lists them.
    const QJsonObject sent = bodyOf(m_server->requests(previewPath).last());
    QCOMPARE(sent.value("vmId").toString(), QStringLiteral("vm-1"));
    QTEST(sent.value("scope").toString(), "scope");
    QCOMPARE(sent.value("fromUtc").toString(), fromUtc);
    QCOMPARE(sent.value("toUtc").toString(), toUtc);
    QCOMPARE(sent.contains("ids"), way == "selected");
    if (way == "selected")
        QCOMPARE(sent.value("ids").toArray(), QJsonArray({"s0", "s2"}));

    QTEST(m_panel->dialogTitle(), "title");
    const QVariantList facts = m_panel->dialogFacts();
    // There are always four facts: the first varies by way, and Employee, Screenshots and Storage
    // freed follow.
    QCOMPARE(facts.size(), 4);
    QFETCH(QString, firstLabel);
    QCOMPARE(facts.first().toMap().value("label").toString(), firstLabel);
    QTEST(facts.first().toMap().value("value").toString(), "firstValue");
    QCOMPARE(factValue(facts, "Employee"), QStringLiteral("Dana Reyes"));
    QCOMPARE(factValue(facts, "Screenshots"), QString::number(count));
    QCOMPARE(factValue(facts, "Storage freed"),
             estimated ? QStringLiteral("≈ 1.5 KB") : QStringLiteral("1.5 KB"));
    QTEST(m_panel->dialogTypedConfirmation(), "typed");
    // At count 1 the confirm button uses the singular.
    QCOMPARE(
        m_panel->dialogConfirmText(),
        QStringLiteral("Delete %1 %2").arg(count).arg(count == 1 ? "screenshot" : "screenshots"));
    // The background sentence appears exactly when the preview count is above 200.
    QCOMPARE(m_panel->dialogText().endsWith(
                 " This many are deleted in the background with progress shown here."),
             count > 200);
    QVERIFY(m_panel->dialogText().startsWith("The screenshot images are permanently deleted."));

    // Confirmed: the same selection with the count's instant and count.
    m_server->setResponse(
        bulkPath, CannedResponse::json(200, R"({"outcome":"Deleted","count":2,"bytes":0})"));
    const int loads = m_server->requestCount(pagePath);
    testsupport::waitFor(m_panel->confirmNow());
    // The confirmed request repeats the preview's scope and range, and adds the preview's asOfUtc
    // and its count as expectedCount.
    const QJsonObject deleted = bodyOf(m_server->requests(bulkPath).last());
    QCOMPARE(deleted.value("asOfUtc").toString(), QStringLiteral("2025-03-05T08:00:00.123Z"));
    QCOMPARE(deleted.value("expectedCount").toInt(), count);
    QCOMPARE(deleted.value("scope"), sent.value("scope"));
    QCOMPARE(deleted.value("fromUtc"), sent.value("fromUtc"));
    // A finished deletion closes the dialog, clears the selection and reloads the page.
    QVERIFY(!m_panel->dialogOpen());
    QVERIFY(m_panel->selectedIds().isEmpty());
    QCOMPARE(m_panel->noticeText(), QStringLiteral("Deleted 2 screenshots."));
    QTRY_VERIFY(m_server->requestCount(pagePath) > loads);
}

void TestScreenshotPanel::countOfZeroIsNotice()
{
    serve(3, QJsonArray{});
    load();
    // A zero count opens no dialog and shows an info notice instead; asOfUtc is never used here.
    m_server->setResponse(previewPath,
                          CannedResponse::json(200, R"({"count":0,"bytes":0,"asOfUtc":"x"})"));
    testsupport::waitFor(m_panel->deleteDayNow(QDate(2025, 3, 4)));
    QVERIFY(!m_panel->dialogOpen());
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("info"));
    QCOMPARE(m_panel->noticeText(), QStringLiteral("There are no screenshots to delete there."));

    // A failing count carries its own message, or the screenshots' sentence.
    m_server->setResponse(previewPath, CannedResponse::json(500, "{}"));
    testsupport::waitFor(m_panel->deleteAllNow());
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("error"));
    QVERIFY(!m_panel->noticeText().isEmpty());
    QVERIFY(!m_panel->dialogOpen());
}

void TestScreenshotPanel::selectionChangedKeepsDialogOpen()
{
    serve(3, QJsonArray{});
    load();
    m_server->setResponse(previewPath,
                          CannedResponse::json(200, R"({"count":3,"bytes":10,"asOfUtc":"t1"})"));
    testsupport::waitFor(m_panel->deleteAllNow());
    QVERIFY(m_panel->dialogOpen());
    // A 409 with a message makes the confirm task fail with that message as a UserError.
    m_server->setResponse(
        bulkPath, CannedResponse::json(409, R"({"count":4,"message":"Someone added one."})"));
    const int loads = m_server->requestCount(pagePath);
    QString failure;
    // waitFor rethrows the task's failure, so the test catches it to read the message.
    try {
        testsupport::waitFor(m_panel->confirmNow());
    } catch (const UserError &e) {
        failure = e.message();
    }
    QCOMPARE(failure, QStringLiteral("Someone added one."));
    // After the 409 the dialog stays open and the page reloads, while the notice stays empty
    // because the error is carried by the failure itself.
    QVERIFY(m_panel->dialogOpen());
    QTRY_VERIFY(m_server->requestCount(pagePath) > loads);
    QVERIFY(m_panel->noticeText().isEmpty());
}

void TestScreenshotPanel::queuedJobFollowedToItsEnd()
{
    serve(3, QJsonArray{QJsonObject{{"date", "2025-03-04"}, {"count", 900}}});
    load();
    // A selection is set but the deletion is "all"; the queued outcome still clears the selection.
    m_panel->setSelection({"s1"});
    m_server->setResponse(previewPath,
                          CannedResponse::json(200, R"({"count":900,"bytes":10,"asOfUtc":"t1"})"));
    testsupport::waitFor(m_panel->deleteAllNow());
    // A "Queued" outcome carries a job id instead of a count, which the panel keeps until the job
    // is reported finished.
    m_server->setResponse(bulkPath,
                          CannedResponse::json(200, R"({"outcome":"Queued","jobId":"job-7"})"));
    testsupport::waitFor(m_panel->confirmNow());
    QVERIFY(!m_panel->dialogOpen());
    QVERIFY(m_panel->selectedIds().isEmpty());
    QCOMPARE(m_panel->jobId(), QStringLiteral("job-7"));
    // While it runs, no other bulk deletion starts (its end would go unreported).
    QVERIFY(!m_panel->bulkDeletionAllowed());
    const int previews = m_server->requestCount(previewPath);
    // While the job id is held, a new deletion sends no preview request at all.
    testsupport::waitFor(m_panel->deleteDayNow(QDate(2025, 3, 4)));
    QCOMPARE(m_server->requestCount(previewPath), previews);

    // The strip's follower reads the job until it ends and hands it to the panel.
    m_server->script(jobPath,
                     {CannedResponse::json(200, R"({"status":"Running","processedItems":300,)"
                                                R"("totalItems":900,"bytesFreed":100})"),
                      CannedResponse::json(200, R"({"status":"Completed","processedItems":900,)"
                                                R"("totalItems":900,"bytesFreed":2048})")});
    DeletionJobFollower follower;
    follower.setServices(m_services.get());
    // A 20 ms interval keeps the polling quick enough for QTRY's default timeout.
    follower.setInterval(20);
    // The panel does not poll by itself; it learns the end only through jobFinished from this
    // connection.
    QObject::connect(&follower, &DeletionJobFollower::finished, m_panel.get(),
                     [this](const QVariantMap &job) { m_panel->jobFinished(job); });
    const int loads = m_server->requestCount(pagePath);
    // Handing over the job id starts the polling; the panel clears its own id once the Completed
    // job reaches it.
    follower.setJobId(m_panel->jobId());
    QTRY_COMPARE(m_panel->jobId(), QString());
    QCOMPARE(m_panel->noticeTone(), QStringLiteral("success"));
    // processedItems 900 and bytesFreed 2048 (= 2.0 KB) make up the notice.
    QCOMPARE(m_panel->noticeText(), QStringLiteral("Deleted 900 screenshots · 2.0 KB freed."));
    QVERIFY(m_panel->bulkDeletionAllowed());
    QTRY_VERIFY(m_server->requestCount(pagePath) > loads);

    // A failed job says how far it went.
    QString tone;
    // jobNotice is static and returns the tone through the pointer; a failed job with no error
    // text reads "unknown error".
    QCOMPARE(ScreenshotsPanel::jobNotice({{"status", "Failed"}, {"processedItems", 120}}, &tone),
             QStringLiteral("The background deletion stopped after 120 screenshots: unknown "
                            "error. You can run it again."));
    QCOMPARE(tone, QStringLiteral("error"));
}

void TestScreenshotPanel::deleteOneClosesViewer()
{
    // s1 was captured at 11:59 UTC, which is 12:59 in Berlin, and the US short format renders it
    // as "3/4/25 12:59 PM".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    serve(3, QJsonArray{});
    load();
    m_panel->openViewer(QStringLiteral("s1"));
    // A single deletion opens its dialog at once, with no preview request and no typed
    // confirmation.
    m_panel->deleteOne(QStringLiteral("s1"));
    QVERIFY(m_panel->dialogOpen());
    QCOMPARE(m_panel->dialogTitle(), QStringLiteral("Delete screenshot"));
    const QVariantList facts = m_panel->dialogFacts();
    QCOMPARE(factValue(facts, "Captured"), QStringLiteral("3/4/25 12:59 PM"));
    QCOMPARE(factValue(facts, "Employee"), QStringLiteral("Dana Reyes"));
    QCOMPARE(factValue(facts, "Application"), QStringLiteral("Editor"));
    QVERIFY(m_panel->dialogTypedConfirmation().isEmpty());
    QCOMPARE(m_panel->dialogConfirmText(), QStringLiteral("Delete screenshot"));

    // A 204 with no headers and no body answers the per-shot path; the test then checks that it
    // was called with DELETE.
    m_server->setResponse("/api/vms/vm-1/screenshots/s1", {204, {}, {}});
    const int loads = m_server->requestCount(pagePath);
    testsupport::waitFor(m_panel->confirmNow());
    QCOMPARE(m_server->requests("/api/vms/vm-1/screenshots/s1").last().method,
             QByteArray("DELETE"));
    QVERIFY(!m_panel->dialogOpen());
    // The viewer closes too, since its shot is gone.
    QVERIFY(!m_panel->viewerOpen());
    QCOMPARE(m_panel->noticeText(), QStringLiteral("Screenshot deleted."));
    QTRY_VERIFY(m_server->requestCount(pagePath) > loads);
}

int main(int argc, char *argv[])
{
    // TZ is set and tzset() called before the application exists or anything reads the time, so
    // every local conversion in these tests uses Berlin.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    // The default locale is English (US) for every test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestScreenshotPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshot_panel.moc"
