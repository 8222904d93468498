/*
 * Exercises the simulated server's media browsing, deletion and retention endpoints over HTTP
 * through SimClient. init builds a fresh SimServer with test hooks on before every test function
 * and data row, listens on a free port and signs in the averyEmail account; cleanup tears both
 * down, so each test sees only the seeded demo media plus what it adds. Tests register empty
 * workstations with freshVm, fill them through the test-hook endpoints via addItems, advance the
 * server clock, and then drive preview-then-confirm deletion, paging, range and day queries. A few
 * tests read the server's database directly through MediaItemStore to find seeded workstations or
 * to compute expected totals.
 */
#include "sim_client.h"

#include "areas/media/media_area.h"
#include "areas/media/media_items.h"
#include "areas/media/recorded_clips.h"
#include "core/sim_server.h"
#include "gst/gst_support.h"

#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>

#include <gst/app/gstappsrc.h>

using namespace sim;

namespace {

// Signed in by init for every test function; its headers are kept in m_avery and used for most
// calls.
const QString averyEmail = QStringLiteral("avery.stone@northwind.example");
const QString blakeEmail = QStringLiteral("blake.rivera@northwind.example"); // DeleteScreenshots
const QString caseyEmail = QStringLiteral("casey.lin@northwind.example");    // neither
// Kind names as the test hooks take them; the retention test also compares MediaItem::kind against
// recording directly.
const QString recording = QStringLiteral("Recording");
const QString screenshot = QStringLiteral("Screenshot");

// Converts to UTC before formatting, so the string always ends in Z and keeps milliseconds
// whatever the zone of the given time; used for the asOfUtc of hand-built confirmations.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Collects the id of each entry in a listing's items array, in reply order; a reply without items
// gives an empty list, because the undefined value converts to an empty array.
QStringList idsOf(const SimReply &page)
{
    QStringList ids;
    for (const QJsonValue &v : page.json.value(QStringLiteral("items")).toArray())
        ids.append(v.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

// The length of an MP4 as the demuxer reads it from memory, in seconds; -1 when it cannot.
double mp4Seconds(const QByteArray &bytes)
{
    // GStreamer must be initialised before any pipeline is parsed; this runs on every call.
    gstx::ensureInitialized();
    GError *error = nullptr;
    // appsrc feeds the bytes in, qtdemux parses the QuickTime/MP4 container and fakesink drops the
    // samples without syncing to a clock, so only the container's own duration matters.
    GstElement *pipeline = gst_parse_launch(
        "appsrc name=src caps=video/quicktime ! qtdemux ! fakesink sync=false", &error);
    // A parse error returns -1 at once, with no duration query.
    if (error) {
        g_error_free(error);
        return -1;
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // PAUSED makes the pipeline preroll: qtdemux reads the header, which is enough to answer a
    // duration query without playing anything.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // The buffer wraps a heap copy, not the caller's bytes, so the memory lives as long as
    // GStreamer holds the buffer; the destroy callback deletes the copy when the buffer's last
    // reference goes.
    auto *copy = new QByteArray(bytes);
    GstBuffer *buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, copy->data(), gsize(copy->size()), 0, gsize(copy->size()), copy,
        [](gpointer data) { delete static_cast<QByteArray *>(data); });
    // push_buffer takes over the buffer reference, so it is not unreffed here; end-of-stream then
    // tells the demuxer that no more data follows.
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    // Waits up to ten seconds for the PAUSED transition; the result is not checked and the
    // duration query runs either way.
    gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
    gint64 duration = -1;
    // The duration comes in nanoseconds; dividing by GST_SECOND gives seconds, for example
    // 7000000000 becomes 7.0.
    const bool known = gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration);
    // The pipeline goes to NULL before it is released; src needs its own unref because
    // gst_bin_get_by_name returned a new reference.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(pipeline);
    return known ? double(duration) / GST_SECOND : -1;
}

} // namespace

// Each private slot is a Qt Test function, with init and cleanup run around every function and
// every _data row; the helpers in the private section rely on the m_server and m_client that init
// creates.
class TestSimMediaBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordingsArePagedNewestFirst_data();
    void recordingsArePagedNewestFirst();
    void screenshotRangeIncludesFromExcludesTo_data();
    void screenshotRangeIncludesFromExcludesTo();
    void daysFollowTheViewersOffset_data();
    void daysFollowTheViewersOffset();
    void listingRefusesBadInput_data();
    void listingRefusesBadInput();
    void screenshotImagesByReferenceOnly();
    void previewThenDeleteRemovesOnlyTheWorkstationsOwn();
    void deletionKeepsWhatArrivedAfterThePreview();
    void aChangedSelectionIsAConflict();
    void largeSelectionsRunAsAJob();
    void aFailingJobStopsPartWay();
    void deletingNeedsTheKindsCapability_data();
    void deletingNeedsTheKindsCapability();
    void saveAndClearClearsOnlyThePermittedKinds();
    void recordingsArePlayableClipsOfTheirLength_data();
    void recordingsArePlayableClipsOfTheirLength();
    void retentionOverviewSumsTheOrganisation();

private:
    // Several tests sign in further accounts on the same server through this helper.
    HeaderList signIn(const QString &email, const QString &password);
    QString freshVm(const QString &name);
    QJsonObject addItems(QJsonObject spec);
    SimReply deleteCall(const QString &path, const HeaderList &auth);
    QString demoVm(const QString &name);

    // Authorisation headers for averyEmail, renewed by init for each test function and row.
    HeaderList m_avery;
    // Both objects are owned per test function and replaced by init.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimMediaBrowser::initTestCase()
{
    // Turns off info messages from the sim logging categories; the rules apply process-wide, so
    // setting them once covers every test.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimMediaBrowser::init()
{
    // testHooks enables the test-hooks endpoints that addItems, the bulk seeding and the fault
    // injection post to.
    SimConfig config = quickSimConfig();
    config.testHooks = true;
    m_server = std::make_unique<SimServer>(config);
    // listen(0) picks a free port and returns it; zero means listening failed, and QVERIFY then
    // fails the current test function.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_avery = signIn(averyEmail, QStringLiteral("SuperDemo-1"));
}

void TestSimMediaBrowser::cleanup()
{
    // The client is released before the server it talks to.
    m_client.reset();
    m_server.reset();
}

// Posts the credentials and wraps the reply's accessToken in a bearer header; the login status is
// not checked here.
HeaderList TestSimMediaBrowser::signIn(const QString &email, const QString &password)
{
    const SimReply login =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return bearer(login.json.value(QStringLiteral("accessToken")).toString());
}

// A Northwind workstation without media, registered by Blake.
QString TestSimMediaBrowser::freshVm(const QString &name)
{
    // Static, so the counter keeps growing across test functions and rows although each gets a
    // fresh server; the first call uses host part 11, giving each registration its own address.
    static int address = 10;
    // The workstation is registered with the blakeEmail account, so it belongs to that account's
    // organisation.
    const HeaderList blake = signIn(blakeEmail, QStringLiteral("AdminDemo-1"));
    const SimReply vm = m_client->post(
        QStringLiteral("/api/vms"),
        {{QStringLiteral("name"), name},
         {QStringLiteral("employeeName"), QStringLiteral("Jane Smith")},
         {QStringLiteral("tailscaleAddress"), QStringLiteral("100.64.1.%1").arg(++address)},
         {QStringLiteral("displays"), QJsonArray()}},
        blake);
    // If registration fails the id is empty, and the callers then build paths with it.
    return vm.json.value(QStringLiteral("id")).toString();
}

// Looks up seeded media in the database instead of over HTTP and returns the workstation id of the
// first item whose vmName matches; a workstation with no media cannot be found and gives an empty
// string.
QString TestSimMediaBrowser::demoVm(const QString &name)
{
    for (const MediaItem &m : MediaItemStore(m_server->database()).all()) {
        if (m.vmName == name)
            return m.virtualMachineId;
    }
    return {};
}

// The spec is taken by value so a default size of 4096 bytes can be filled in when the caller
// gives none; the hook's reply lists the created items under ids.
QJsonObject TestSimMediaBrowser::addItems(QJsonObject spec)
{
    if (!spec.contains(QStringLiteral("sizeBytes")))
        spec.insert(QStringLiteral("sizeBytes"), 4096);
    return m_client->post(QStringLiteral("/api/test-hooks/media/items"), spec).json;
}

// Sends a DELETE with an empty body through the generic send.
SimReply TestSimMediaBrowser::deleteCall(const QString &path, const HeaderList &auth)
{
    return m_client->send("DELETE", path, {}, auth);
}

// Seven recordings paged in threes: page 1 holds 3, page 3 holds the seventh alone, page 4 is past
// the end yet still answers 200 with no rows, and a page size of 100 returns all seven.
void TestSimMediaBrowser::recordingsArePagedNewestFirst_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("rows");
    QTest::newRow("first") << 1 << 3 << 3;
    QTest::newRow("last, partial") << 3 << 3 << 1;
    QTest::newRow("past the end") << 4 << 3 << 0;
    QTest::newRow("all") << 1 << 100 << 7;
}

void TestSimMediaBrowser::recordingsArePagedNewestFirst()
{
    QFETCH(int, page);
    QFETCH(int, pageSize);
    QFETCH(int, rows);
    // Every row registers the same name; each row runs on its own fresh server.
    const QString vm = freshVm(QStringLiteral("NW-PAGE-01"));
    // count 7 with stepSeconds 300 asks the hook for seven recordings from capturedUtc on, each
    // 300 seconds long; the ids come back oldest first.
    const QJsonArray ids =
        addItems({{QStringLiteral("kind"), recording},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("count"), 7},
                  {QStringLiteral("stepSeconds"), 300},
                  {QStringLiteral("durationSeconds"), 300},
                  {QStringLiteral("recordingKind"), QStringLiteral("OnDemand")},
                  {QStringLiteral("capturedUtc"), QStringLiteral("2026-03-01T09:00:00Z")}})
            .value(QStringLiteral("ids"))
            .toArray();
    QCOMPARE(ids.size(), 7);

    const SimReply answer = m_client->get(QStringLiteral("/api/vms/%1/recordings/page?page=%2"
                                                         "&pageSize=%3")
                                              .arg(vm)
                                              .arg(page)
                                              .arg(pageSize),
                                          m_avery);
    // totalCount is 7 on every page, including the one past the end.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json.value(QStringLiteral("totalCount")).toInt(), 7);
    const QJsonArray items = answer.json.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), rows);
    // Row i of page p is the ((p-1)*pageSize+i)-th newest, so its index in the oldest-first ids is
    // 6 minus that; for page 3, size 3, row 0 that is 6 - 6 = 0, the oldest recording.
    for (int i = 0; i < rows; ++i) {
        const QJsonObject item = items.at(i).toObject();
        // Newest first: the hook added them five minutes apart, oldest first.
        QCOMPARE(item.value(QStringLiteral("id")).toString(),
                 ids.at(6 - ((page - 1) * pageSize + i)).toString());
        QCOMPARE(item.value(QStringLiteral("durationSeconds")).toInt(), 300);
        QCOMPARE(item.value(QStringLiteral("kind")).toString(), QStringLiteral("OnDemand"));
        // addItems asked for 4096 bytes, yet the listed size must reach sizeBound for a 300-second
        // clip.
        QVERIFY(item.value(QStringLiteral("sizeBytes")).toDouble() >=
                double(media::clips::sizeBound(300)));
        // Start times must be given in UTC, marked with Z.
        QVERIFY(item.value(QStringLiteral("startedUtc")).toString().endsWith(QLatin1Char('Z')));
    }
}

// Captures lie one second before a midnight, at that midnight, one millisecond before the next
// midnight and at the next midnight. The one-day range keeps the middle two: fromUtc includes its
// own instant, toUtc excludes its own. From alone keeps 3, to alone keeps only the first, and a
// range after every capture keeps none.
void TestSimMediaBrowser::screenshotRangeIncludesFromExcludesTo_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("total");
    QTest::newRow("no range") << QString() << 4;
    QTest::newRow("one day") << "&fromUtc=2026-03-02T00:00:00Z&toUtc=2026-03-03T00:00:00Z" << 2;
    QTest::newRow("from only") << "&fromUtc=2026-03-02T00:00:00Z" << 3;
    QTest::newRow("to only") << "&toUtc=2026-03-02T00:00:00Z" << 1;
    QTest::newRow("empty") << "&fromUtc=2026-03-05T00:00:00Z&toUtc=2026-03-06T00:00:00Z" << 0;
}

void TestSimMediaBrowser::screenshotRangeIncludesFromExcludesTo()
{
    QFETCH(QString, query);
    QFETCH(int, total);
    // The capture one millisecond before the next midnight must fall inside the one-day range, so
    // times are compared with their milliseconds.
    const QString vm = freshVm(QStringLiteral("NW-RANGE-01"));
    for (const char *at : {"2026-03-01T23:59:59Z", "2026-03-02T00:00:00Z",
                           "2026-03-02T23:59:59.999Z", "2026-03-03T00:00:00Z"}) {
        addItems({{QStringLiteral("kind"), screenshot},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("capturedUtc"), QString::fromLatin1(at)},
                  {QStringLiteral("category"), QStringLiteral("Productive")},
                  {QStringLiteral("applicationName"), QStringLiteral("Figma")},
                  {QStringLiteral("windowTitle"), QStringLiteral("Checkout – Figma")},
                  {QStringLiteral("url"), QStringLiteral("https://www.figma.com/file/1")}});
    }
    // The range is appended to a URL that already has a query, which is why each row's text starts
    // with &; the no-range row adds nothing.
    const SimReply page = m_client->get(
        QStringLiteral("/api/vms/%1/screenshots/page?page=1&pageSize=100").arg(vm) + query,
        m_avery);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.json.value(QStringLiteral("totalCount")).toInt(), total);
    const QJsonArray items = page.json.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), total);
    // Only the first item is inspected; all four captures carry the same metadata.
    if (total > 0) {
        const QJsonObject first = items.first().toObject();
        QCOMPARE(first.value(QStringLiteral("category")).toString(), QStringLiteral("Productive"));
        QCOMPARE(first.value(QStringLiteral("applicationName")).toString(),
                 QStringLiteral("Figma"));
        // No taskLabel was supplied, and the reply must still carry the key, as an explicit null:
        // a missing key would be undefined and fail isNull.
        QVERIFY(first.value(QStringLiteral("taskLabel")).isNull());
        QCOMPARE(first.value(QStringLiteral("url")).toString(),
                 QStringLiteral("https://www.figma.com/file/1"));
        // The item holds only a reference to its image; the bytes are fetched from a separate
        // endpoint.
        QVERIFY(!first.value(QStringLiteral("screenshotRef")).toString().isEmpty());
    }
}

// Each expected string lists date:count pairs with the later day first. At +120 minutes, 22:30 and
// 23:59 move to the later day, leaving only 21:30 on the earlier one: 5 and 1. At -300 only 05:30
// stays on the later day. At +840 even 21:30 becomes 11:30 of the next day, so all six fall on one
// day.
void TestSimMediaBrowser::daysFollowTheViewersOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("days");
    // Captures at 21:30, 22:30 and 23:59 on 1 March and 00:30, 04:30 and 05:30 on 2 March UTC.
    QTest::newRow("UTC") << 0 << "2026-03-02:3 2026-03-01:3";
    QTest::newRow("UTC+2") << 120 << "2026-03-02:5 2026-03-01:1";
    QTest::newRow("UTC-5") << -300 << "2026-03-02:1 2026-03-01:5";
    QTest::newRow("UTC+14") << 840 << "2026-03-02:6";
}

void TestSimMediaBrowser::daysFollowTheViewersOffset()
{
    QFETCH(int, offset);
    QFETCH(QString, days);
    const QString vm = freshVm(QStringLiteral("NW-DAYS-01"));
    for (const char *at : {"2026-03-01T21:30:00Z", "2026-03-01T22:30:00Z", "2026-03-01T23:59:00Z",
                           "2026-03-02T00:30:00Z", "2026-03-02T04:30:00Z", "2026-03-02T05:30:00Z"})
        addItems({{QStringLiteral("kind"), screenshot},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("capturedUtc"), QString::fromLatin1(at)}});
    const SimReply answer = m_client->get(
        QStringLiteral("/api/vms/%1/screenshots/days?utcOffsetMinutes=%2").arg(vm).arg(offset),
        m_avery);
    QCOMPARE(answer.status, 200);
    QStringList got;
    // This endpoint answers with a top-level array, read from answer.array; its order is kept in
    // the joined string, so a changed ordering fails the comparison.
    for (const QJsonValue &v : answer.array)
        got.append(v.toObject().value(QStringLiteral("date")).toString() + QLatin1Char(':') +
                   QString::number(v.toObject().value(QStringLiteral("count")).toInt()));
    QCOMPARE(got.join(QLatin1Char(' ')), days);
}

// 840 minutes is the largest offset the previous test uses successfully, and 841 is refused; a
// non-numeric offset, an unparsable time, from later than to and page 0 all give 400, while an
// unknown workstation gives 404.
void TestSimMediaBrowser::listingRefusesBadInput_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("offset too far east")
        << "/api/vms/%1/screenshots/days?utcOffsetMinutes=841" << 400;
    QTest::newRow("offset not a number")
        << "/api/vms/%1/screenshots/days?utcOffsetMinutes=2h" << 400;
    QTest::newRow("bad time") << "/api/vms/%1/screenshots/page?fromUtc=yesterday" << 400;
    QTest::newRow("from after to")
        << "/api/vms/%1/screenshots/page?fromUtc=2026-03-02T00:00:00Z&toUtc=2026-03-01T00:00:00Z"
        << 400;
    QTest::newRow("page 0") << "/api/vms/%1/recordings/page?page=0" << 400;
    QTest::newRow("unknown workstation") << "/api/vms/nope/recordings/page" << 404;
}

void TestSimMediaBrowser::listingRefusesBadInput()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    // Paths with a %1 marker get a seeded workstation's id, so only the bad parameter can cause
    // the refusal; the unknown-workstation path has no marker and is sent as it stands.
    const SimReply answer = m_client->get(
        path.contains(QLatin1String("%1")) ? path.arg(demoVm(QStringLiteral("NW-ENG-01"))) : path,
        m_avery);
    QCOMPARE(answer.status, status);
    // Every refusal must also carry a message.
    QVERIFY(!answer.message().isEmpty());
}

void TestSimMediaBrowser::screenshotImagesByReferenceOnly()
{
    const QString vm = demoVm(QStringLiteral("NW-ENG-01"));
    const SimReply page = m_client->get(
        QStringLiteral("/api/vms/%1/screenshots/page?page=1&pageSize=1").arg(vm), m_avery);
    // Takes the reference of the first screenshot listed for the seeded workstation.
    const QString ref = page.json.value(QStringLiteral("items"))
                            .toArray()
                            .first()
                            .toObject()
                            .value(QStringLiteral("screenshotRef"))
                            .toString();
    // The reference is appended to the image path; the body must actually decode as PNG, not
    // merely be labelled image/png.
    const SimReply image =
        m_client->get(QStringLiteral("/api/activity/screenshots/") + ref, m_avery);
    QCOMPARE(image.status, 200);
    QCOMPARE(image.header("Content-Type"), QByteArray("image/png"));
    QVERIFY(!QImage::fromData(image.body, "PNG").isNull());

    // An unknown reference, one with encoded slashes climbing directories, and one shaped like a
    // storage path all answer 404.
    for (const QString &bad : {QStringLiteral("nope"), QStringLiteral("..%2F..%2Fetc%2Fpasswd"),
                               QStringLiteral("screenshots%2FVM-0041%2Fx.png")})
        QCOMPARE(m_client->get(QStringLiteral("/api/activity/screenshots/") + bad, m_avery).status,
                 404);
    // Another organisation's picture is not found either.
    const QString contoso = demoVm(QStringLiteral("CL-OPS-01"));
    // The reference is listed through m_avery, whose account is tied to no organisation and sees
    // this other organisation's workstation too, and is then fetched with the blakeEmail account,
    // which belongs to a different organisation.
    const SimReply theirs = m_client->get(
        QStringLiteral("/api/vms/%1/screenshots/page?page=1&pageSize=1").arg(contoso), m_avery);
    const QString theirRef = theirs.json.value(QStringLiteral("items"))
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value(QStringLiteral("screenshotRef"))
                                 .toString();
    const HeaderList blake = signIn(blakeEmail, QStringLiteral("AdminDemo-1"));
    QCOMPARE(m_client->get(QStringLiteral("/api/activity/screenshots/") + theirRef, blake).status,
             404);
}

void TestSimMediaBrowser::previewThenDeleteRemovesOnlyTheWorkstationsOwn()
{
    const QString vm = freshVm(QStringLiteral("NW-DEL-01"));
    const QString other = freshVm(QStringLiteral("NW-DEL-02"));
    const QJsonArray mine =
        addItems({{QStringLiteral("kind"), recording},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("count"), 4},
                  {QStringLiteral("sizeBytes"), 5000},
                  {QStringLiteral("capturedUtc"), QStringLiteral("2026-03-01T09:00:00Z")}})
            .value(QStringLiteral("ids"))
            .toArray();
    // One recording on a second workstation is put into the selection to show that ids not
    // belonging to vmId are ignored.
    const QJsonArray theirs = addItems({{QStringLiteral("kind"), recording},
                                        {QStringLiteral("virtualMachineId"), other},
                                        {QStringLiteral("count"), 1}})
                                  .value(QStringLiteral("ids"))
                                  .toArray();
    // The server clock moves forward before the preview, so the preview's asOfUtc lies after the
    // items arrived and they count as present.
    m_server->clock().advance(5);
    const QJsonObject selection{
        {QStringLiteral("vmId"), vm},
        {QStringLiteral("ids"), QJsonArray{mine.at(0), mine.at(1), mine.at(2), theirs.at(0)}},
        {QStringLiteral("scope"), QStringLiteral("3 selected")}};
    // Of the four ids sent, three belong to vm: count 3 and bytes 3 × 5000 = 15000.
    const SimReply preview =
        m_client->post(QStringLiteral("/api/recordings/delete-preview"), selection, m_avery);
    QCOMPARE(preview.status, 200);
    QCOMPARE(preview.json.value(QStringLiteral("count")).toInt(), 3);
    QCOMPARE(preview.json.value(QStringLiteral("bytes")).toInt(), 15000);
    // toBool(true) makes a missing bytesEstimated key fail the comparison; the sum must be
    // reported as exact.
    QCOMPARE(preview.json.value(QStringLiteral("bytesEstimated")).toBool(true), false);

    // The confirmation repeats the selection and adds the preview's asOfUtc and the count the
    // preview showed; the conflict test shows the server refuses when that count no longer
    // matches.
    QJsonObject confirm = selection;
    confirm.insert(QStringLiteral("asOfUtc"), preview.json.value(QStringLiteral("asOfUtc")));
    confirm.insert(QStringLiteral("expectedCount"), 3);
    const SimReply deleted =
        m_client->post(QStringLiteral("/api/recordings/bulk-delete"), confirm, m_avery);
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.json.value(QStringLiteral("outcome")).toString(), QStringLiteral("Deleted"));
    QCOMPARE(deleted.json.value(QStringLiteral("count")).toInt(), 3);
    QCOMPARE(deleted.json.value(QStringLiteral("bytes")).toInt(), 15000);

    // Only the fourth recording, left out of the selection, remains, and the other workstation's
    // recording is untouched.
    QCOMPARE(idsOf(m_client->get(QStringLiteral("/api/vms/%1/recordings/page").arg(vm), m_avery)),
             QStringList{mine.at(3).toString()});
    QCOMPARE(
        idsOf(m_client->get(QStringLiteral("/api/vms/%1/recordings/page").arg(other), m_avery)),
        QStringList{theirs.at(0).toString()});
    // Nothing left of the selection.
    confirm.insert(QStringLiteral("expectedCount"), 0);
    // The same confirmation with expectedCount 0 finds nothing left and reports NothingToDelete.
    const SimReply again =
        m_client->post(QStringLiteral("/api/recordings/bulk-delete"), confirm, m_avery);
    QCOMPARE(again.json.value(QStringLiteral("outcome")).toString(),
             QStringLiteral("NothingToDelete"));
}

void TestSimMediaBrowser::deletionKeepsWhatArrivedAfterThePreview()
{
    const QString vm = freshVm(QStringLiteral("NW-ASOF-01"));
    addItems({{QStringLiteral("kind"), screenshot},
              {QStringLiteral("virtualMachineId"), vm},
              {QStringLiteral("count"), 5}});
    m_server->clock().advance(5);
    const QJsonObject selection{{QStringLiteral("vmId"), vm},
                                {QStringLiteral("scope"), QStringLiteral("all screenshots")}};
    const SimReply preview =
        m_client->post(QStringLiteral("/api/screenshots/delete-preview"), selection, m_avery);
    // The preview counts the five hook items.
    QCOMPARE(preview.json.value(QStringLiteral("count")).toInt(), 5);

    // Captured before the preview, but uploaded after it.
    m_server->clock().advance(5);
    // Its capture time is well before the preview, but it arrived after asOfUtc; deletion must
    // keep it and expectedCount 5 still matches, so arrival time, not capture time, decides what
    // the confirmation covers.
    const QString late =
        addItems({{QStringLiteral("kind"), screenshot},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("capturedUtc"), QStringLiteral("2026-01-01T08:00:00Z")}})
            .value(QStringLiteral("ids"))
            .toArray()
            .first()
            .toString();
    QJsonObject confirm = selection;
    confirm.insert(QStringLiteral("asOfUtc"), preview.json.value(QStringLiteral("asOfUtc")));
    confirm.insert(QStringLiteral("expectedCount"), 5);
    const SimReply deleted =
        m_client->post(QStringLiteral("/api/screenshots/bulk-delete"), confirm, m_avery);
    QCOMPARE(deleted.json.value(QStringLiteral("outcome")).toString(), QStringLiteral("Deleted"));
    QCOMPARE(deleted.json.value(QStringLiteral("count")).toInt(), 5);
    QCOMPARE(idsOf(m_client->get(QStringLiteral("/api/vms/%1/screenshots/page").arg(vm), m_avery)),
             QStringList{late});
}

void TestSimMediaBrowser::aChangedSelectionIsAConflict()
{
    const QString vm = freshVm(QStringLiteral("NW-CONF-01"));
    const QJsonArray ids = addItems({{QStringLiteral("kind"), screenshot},
                                     {QStringLiteral("virtualMachineId"), vm},
                                     {QStringLiteral("count"), 3}})
                               .value(QStringLiteral("ids"))
                               .toArray();
    m_server->clock().advance(5);
    // The explicit range is wide enough to hold every item; one malformed case below sets toUtc to
    // null.
    const QJsonObject selection{{QStringLiteral("vmId"), vm},
                                {QStringLiteral("fromUtc"), QStringLiteral("2020-01-01T00:00:00Z")},
                                {QStringLiteral("toUtc"), QStringLiteral("2100-01-01T00:00:00Z")},
                                {QStringLiteral("scope"), QStringLiteral("everything")}};
    const SimReply preview =
        m_client->post(QStringLiteral("/api/screenshots/delete-preview"), selection, m_avery);
    QCOMPARE(preview.json.value(QStringLiteral("count")).toInt(), 3);
    // Someone deletes one meanwhile.
    QCOMPARE(deleteCall(QStringLiteral("/api/vms/%1/screenshots/%2").arg(vm, ids.at(0).toString()),
                        m_avery)
                 .status,
             204);
    // expectedCount stays at 3 although one item is gone, so the server sees 2, answers 409 with
    // that current count and deletes nothing.
    QJsonObject confirm = selection;
    confirm.insert(QStringLiteral("asOfUtc"), preview.json.value(QStringLiteral("asOfUtc")));
    confirm.insert(QStringLiteral("expectedCount"), 3);
    const SimReply conflict =
        m_client->post(QStringLiteral("/api/screenshots/bulk-delete"), confirm, m_avery);
    QCOMPARE(conflict.status, 409);
    QCOMPARE(conflict.json.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(conflict.message(),
             QStringLiteral("The selection changed. Review it and confirm again."));
    // Nothing was deleted by the refused call.
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/screenshots/page").arg(vm), m_avery)
                 .json.value(QStringLiteral("totalCount"))
                 .toInt(),
             2);

    // Malformed confirmations.
    for (const auto &[key, value] :
         QList<QPair<QString, QJsonValue>>{{QStringLiteral("asOfUtc"), QStringLiteral("soon")},
                                           {QStringLiteral("expectedCount"), -1},
                                           {QStringLiteral("expectedCount"), 2.5},
                                           {QStringLiteral("ids"), QStringLiteral("all")},
                                           {QStringLiteral("toUtc"), QJsonValue()}}) {
        // Each case starts from a confirmation with expectedCount 2, which now matches, then
        // overrides a single key, so the 400 comes from that value: an unparsable asOfUtc, a
        // negative or fractional count, ids that are not an array, or a null toUtc.
        QJsonObject bad = confirm;
        bad.insert(QStringLiteral("expectedCount"), 2);
        bad.insert(key, value);
        const SimReply refused =
            m_client->post(QStringLiteral("/api/screenshots/bulk-delete"), bad, m_avery);
        // The key is printed when a case is not refused, naming the failing case.
        QVERIFY2(refused.status == 400, qPrintable(key));
    }
}

void TestSimMediaBrowser::largeSelectionsRunAsAJob()
{
    const QString vm = freshVm(QStringLiteral("NW-JOB-01"));
    // The bulk hook seeds 260 screenshots over one day; at this size bulk-delete answers Queued
    // with a job instead of deleting inline.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/media/bulk"),
                        {{QStringLiteral("virtualMachineId"), vm},
                         {QStringLiteral("screenshots"), 260},
                         {QStringLiteral("days"), 1}})
                 .status,
             200);
    m_server->clock().advance(5);
    const QJsonObject selection{
        {QStringLiteral("vmId"), vm},
        {QStringLiteral("scope"), QStringLiteral("all screenshots for Jane Smith")}};
    const SimReply preview =
        m_client->post(QStringLiteral("/api/screenshots/delete-preview"), selection, m_avery);
    QCOMPARE(preview.json.value(QStringLiteral("count")).toInt(), 260);
    QJsonObject confirm = selection;
    confirm.insert(QStringLiteral("asOfUtc"), preview.json.value(QStringLiteral("asOfUtc")));
    confirm.insert(QStringLiteral("expectedCount"), 260);
    const SimReply queued =
        m_client->post(QStringLiteral("/api/screenshots/bulk-delete"), confirm, m_avery);
    QCOMPARE(queued.json.value(QStringLiteral("outcome")).toString(), QStringLiteral("Queued"));
    const QString job = queued.json.value(QStringLiteral("jobId")).toString();
    const QString jobPath = QStringLiteral("/api/data-retention/jobs/") + job;

    // Just after queuing, the job is still Queued, with totalItems taken from the confirmation and
    // the scope label echoed back.
    const SimReply first = m_client->get(jobPath, m_avery);
    QCOMPARE(first.json.value(QStringLiteral("status")).toString(), QStringLiteral("Queued"));
    QCOMPARE(first.json.value(QStringLiteral("totalItems")).toInt(), 260);
    QCOMPARE(first.json.value(QStringLiteral("scopeLabel")).toString(),
             QStringLiteral("all screenshots for Jane Smith"));
    // The retention overview counts the queued items as pending storage deletions.
    QCOMPARE(m_client->get(QStringLiteral("/api/data-retention"), m_avery)
                 .json.value(QStringLiteral("pendingStorageDeletions"))
                 .toInt(),
             260);

    // Polls every 100 ms, at most 100 times, and records each new processedItems value; the job
    // must then be Completed after processing all 260.
    QList<int> seen;
    QJsonObject last;
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(100);
        last = m_client->get(jobPath, m_avery).json;
        const int processed = last.value(QStringLiteral("processedItems")).toInt();
        if (seen.isEmpty() || seen.last() != processed)
            seen.append(processed);
        if (last.value(QStringLiteral("status")).toString() == QLatin1String("Completed"))
            break;
    }
    QCOMPARE(last.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    QCOMPARE(last.value(QStringLiteral("processedItems")).toInt(), 260);
    // Bytes freed must equal the preview's figure; both are read as doubles because byte counts
    // travel as JSON numbers.
    QCOMPARE(last.value(QStringLiteral("bytesFreed")).toDouble(),
             preview.json.value(QStringLiteral("bytes")).toDouble());
    QVERIFY(last.value(QStringLiteral("error")).isNull());
    // At least three distinct values, such as 0, a middle count and 260, show progress between
    // start and end, and they must never go down.
    QVERIFY2(seen.size() >= 3, "progress is visible between the start and the end");
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/screenshots/page").arg(vm), m_avery)
                 .json.value(QStringLiteral("totalCount"))
                 .toInt(),
             0);

    // Another organisation does not see the job; Blake's own organisation does.
    const HeaderList blake = signIn(blakeEmail, QStringLiteral("AdminDemo-1"));
    // The blakeEmail account shares the workstation's organisation and can read its job.
    QCOMPARE(m_client->get(jobPath, blake).status, 200);
    // m_avery previews and confirms deletion on the other organisation's seeded workstation; 210
    // more screenshots make that deletion a job too, whose id must come back.
    const QString contoso = demoVm(QStringLiteral("CL-OPS-01"));
    m_client->post(QStringLiteral("/api/test-hooks/media/bulk"),
                   {{QStringLiteral("virtualMachineId"), contoso},
                    {QStringLiteral("screenshots"), 210},
                    {QStringLiteral("days"), 1}});
    m_server->clock().advance(5);
    const QJsonObject theirs{{QStringLiteral("vmId"), contoso}};
    const SimReply theirPreview =
        m_client->post(QStringLiteral("/api/screenshots/delete-preview"), theirs, m_avery);
    QJsonObject theirConfirm = theirs;
    theirConfirm.insert(QStringLiteral("asOfUtc"),
                        theirPreview.json.value(QStringLiteral("asOfUtc")));
    theirConfirm.insert(QStringLiteral("expectedCount"),
                        theirPreview.json.value(QStringLiteral("count")));
    const QString theirJob =
        m_client->post(QStringLiteral("/api/screenshots/bulk-delete"), theirConfirm, m_avery)
            .json.value(QStringLiteral("jobId"))
            .toString();
    QVERIFY(!theirJob.isEmpty());
    // The blakeEmail account gets 404 for the other organisation's job, not 403.
    QCOMPARE(m_client->get(QStringLiteral("/api/data-retention/jobs/") + theirJob, blake).status,
             404);
    // An unknown job id is 404 even for the account that sees every organisation.
    QCOMPARE(m_client->get(QStringLiteral("/api/data-retention/jobs/nope"), m_avery).status, 404);
}

void TestSimMediaBrowser::aFailingJobStopsPartWay()
{
    const QString vm = freshVm(QStringLiteral("NW-FAIL-01"));
    m_client->post(QStringLiteral("/api/test-hooks/media/bulk"),
                   {{QStringLiteral("virtualMachineId"), vm},
                    {QStringLiteral("recordings"), 230},
                    {QStringLiteral("days"), 3}});
    // The fault hook makes the deletion job fail after 100 processed items; it is set before the
    // deletion is confirmed.
    m_client->post(QStringLiteral("/api/test-hooks/media/faults"),
                   {{QStringLiteral("failJobAfterItems"), 100}});
    m_server->clock().advance(5);
    const QJsonObject selection{{QStringLiteral("vmId"), vm}};
    const SimReply preview =
        m_client->post(QStringLiteral("/api/recordings/delete-preview"), selection, m_avery);
    QJsonObject confirm = selection;
    confirm.insert(QStringLiteral("asOfUtc"), preview.json.value(QStringLiteral("asOfUtc")));
    // All 230 recordings seeded over three days are confirmed for deletion.
    confirm.insert(QStringLiteral("expectedCount"), 230);
    const QString job =
        m_client->post(QStringLiteral("/api/recordings/bulk-delete"), confirm, m_avery)
            .json.value(QStringLiteral("jobId"))
            .toString();
    // Polls until the job reports Failed or about ten seconds pass.
    QJsonObject last;
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(100);
        last = m_client->get(QStringLiteral("/api/data-retention/jobs/") + job, m_avery).json;
        if (last.value(QStringLiteral("status")).toString() == QLatin1String("Failed"))
            break;
    }
    QCOMPARE(last.value(QStringLiteral("status")).toString(), QStringLiteral("Failed"));
    // Work done before the failure stays done: 100 processed, 130 recordings left, no rollback.
    QCOMPARE(last.value(QStringLiteral("processedItems")).toInt(), 100);
    QVERIFY(!last.value(QStringLiteral("error")).toString().isEmpty());
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/recordings/page").arg(vm), m_avery)
                 .json.value(QStringLiteral("totalCount"))
                 .toInt(),
             130);
    // The audit trail has the failure.
    const SimReply events = m_client->get(
        QStringLiteral("/api/audit-events?eventType=RecordingsBulkDeleted&virtualMachineId=") + vm,
        m_avery);
    // Exactly one RecordingsBulkDeleted event exists for this workstation, and its result is
    // Failed.
    QCOMPARE(events.json.value(QStringLiteral("totalCount")).toInt(), 1);
    QCOMPARE(events.json.value(QStringLiteral("items"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("result"))
                 .toString(),
             QStringLiteral("Failed"));
    // So has the job's own life: queued, then failed.
    for (const char *type : {"DataDeletionJobQueued", "DataDeletionJobFailed"}) {
        // Each lifecycle event appears exactly once for this workstation.
        const SimReply jobEvents =
            m_client->get(QStringLiteral("/api/audit-events?eventType=%1&virtualMachineId=%2")
                              .arg(QLatin1String(type), vm),
                          m_avery);
        QCOMPARE(jobEvents.json.value(QStringLiteral("totalCount")).toInt(), 1);
    }
}

void TestSimMediaBrowser::deletingNeedsTheKindsCapability_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("call"); // one, preview, bulk
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Blake's Recordings tab is at None, which refuses the recordings' writes first.
    for (const char *call : {"one", "preview", "bulk"}) {
        QTest::addRow("Blake, recordings, %s", call)
            << "blake" << recording << call << 403 << "tab_read_only";
        QTest::addRow("Casey, screenshots, %s", call)
            << "casey" << screenshot << call << 403 << "capability_required";
    }
    // The blakeEmail account may delete a single screenshot (204) and preview a screenshot
    // deletion (200); there is no row for its bulk screenshot deletion.
    QTest::newRow("Blake, screenshots, one") << "blake" << screenshot << "one" << 204 << "";
    QTest::newRow("Blake, screenshots, preview") << "blake" << screenshot << "preview" << 200 << "";
}

void TestSimMediaBrowser::deletingNeedsTheKindsCapability()
{
    QFETCH(QString, who);
    QFETCH(QString, kind);
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QString, code);
    // Each row signs in its own account; freshVm registers the workstation with the blakeEmail
    // account either way.
    const HeaderList auth = who == QLatin1String("blake")
                                ? signIn(blakeEmail, QStringLiteral("AdminDemo-1"))
                                : signIn(caseyEmail, QStringLiteral("MonitorDemo-1"));
    const QString vm = freshVm(QStringLiteral("NW-CAP-01"));
    const QString id =
        addItems({{QStringLiteral("kind"), kind}, {QStringLiteral("virtualMachineId"), vm}})
            .value(QStringLiteral("ids"))
            .toArray()
            .first()
            .toString();
    const QString plural =
        kind == recording ? QStringLiteral("recordings") : QStringLiteral("screenshots");
    // One id with expectedCount 1 makes a complete confirmation; asOfUtc comes from the test
    // machine's clock, not the server's.
    const QJsonObject selection{{QStringLiteral("vmId"), vm},
                                {QStringLiteral("ids"), QJsonArray{id}},
                                {QStringLiteral("asOfUtc"), iso(QDateTime::currentDateTimeUtc())},
                                {QStringLiteral("expectedCount"), 1}};
    SimReply answer;
    // A single delete's path depends on the kind: recordings by id alone, screenshots under their
    // workstation; the other calls post to the kind's delete-preview or bulk-delete.
    if (call == QLatin1String("one"))
        answer =
            deleteCall(kind == recording ? QStringLiteral("/api/recordings/%1").arg(id)
                                         : QStringLiteral("/api/vms/%1/screenshots/%2").arg(vm, id),
                       auth);
    else
        answer = m_client->post(QStringLiteral("/api/%1/%2")
                                    .arg(plural, call == QLatin1String("preview")
                                                     ? QStringLiteral("delete-preview")
                                                     : QStringLiteral("bulk-delete")),
                                selection, auth);
    QCOMPARE(answer.status, status);
    // Error codes are checked only for refusals; the successful rows give an empty code.
    if (status == 403)
        QCOMPARE(answer.code(), code);
    // Counted with m_avery's headers so the caller's rights do not affect the check; only a 204
    // single delete removes the item, while a refusal or a preview leaves it.
    const int left = m_client->get(QStringLiteral("/api/vms/%1/%2/page").arg(vm, plural), m_avery)
                         .json.value(QStringLiteral("totalCount"))
                         .toInt();
    QCOMPARE(left, status == 204 ? 0 : 1);
}

void TestSimMediaBrowser::saveAndClearClearsOnlyThePermittedKinds()
{
    const QString vm = freshVm(QStringLiteral("NW-CLEAR-01"));
    // Two saved recordings and two saved screenshots of 1000 bytes each.
    for (const QString &kind : {recording, screenshot})
        addItems({{QStringLiteral("kind"), kind},
                  {QStringLiteral("virtualMachineId"), vm},
                  {QStringLiteral("count"), 2},
                  {QStringLiteral("sizeBytes"), 1000},
                  {QStringLiteral("saved"), true},
                  {QStringLiteral("capturedUtc"), QStringLiteral("2026-01-01T08:00:00Z")}});
    // Only asOfUtc is sent; the call covers everything on the workstation.
    const QJsonObject body{{QStringLiteral("asOfUtc"), iso(QDateTime::currentDateTimeUtc())}};
    const QString path = QStringLiteral("/api/vms/%1/media/clear").arg(vm);

    // The caseyEmail account is refused outright with capability_required.
    const SimReply casey =
        m_client->post(path, body, signIn(caseyEmail, QStringLiteral("MonitorDemo-1")));
    QCOMPARE(casey.status, 403);
    QCOMPARE(casey.code(), QStringLiteral("capability_required"));

    // The blakeEmail account may delete screenshots but not recordings: the call still succeeds,
    // clears the two screenshots and reports zero recordings and zero recording bytes.
    const SimReply blake =
        m_client->post(path, body, signIn(blakeEmail, QStringLiteral("AdminDemo-1")));
    QCOMPARE(blake.status, 200);
    QCOMPARE(blake.json.value(QStringLiteral("screenshotsCleared")).toInt(), 2);
    QCOMPARE(blake.json.value(QStringLiteral("recordingsCleared")).toInt(), 0);
    QCOMPARE(blake.json.value(QStringLiteral("recordingBytes")).toInt(), 0);
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/recordings/page").arg(vm), m_avery)
                 .json.value(QStringLiteral("totalCount"))
                 .toInt(),
             2);
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/%1/screenshots/page").arg(vm), m_avery)
                 .json.value(QStringLiteral("totalCount"))
                 .toInt(),
             0);
    // m_avery then clears the two recordings left behind.
    const SimReply avery = m_client->post(path, body, m_avery);
    QCOMPARE(avery.json.value(QStringLiteral("recordingsCleared")).toInt(), 2);
}

// A 7-second clip asked at 100 bytes must be raised to sizeBound(7); the 5-minute row asks for a
// little over 3 MiB, and each row expects the larger of the asked size and the bound.
void TestSimMediaBrowser::recordingsArePlayableClipsOfTheirLength_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("askedSize");
    QTest::newRow("a short clip, size raised") << 7 << qint64(100);
    QTest::newRow("5 minutes, padded") << 300 << qint64(3 * 1024 * 1024 + 5);
}

void TestSimMediaBrowser::recordingsArePlayableClipsOfTheirLength()
{
    QFETCH(int, seconds);
    QFETCH(qint64, askedSize);
    const QString vm = freshVm(QStringLiteral("NW-CLIP-01"));
    const QString id = addItems({{QStringLiteral("kind"), recording},
                                 {QStringLiteral("virtualMachineId"), vm},
                                 {QStringLiteral("durationSeconds"), seconds},
                                 {QStringLiteral("sizeBytes"), double(askedSize)}})
                           .value(QStringLiteral("ids"))
                           .toArray()
                           .first()
                           .toString();
    const QJsonObject listed =
        m_client->get(QStringLiteral("/api/vms/%1/recordings/page").arg(vm), m_avery)
            .json.value(QStringLiteral("items"))
            .toArray()
            .first()
            .toObject();
    // The listed size is never below what a clip of that length needs, and never below the asked
    // size.
    const qint64 size = qint64(listed.value(QStringLiteral("sizeBytes")).toDouble());
    QCOMPARE(size, qMax(askedSize, media::clips::sizeBound(seconds)));

    const SimReply content =
        m_client->get(QStringLiteral("/api/recordings/%1/content").arg(id), m_avery);
    QCOMPARE(content.status, 200);
    QCOMPARE(content.header("Content-Type"), QByteArray("video/mp4"));
    // The served body is exactly the listed size, carries the MP4 ftyp box type at offset 4, and
    // demuxes to a duration within 0.6 seconds of the one asked for.
    QCOMPARE(qint64(content.body.size()), size);
    QCOMPARE(content.body.mid(4, 4), QByteArray("ftyp"));
    QVERIFY(qAbs(mp4Seconds(content.body) - seconds) < 0.6);
    // The same bytes every time.
    QCOMPARE(m_client->get(QStringLiteral("/api/recordings/%1/content").arg(id), m_avery).body,
             content.body);
    // An unknown recording id answers 404 for its content.
    QCOMPARE(m_client->get(QStringLiteral("/api/recordings/nope/content"), m_avery).status, 404);
}

void TestSimMediaBrowser::retentionOverviewSumsTheOrganisation()
{
    // Index [kind][0] is a count and [kind][1] a byte sum, kind 0 for recordings and 1 for
    // screenshots; all covers every item in the database, theirs only the items on the four
    // workstations in northwindVms.
    qint64 all[2][2] = {};
    qint64 theirs[2][2] = {};
    const QSet<QString> northwindVms = [&] {
        QSet<QString> ids;
        // The ids are built through seedId so they compare directly with
        // MediaItem::virtualMachineId.
        for (const char *code : {"VM-0041", "VM-0042", "VM-0043", "VM-0044"})
            ids.insert(seedId(QStringLiteral("vm:") + QLatin1String(code)));
        return ids;
    }();
    for (const MediaItem &m : MediaItemStore(m_server->database()).all()) {
        // Any item whose kind is not recording is summed as a screenshot.
        const int k = m.kind == recording ? 0 : 1;
        all[k][0] += 1;
        all[k][1] += m.sizeBytes;
        if (northwindVms.contains(m.virtualMachineId)) {
            theirs[k][0] += 1;
            theirs[k][1] += m.sizeBytes;
        }
    }
    const SimReply avery = m_client->get(QStringLiteral("/api/data-retention"), m_avery);
    QCOMPARE(avery.status, 200);
    const SimReply blake = m_client->get(QStringLiteral("/api/data-retention"),
                                         signIn(blakeEmail, QStringLiteral("AdminDemo-1")));
    // Avery (tied to no organisation) sets the service's default, which Northwind follows.
    for (const auto &[answer, sums, followsDefault] :
         {std::tuple{avery, all, false}, std::tuple{blake, theirs, true}}) {
        // Counts and bytes must match the database sums exactly: all items for m_avery, the four
        // seeded workstations for the blakeEmail account.
        const QJsonObject r = answer.json.value(QStringLiteral("recordingStorage")).toObject();
        const QJsonObject s = answer.json.value(QStringLiteral("screenshotStorage")).toObject();
        QCOMPARE(qint64(r.value(QStringLiteral("count")).toDouble()), sums[0][0]);
        QCOMPARE(qint64(r.value(QStringLiteral("bytes")).toDouble()), sums[0][1]);
        QCOMPARE(qint64(s.value(QStringLiteral("count")).toDouble()), sums[1][0]);
        QCOMPARE(qint64(s.value(QStringLiteral("bytes")).toDouble()), sums[1][1]);
        const QJsonObject recordings = answer.json.value(QStringLiteral("recordings")).toObject();
        QCOMPARE(recordings.value(QStringLiteral("enabled")).toBool(), true);
        // Both accounts see recordings kept 720 hours (30 days) and screenshots 8760 hours (365
        // days); isDefault is false for the account that sets the default and true for the
        // organisation that follows it.
        QCOMPARE(recordings.value(QStringLiteral("hours")).toInt(), 720);
        QCOMPARE(recordings.value(QStringLiteral("isDefault")).toBool(), followsDefault);
        QCOMPARE(answer.json.value(QStringLiteral("screenshots"))
                     .toObject()
                     .value(QStringLiteral("hours"))
                     .toInt(),
                 8760);
        // No sweep has run yet.
        QVERIFY(!answer.json.contains(QStringLiteral("lastRecordingsRun")));
    }
    // The seeded organisation must hold some recordings but not all, so its totals differ from the
    // service-wide ones and the comparisons above tell the two accounts apart.
    QVERIFY(theirs[0][0] > 0 && theirs[0][0] < all[0][0]);
}

// Runs the tests without a GUI application object; the moc include supplies the meta-object code
// for the class defined in this file.
QTEST_GUILESS_MAIN(TestSimMediaBrowser)
#include "tst_sim_media_browser.moc"
