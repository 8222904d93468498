/*
 * Checks the simulated server's media archive: cursor-paged listing of pending recordings and
 * screenshots, file downloads, receipts that mark files saved, per-machine clearing, the login
 * requirement and the test-hook routes. init starts a fresh server with test hooks off, logs in as
 * the seeded super administrator and keeps the bearer header in m_auth for each authenticated
 * request. pendingOf walks every page of the pending list, and most tests build on its result.
 * Counts such as 60 pending recordings and 80 screenshot files come from the demo seed.
 */
#include "sim_client.h"

#include "core/sim_server.h"

#include <QImage>
#include <QLoggingCategory>
#include <QTest>

using namespace sim;

namespace {

// A low passwordIterations value is set for every server here; faults turns on testHooks, which
// decides whether the /api/test-hooks routes exist at all.
SimConfig testConfig(bool faults)
{
    SimConfig config;
    config.passwordIterations = 1000;
    config.testHooks = faults;
    return config;
}

} // namespace

class TestSimMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void demoMediaIsListedByCursor();
    void downloadsAreRealFilesOfTheListedSize();
    void receiptsRefuseUnknownFilesAndWrongSizes();
    void clearChecksItsInput_data();
    void clearChecksItsInput();
    void needsAnAdministrator();
    void testEndpointsNeedTheFlag();

private:
    // Collects every pending item of one kind by following nextCursor, and writes the number of
    // pages read to pages.
    QList<QJsonObject> pendingOf(const QString &kind, int limit, int *pages);
    // Bearer header from the login in init, reused by every request that needs it.
    HeaderList m_auth;
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimMedia::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimMedia::init()
{
    m_server = std::make_unique<SimServer>(testConfig(false));
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    const SimReply login =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), QStringLiteral("avery.stone@northwind.example")},
                        {QStringLiteral("password"), QStringLiteral("SuperDemo-1")}});
    QCOMPARE(login.status, 200);
    m_auth = bearer(login.json.value(QStringLiteral("accessToken")).toString());
}

void TestSimMedia::cleanup()
{
    m_client.reset();
    m_server.reset();
}

QList<QJsonObject> TestSimMedia::pendingOf(const QString &kind, int limit, int *pages)
{
    QList<QJsonObject> items;
    QString cursor;
    *pages = 0;
    do {
        QString path =
            QStringLiteral("/api/media-archive/pending?kind=%1&limit=%2").arg(kind).arg(limit);
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + cursor;
        const SimReply page = m_client->get(path, m_auth);
        // Any non-200 page discards the items already gathered and returns an empty list.
        if (page.status != 200)
            return {};
        ++*pages;
        for (const QJsonValue &v : page.json.value(QStringLiteral("items")).toArray())
            items.append(v.toObject());
        // A missing or empty nextCursor ends the loop.
        cursor = page.json.value(QStringLiteral("nextCursor")).toString();
    } while (!cursor.isEmpty());
    return items;
}

void TestSimMedia::demoMediaIsListedByCursor()
{
    int pages = 0;
    const QList<QJsonObject> recordings = pendingOf(QStringLiteral("Recording"), 25, &pages);
    // 60 recordings read 25 at a time come as 25, 25 and 10, so three pages.
    QCOMPARE(recordings.size(), 60);
    QCOMPARE(pages, 3);
    QSet<QString> keys;
    for (const QJsonObject &o : recordings) {
        keys.insert(o.value(QStringLiteral("key")).toString());
        QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("Recording"));
        QVERIFY(!o.value(QStringLiteral("employeeName")).toString().isEmpty());
        QVERIFY(!o.value(QStringLiteral("vmName")).toString().isEmpty());
        QVERIFY(o.value(QStringLiteral("capturedUtc")).toString().endsWith(QLatin1Char('Z')));
        QVERIFY(o.value(QStringLiteral("sizeBytes")).toDouble() > 0);
    }
    // Every key is distinct, so no item repeats across page boundaries.
    QCOMPARE(keys.size(), 60);
    QCOMPARE(pendingOf(QStringLiteral("Screenshot"), 100, &pages).size(), 80);

    const SimReply status = m_client->get(QStringLiteral("/api/media-archive/status"), m_auth);
    QCOMPARE(status.status, 200);
    QCOMPARE(status.json.value(QStringLiteral("pendingRecordings")).toInt(), 60);
    QCOMPARE(status.json.value(QStringLiteral("pendingScreenshotFiles")).toInt(), 80);
    // The demo's history was saved before the last 30 hours.
    const QDateTime lastSaved = QDateTime::fromString(
        status.json.value(QStringLiteral("lastSavedUtc")).toString(), Qt::ISODateWithMs);
    // The seed's last save is more than 30 hours old.
    QVERIFY(lastSaved.secsTo(QDateTime::currentDateTimeUtc()) > 30 * 3600);
    QCOMPARE(status.json.value(QStringLiteral("lastSavedDevice")).toString(),
             QStringLiteral("NW-ADMIN-07"));
    QCOMPARE(status.json.value(QStringLiteral("intakePaused")).toBool(), false);
    const QDateTime oldest = QDateTime::fromString(
        status.json.value(QStringLiteral("oldestPendingUtc")).toString(), Qt::ISODateWithMs);
    QVERIFY(oldest.secsTo(QDateTime::currentDateTimeUtc()) > 24 * 3600);

    // A kind that is neither Recording nor Screenshot is refused with 400.
    const SimReply bad =
        m_client->get(QStringLiteral("/api/media-archive/pending?kind=Video"), m_auth);
    QCOMPARE(bad.status, 400);
}

void TestSimMedia::downloadsAreRealFilesOfTheListedSize()
{
    int pages = 0;
    const QJsonObject clip = pendingOf(QStringLiteral("Recording"), 100, &pages).first();
    const SimReply clipBytes =
        m_client->get(clip.value(QStringLiteral("downloadPath")).toString(), m_auth);
    QCOMPARE(clipBytes.status, 200);
    // The body length must equal the sizeBytes the listing reported.
    QCOMPARE(clipBytes.body.size(), clip.value(QStringLiteral("sizeBytes")).toInteger());
    // Bytes 4 to 7 of an MP4 file hold the "ftyp" box type, which shows the download is a real
    // video file.
    QCOMPARE(clipBytes.body.mid(4, 4), QByteArray("ftyp"));
    QCOMPARE(clipBytes.header("Content-Type"), QByteArray("video/mp4"));
    // The same bytes every time.
    QCOMPARE(m_client->get(clip.value(QStringLiteral("downloadPath")).toString(), m_auth).body,
             clipBytes.body);

    const QJsonObject shot = pendingOf(QStringLiteral("Screenshot"), 100, &pages).first();
    const SimReply shotBytes =
        m_client->get(shot.value(QStringLiteral("downloadPath")).toString(), m_auth);
    QCOMPARE(shotBytes.body.size(), shot.value(QStringLiteral("sizeBytes")).toInteger());
    QImage picture;
    QVERIFY(picture.loadFromData(shotBytes.body, "PNG"));
    // The screenshot decodes as a 320 by 200 PNG.
    QCOMPARE(picture.size(), QSize(320, 200));

    // An item id with no matching file answers 404.
    QCOMPARE(m_client->get(QStringLiteral("/api/media-archive/items/99999/content"), m_auth).status,
             404);
}

void TestSimMedia::receiptsRefuseUnknownFilesAndWrongSizes()
{
    int pages = 0;
    const QList<QJsonObject> clips = pendingOf(QStringLiteral("Recording"), 100, &pages);
    const QJsonObject good = clips.at(0);
    const QJsonObject wrong = clips.at(1);
    // Three receipts: a correct one, an unknown key, and a real key with a wrong size of 1 byte.
    const QJsonArray items{
        QJsonObject{{QStringLiteral("kind"), good.value(QStringLiteral("kind"))},
                    {QStringLiteral("key"), good.value(QStringLiteral("key"))},
                    {QStringLiteral("sizeBytes"), good.value(QStringLiteral("sizeBytes"))}},
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("Recording")},
                    {QStringLiteral("key"), QStringLiteral("nope")},
                    {QStringLiteral("sizeBytes"), 10}},
        QJsonObject{{QStringLiteral("kind"), wrong.value(QStringLiteral("kind"))},
                    {QStringLiteral("key"), wrong.value(QStringLiteral("key"))},
                    {QStringLiteral("sizeBytes"), 1}},
    };
    const SimReply answer =
        m_client->post(QStringLiteral("/api/media-archive/receipts"),
                       {{QStringLiteral("deviceName"), QStringLiteral("ADMIN-PC")},
                        {QStringLiteral("items"), items}},
                       m_auth);
    // Partial failure still answers 200; the refused items are listed in rejected in the order
    // they were sent.
    QCOMPARE(answer.status, 200);
    const QJsonArray rejected = answer.json.value(QStringLiteral("rejected")).toArray();
    QCOMPARE(rejected.size(), 2);
    QCOMPARE(rejected.at(0).toString(),
             QStringLiteral("Recording nope: no such file is waiting to be saved"));
    QVERIFY(rejected.at(1).toString().contains(QLatin1String("does not match")));

    const SimReply status = m_client->get(QStringLiteral("/api/media-archive/status"), m_auth);
    // Only the correct receipt counted, so 60 pending becomes 59; the wrong-size clip stays
    // pending.
    QCOMPARE(status.json.value(QStringLiteral("pendingRecordings")).toInt(), 59);
    QCOMPARE(status.json.value(QStringLiteral("lastSavedDevice")).toString(),
             QStringLiteral("ADMIN-PC"));
    QVERIFY(status.json.value(QStringLiteral("lastSavedUtc")).isString());
}

void TestSimMedia::clearChecksItsInput_data()
{
    // A vm value beginning with VM- is only a marker that clearChecksItsInput swaps for a real
    // machine id; any other value is used in the path unchanged.
    QTest::addColumn<QString>("vm");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown workstation")
        << "no-such-vm"
        << QJsonObject{{QStringLiteral("asOfUtc"), QStringLiteral("2026-01-01T00:00:00Z")}} << 404;
    QTest::newRow("no time") << "VM-0041" << QJsonObject() << 400;
    QTest::newRow("history saved, the last 30 hours not")
        << "VM-0041"
        << QJsonObject{{QStringLiteral("asOfUtc"),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}}
        << 200;
}

void TestSimMedia::clearChecksItsInput()
{
    QFETCH(QString, vm);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QString id = vm;
    // The marker becomes the id of the machine named NW-ENG-01, found in the pending recordings;
    // if several items match, the last one's id is kept, and if none do, the marker itself stays
    // in the path.
    if (vm.startsWith(QLatin1String("VM-"))) {
        int pages = 0;
        for (const QJsonObject &o : pendingOf(QStringLiteral("Recording"), 100, &pages)) {
            if (o.value(QStringLiteral("vmName")).toString() == QLatin1String("NW-ENG-01"))
                id = o.value(QStringLiteral("virtualMachineId")).toString();
        }
    }
    const SimReply answer =
        m_client->post(QStringLiteral("/api/vms/%1/media/clear").arg(id), body, m_auth);
    QCOMPARE(answer.status, status);
    // Clearing up to now removes items of both kinds and reports how many of that machine's files
    // had never been saved.
    if (status == 200) {
        QVERIFY(answer.json.value(QStringLiteral("recordingsCleared")).toInt() > 0);
        QVERIFY(answer.json.value(QStringLiteral("screenshotsCleared")).toInt() > 0);
        QCOMPARE(answer.json.value(QStringLiteral("recordingsNotSaved")).toInt(), 12);
        QCOMPARE(answer.json.value(QStringLiteral("screenshotFilesNotSaved")).toInt(), 16);
    }
}

void TestSimMedia::needsAnAdministrator()
{
    // Without a bearer header, each media archive route answers 401.
    QCOMPARE(m_client->get(QStringLiteral("/api/media-archive/status")).status, 401);
    QCOMPARE(m_client->get(QStringLiteral("/api/media-archive/pending?kind=Recording")).status,
             401);
    QCOMPARE(m_client->get(QStringLiteral("/api/media-archive/items/1/content")).status, 401);
}

void TestSimMedia::testEndpointsNeedTheFlag()
{
    const QJsonObject body{{QStringLiteral("kind"), QStringLiteral("Recording")}};
    // On the server from init, started with hooks off, the route does not exist.
    QCOMPARE(m_client->post(QStringLiteral("/api/test-hooks/media/items"), body).status, 404);

    // A second server with hooks on, and its own client, both destroyed when the function returns.
    SimServer withFaults(testConfig(true));
    QVERIFY(withFaults.listen(0) != 0);
    SimClient client(withFaults.baseUrl());
    QCOMPARE(client.post(QStringLiteral("/api/test-hooks/media/items"), body).status, 200);
}

// Creates main for a test that needs no GUI; the moc include supplies the Q_OBJECT code for a
// class declared in this source file.
QTEST_GUILESS_MAIN(TestSimMedia)
#include "tst_sim_media.moc"
