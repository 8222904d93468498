/*
 * Tests media retention against a simulated server, over HTTP. Each test builds a fresh server
 * with test hooks on and signs in the super administrator. It plants media items through a hook,
 * with capture times set back on the server's own clock. It then sets a policy, runs the sweep
 * hook, and reads the retention overview and the audit trail. The helpers share `m_server`,
 * `m_client` and the headers in `m_avery`, so `start` must run before any of them. `storedIds`
 * reads the database directly, so every count in a reply can be checked against the rows that
 * really went.
 */
#include "sim_client.h"

#include "areas/media/media_area.h"
#include "areas/media/media_items.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QTest>

using namespace sim;

namespace {

const QString averyEmail = QStringLiteral("avery.stone@northwind.example");
const QString blakeEmail = QStringLiteral("blake.rivera@northwind.example");
const QString caseyEmail = QStringLiteral("casey.lin@northwind.example");
const QHash<QString, QString> passwords = {
    {averyEmail, QStringLiteral("SuperDemo-1")},
    {blakeEmail, QStringLiteral("AdminDemo-1")},
    {caseyEmail, QStringLiteral("MonitorDemo-1")},
};

// Writes the time in UTC with milliseconds, which is the form the item hook is given for
// `capturedUtc`.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Takes each element as text. A value that is not an array gives an empty list, and an element
// that is not a string gives an empty string.
QStringList texts(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &v : array.toArray())
        list.append(v.toString());
    return list;
}

// Reads a JSON number as an integer. A missing or non-numeric key reads as -1, so an absent count
// never passes a comparison with 0.
qint64 number(const QJsonObject &o, const char *key)
{
    return qint64(o.value(QLatin1String(key)).toDouble(-1));
}

} // namespace

// The retention policies and their sweep: the confirmation counts exactly what the next sweep
// removes, and only media already saved to an administrator's computer are ever removed.
class TestSimRetention : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void retentionFlowEndToEnd();
    void sweepSelection_data();
    void sweepSelection();
    void theSweepRunsOnTheServicesClock();
    void storageDeletionsAreRetried();
    void aPolicyGovernsItsOwnOrganisation();
    void changingAPolicyIsChecked_data();
    void changingAPolicyIsChecked();

private:
    void start(SeedKind seed);
    HeaderList signIn(const QString &email);
    SimReply putPolicy(const QString &kind, const QByteArray &body, const HeaderList &auth);
    SimReply putPolicy(const QString &kind, bool enabled, int hours, bool confirm,
                       const HeaderList &auth);
    // Adds `count` items; answers their ids.
    QStringList addItems(const QString &kind, const QString &vmId, int count, qint64 ageHours,
                         bool saved, qint64 sizeBytes = 100000);
    QJsonObject overview(const HeaderList &auth);
    QJsonObject sweep(bool runSweep = true);
    QSet<QString> storedIds();
    QList<QJsonObject> auditEvents(const QString &type);

    MediaArea &media() { return m_server->area<MediaArea>(); }

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    // Bearer headers of the super administrator. `start` sets them, and tests that move the clock
    // past the token's life sign in again.
    HeaderList m_avery;
};

void TestSimRetention::initTestCase()
{
    // Turns off info-level logging for the simulator's categories, so test output holds only
    // results and warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimRetention::cleanup()
{
    // Each test builds its own server through `start`, so nothing carries over between tests. The
    // client is released before the server it talks to.
    m_client.reset();
    m_server.reset();
}

void TestSimRetention::start(SeedKind seed)
{
    // Test hooks are switched on because planting items, injecting faults and running sweeps all
    // go through the `/api/test-hooks/...` routes.
    SimConfig config = quickSimConfig();
    config.seed = seed;
    config.testHooks = true;
    m_client.reset();
    m_server = std::make_unique<SimServer>(config);
    // Port 0 lets the server pick any free port. A zero return is taken as a failed listen.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    // Every test starts signed in as the super administrator, whose headers the overview and audit
    // helpers use.
    m_avery = signIn(averyEmail);
}

HeaderList TestSimRetention::signIn(const QString &email)
{
    // The password comes from `passwords`. An email missing there would sign in with an empty
    // password.
    return bearer(signInAs(*m_client, email, passwords.value(email)));
}

SimReply TestSimRetention::putPolicy(const QString &kind, const QByteArray &body,
                                     const HeaderList &auth)
{
    HeaderList headers = auth;
    // The policy route takes a JSON body, so the content type is added to the caller's
    // authorisation headers rather than replacing them.
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return m_client->send("PUT", QStringLiteral("/api/data-retention/") + kind, body, headers);
}

SimReply TestSimRetention::putPolicy(const QString &kind, bool enabled, int hours, bool confirm,
                                     const HeaderList &auth)
{
    // With `confirmImmediateDeletion` false the server only counts the impact. When anything would
    // be removed it answers 409 and stores nothing, as the tests below rely on.
    const QJsonObject body{{QStringLiteral("enabled"), enabled},
                           {QStringLiteral("hours"), hours},
                           {QStringLiteral("confirmImmediateDeletion"), confirm}};
    return putPolicy(kind, QJsonDocument(body).toJson(QJsonDocument::Compact), auth);
}

QStringList TestSimRetention::addItems(const QString &kind, const QString &vmId, int count,
                                       qint64 ageHours, bool saved, qint64 sizeBytes)
{
    // Capture time is set back from the server's clock, not the wall clock, so ages stay right
    // when tests advance that clock. For example, ageHours 240 puts the capture 864000 seconds
    // before the server's now.
    const QDateTime captured = m_server->clock().now().addSecs(-ageHours * 3600);
    // Each item is `sizeBytes` large, and these sizes are what the impact and sweep byte totals
    // add up. The hook is called without authorisation headers.
    const SimReply reply = m_client->post(QStringLiteral("/api/test-hooks/media/items"),
                                          {{QStringLiteral("kind"), kind},
                                           {QStringLiteral("count"), count},
                                           {QStringLiteral("virtualMachineId"), vmId},
                                           {QStringLiteral("capturedUtc"), iso(captured)},
                                           {QStringLiteral("stepSeconds"), 60},
                                           {QStringLiteral("sizeBytes"), double(sizeBytes)},
                                           {QStringLiteral("saved"), saved}});
    // A failed hook call leaves no `ids`, which gives an empty list, and a later `.value(0)` then
    // yields an empty id.
    return texts(reply.json.value(QStringLiteral("ids")));
}

QJsonObject TestSimRetention::overview(const HeaderList &auth)
{
    // The overview is read with the headers passed in, so the same overview can be viewed as
    // different administrators.
    const SimReply reply = m_client->get(QStringLiteral("/api/data-retention"), auth);
    return reply.json;
}

QJsonObject TestSimRetention::sweep(bool runSweep)
{
    // With `runSweep` false the reply still reports storage-deletion attempts (`storageFailed`,
    // `storageDeleted`). This lets the retry test work the queue without a new item sweep.
    return m_client
        ->post(QStringLiteral("/api/test-hooks/media/retention-sweep"),
               {{QStringLiteral("sweep"), runSweep}})
        .json;
}

QSet<QString> TestSimRetention::storedIds()
{
    QSet<QString> ids;
    // Reads the store directly rather than over HTTP, so it shows exactly which rows remain after
    // a sweep.
    for (const MediaItem &m : MediaItemStore(m_server->database()).all())
        ids.insert(m.itemId);
    return ids;
}

QList<QJsonObject> TestSimRetention::auditEvents(const QString &type)
{
    // Always reads as the super administrator, with one 200-item page. `type` is appended without
    // URL encoding, which the plain event-type names used here do not need.
    const SimReply page =
        m_client->get(QStringLiteral("/api/audit-events?pageSize=200&eventType=") + type, m_avery);
    QList<QJsonObject> events;
    for (const QJsonValue &v : page.json.value(QStringLiteral("items")).toArray())
        events.append(v.toObject());
    return events;
}

// Saved and old, saved and young, not saved and old: shortening the period asks to confirm
// exactly the first, stores nothing until confirmed, and the sweep then removes exactly those.
void TestSimRetention::retentionFlowEndToEnd()
{
    // The empty seed means the only media are the eleven planted below: seven recordings and four
    // screenshots.
    start(SeedKind::Empty);
    const QStringList savedOld =
        addItems(QStringLiteral("Recording"), QStringLiteral("vm-a"), 3, 10 * 24, true, 200000);
    const QStringList savedYoung =
        addItems(QStringLiteral("Recording"), QStringLiteral("vm-a"), 2, 2 * 24, true);
    const QStringList unsavedOld =
        addItems(QStringLiteral("Recording"), QStringLiteral("vm-a"), 2, 90 * 24, false);
    const QStringList screenshotsOld =
        addItems(QStringLiteral("Screenshot"), QStringLiteral("vm-a"), 4, 90 * 24, true, 30000);
    const QSet<QString> everything = storedIds();

    const QJsonObject before = overview(m_avery);
    QCOMPARE(before.value(QStringLiteral("recordings")).toObject().value("isDefault").toBool(),
             true);
    // Seven is 3 + 2 + 2 recordings. The screenshots do not count towards recording storage.
    QCOMPARE(number(before.value(QStringLiteral("recordingStorage")).toObject(), "count"), 7);
    QVERIFY(!before.contains(QStringLiteral("lastRecordingsRun")));
    // This 15-minute interval is what the clock test later advances past.
    QCOMPARE(before.value(QStringLiteral("sweepIntervalMinutes")).toInt(), 15);

    // Against 168 hours: the 240-hour saved items are past the period, the 48-hour ones are within
    // it, and the 2160-hour ones were never saved. So exactly the three `savedOld` items are
    // eligible, 3 × 200000 = 600000 bytes.
    const SimReply asked = putPolicy(QStringLiteral("recordings"), true, 168, false, m_avery);
    QCOMPARE(asked.status, 409);
    const QJsonObject impact = asked.json.value(QStringLiteral("impact")).toObject();
    QCOMPARE(number(impact, "eligibleCount"), 3);
    QCOMPARE(number(impact, "eligibleBytes"), 3 * 200000);
    // The default `true` makes a missing field fail this check.
    QCOMPARE(impact.value(QStringLiteral("bytesEstimated")).toBool(true), false);
    QVERIFY(asked.message().startsWith(QStringLiteral("3 recordings")));
    // Nothing was stored or removed.
    QCOMPARE(overview(m_avery).value(QStringLiteral("recordings")).toObject(),
             before.value(QStringLiteral("recordings")).toObject());
    QCOMPARE(storedIds(), everything);

    // The same request with confirmation; only this one stores the policy.
    const SimReply saved = putPolicy(QStringLiteral("recordings"), true, 168, true, m_avery);
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.json.value(QStringLiteral("hours")).toInt(), 168);
    QCOMPARE(saved.json.value(QStringLiteral("isDefault")).toBool(true), false);
    const QList<QJsonObject> changes = auditEvents(QStringLiteral("DataRetentionPolicyChanged"));
    // Only the confirmed request is audited; the 409 attempt before it left no event.
    QCOMPARE(changes.size(), 1);
    QVERIFY(changes.first()
                .value(QStringLiteral("metadata"))
                .toString()
                .contains(QStringLiteral("on, 168 hours (was off, the default)")));

    // With the default `runSweep` true, the items are removed and their stored files are handled
    // in the same pass.
    const QJsonObject swept = sweep();
    QCOMPARE(number(swept, "recordingsRemoved"), 3);
    QCOMPARE(number(swept, "recordingBytes"), 3 * 200000);
    QCOMPARE(number(swept, "screenshotsRemoved"), 0); // screenshots: deletion is off
    // The expected survivors are everything planted minus the three `savedOld` ids. Comparing
    // whole sets also catches anything extra that was removed.
    QSet<QString> remaining = everything;
    for (const QString &id : savedOld)
        remaining.remove(id);
    QCOMPARE(storedIds(), remaining);
    for (const QStringList &kept : {savedYoung, unsavedOld, screenshotsOld}) {
        for (const QString &id : kept)
            QVERIFY(remaining.contains(id));
    }

    const QJsonObject after = overview(m_avery);
    const QJsonObject run = after.value(QStringLiteral("lastRecordingsRun")).toObject();
    QCOMPARE(number(run, "removed"), 3);
    QCOMPARE(number(run, "bytes"), 3 * 200000);
    const QDateTime ranAt =
        QDateTime::fromString(run.value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs);
    // The run time is taken from the server's clock. The 60-second margin covers the time the
    // requests themselves take.
    QVERIFY(qAbs(ranAt.secsTo(m_server->clock().now())) < 60);
    QVERIFY(!after.contains(QStringLiteral("lastScreenshotsRun")));
    // 7 − 3 = 4 recordings remain.
    QCOMPARE(number(after.value(QStringLiteral("recordingStorage")).toObject(), "count"), 4);
    // The stored files went with the same pass.
    QCOMPARE(number(after, "pendingStorageDeletions"), 0);
    const QList<QJsonObject> sweptEvents = auditEvents(QStringLiteral("RecordingRetentionSwept"));
    QCOMPARE(sweptEvents.size(), 1);
    // All planted items are on vm-a, and the event carries that workstation's id.
    QCOMPARE(sweptEvents.first().value(QStringLiteral("vmId")).toString(), QStringLiteral("vm-a"));
    QVERIFY(sweptEvents.first()
                .value(QStringLiteral("metadata"))
                .toString()
                .startsWith(QStringLiteral("3 recordings older than 168 hours, 600000 bytes")));

    // A second sweep finds nothing more, and says so in the last run.
    QCOMPARE(number(sweep(), "recordingsRemoved"), 0);
    // The last run is replaced by this empty run rather than kept at 3.
    QCOMPARE(
        number(overview(m_avery).value(QStringLiteral("lastRecordingsRun")).toObject(), "removed"),
        0);
}

void TestSimRetention::sweepSelection_data()
{
    // Each row plants one screenshot of the given age, on a workstation with its own period when
    // `ownHours` is above 0. It plants a second screenshot on vm-b, which always follows the
    // policy. `removed` describes only the first.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("ownHours"); // the workstation's own period; 0: none
    QTest::addColumn<int>("ageHours");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("removed");

    QTest::newRow("saved, past the period") << true << 168 << 0 << 200 << true << true;
    QTest::newRow("saved, an hour past") << true << 24 << 0 << 25 << true << true;
    QTest::newRow("saved, within the period") << true << 168 << 0 << 100 << true << false;
    // Ten years old against a 1-hour period, yet never saved, so it stays.
    QTest::newRow("not saved, however old") << true << 1 << 0 << 24 * 3650 << false << false;
    QTest::newRow("deletion off") << false << 1 << 0 << 500 << true << false;
    // The workstation's own 24 hours wins over the policy's 720: the 48-hour item goes. Its twin
    // on vm-b, under 720 hours, stays, so one item is eligible.
    QTest::newRow("own period shorter") << true << 720 << 24 << 48 << true << true;
    // The reverse case: the workstation's own 720 hours keeps its 48-hour item. The twin on vm-b,
    // under the policy's 24 hours, goes.
    QTest::newRow("own period longer") << true << 24 << 720 << 48 << true << false;
    // A disabled policy stops even a workstation's own period from removing anything.
    QTest::newRow("own period, deletion off") << false << 24 << 1 << 48 << true << false;
    QTest::newRow("own period, not saved") << true << 720 << 1 << 48 << false << false;
}

// The confirmation and the sweep choose with one selection: what is announced goes, and
// nothing else.
void TestSimRetention::sweepSelection()
{
    QFETCH(bool, enabled);
    QFETCH(int, hours);
    QFETCH(int, ownHours);
    QFETCH(int, ageHours);
    QFETCH(bool, saved);
    QFETCH(bool, removed);

    start(SeedKind::Empty);
    if (ownHours > 0) {
        // The hook gives a period only for vm-own. Every other workstation gets nullopt and falls
        // back to the policy.
        media().vmRetentionHours = [ownHours](const QString &vmId) -> std::optional<qint64> {
            if (vmId == QLatin1String("vm-own"))
                return ownHours;
            return std::nullopt;
        };
    }
    // Without an own period the item sits on vm-a, which has none, so both items follow the
    // policy.
    const QString vm = ownHours > 0 ? QStringLiteral("vm-own") : QStringLiteral("vm-a");
    const QString item = addItems(QStringLiteral("Screenshot"), vm, 1, ageHours, saved).value(0);
    // The neighbour without a period of its own follows the policy.
    const QString neighbour =
        addItems(QStringLiteral("Screenshot"), QStringLiteral("vm-b"), 1, ageHours, saved).value(0);
    // Predicts vm-b's fate with the policy alone: the item must be enabled for deletion, saved,
    // and strictly older than the period. For example, 25 hours against 24 is removed.
    const bool neighbourRemoved = enabled && saved && ageHours > hours;
    // The impact and the sweep both cover the two workstations, so the expected count adds both
    // items.
    const int expected = int(removed) + int(neighbourRemoved);

    const SimReply asked = putPolicy(QStringLiteral("screenshots"), enabled, hours, false, m_avery);
    // When nothing is eligible, the unconfirmed request is saved at once with 200. A confirmation
    // is needed only when something would be removed.
    if (expected > 0) {
        QCOMPARE(asked.status, 409);
        QCOMPARE(number(asked.json.value(QStringLiteral("impact")).toObject(), "eligibleCount"),
                 expected);
        QCOMPARE(putPolicy(QStringLiteral("screenshots"), enabled, hours, true, m_avery).status,
                 200);
    } else {
        QCOMPARE(asked.status, 200);
    }
    // The sweep must remove exactly the count the confirmation announced, and the right items.
    QCOMPARE(number(sweep(), "screenshotsRemoved"), expected);
    QCOMPARE(storedIds().contains(item), !removed);
    QCOMPARE(storedIds().contains(neighbour), !neighbourRemoved);
}

void TestSimRetention::theSweepRunsOnTheServicesClock()
{
    start(SeedKind::Empty);
    const QString item =
        addItems(QStringLiteral("Recording"), QStringLiteral("vm-a"), 1, 48, true).value(0);
    QCOMPARE(putPolicy(QStringLiteral("recordings"), true, 24, true, m_avery).status, 200);
    // The background check runs every 20 ms of real time, but it sweeps only once 15 minutes have
    // passed on the server's clock. The 200 ms wait below gives about ten checks that must do
    // nothing.
    media().setRetentionTickMs(20);

    // Not before the interval has passed on the service's clock…
    QTest::qWait(200);
    QVERIFY(storedIds().contains(item));
    // …then by itself, with the stored file after it.
    m_server->clock().advance(15 * 60 + 1);
    m_avery = signIn(averyEmail); // the token of before has run out
    // The timer needs real time to notice the advanced clock, hence polling for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!storedIds().contains(item), 5000);
    // Removing the item and deleting its stored file are polled separately, since the second can
    // trail the first.
    QTRY_COMPARE_WITH_TIMEOUT(number(overview(m_avery), "pendingStorageDeletions"), 0, 5000);
    QCOMPARE(
        number(overview(m_avery).value(QStringLiteral("lastRecordingsRun")).toObject(), "removed"),
        1);
}

// A stored file whose removal fails stays queued and counted as failing, is tried again after
// a growing wait, is reported once the quick retries are used up, and goes when storage answers.
void TestSimRetention::storageDeletionsAreRetried()
{
    start(SeedKind::Empty);
    // With these settings the timings below trace three stages. The first wait is 60 s and the
    // next 120 s. A report follows once the third attempt fails, and after that tries are 6 hours
    // apart.
    media().storageRetry = {3, 60, 3600, 6 * 3600};
    addItems(QStringLiteral("Recording"), QStringLiteral("vm-a"), 2, 48, true, 150000);
    QCOMPARE(putPolicy(QStringLiteral("recordings"), true, 24, true, m_avery).status, 200);
    // Six injected failures are exactly three rounds for the two files: the first sweep, the try
    // at 61 s, and the try at 182 s.
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/media/faults"),
                        {{QStringLiteral("failStorageDeletions"), 6}})
                 .status,
             204);

    // The items leave the database even though deleting their files fails. The files stay queued.
    QJsonObject pass = sweep();
    QCOMPARE(number(pass, "recordingsRemoved"), 2);
    QCOMPARE(number(pass, "storageFailed"), 2);
    QJsonObject seen = overview(m_avery);
    QCOMPARE(number(seen, "pendingStorageDeletions"), 2);
    // 2 × 150000 bytes.
    QCOMPARE(number(seen, "pendingStorageBytes"), 300000);
    QCOMPARE(number(seen, "failingStorageDeletions"), 2);

    // Not again before the wait (60 s, then 120 s) is over.
    QCOMPARE(number(sweep(false), "storageFailed"), 0);
    // At 61 s the first 60-second wait is over: a second attempt, and both files fail again.
    m_server->clock().advance(61);
    QCOMPARE(number(sweep(false), "storageFailed"), 2);
    // At 122 s the 120-second wait that began at 61 s (due at 181 s) has not run out, so nothing
    // is tried.
    m_server->clock().advance(61);
    QCOMPARE(number(sweep(false), "storageFailed"), 0);
    QVERIFY(auditEvents(QStringLiteral("StorageDeletionRetriesExhausted")).isEmpty());
    // At 182 s the third attempt fails and uses up the quick retries, so an event is written for
    // each file.
    m_server->clock().advance(60);
    QCOMPARE(number(sweep(false), "storageFailed"), 2);
    const QList<QJsonObject> exhausted =
        auditEvents(QStringLiteral("StorageDeletionRetriesExhausted"));
    QCOMPARE(exhausted.size(), 2);
    QCOMPARE(exhausted.first().value(QStringLiteral("result")).toString(),
             QStringLiteral("Failed"));
    // Files whose quick retries are exhausted still count as failing and stay queued.
    QCOMPARE(number(overview(m_avery), "failingStorageDeletions"), 2);

    // Still tried, slowly: storage answers again and the queue empties.
    m_server->clock().advance(6 * 3600);
    m_avery = signIn(averyEmail); // the token of before has run out
    // The six injected failures are used up, so this attempt succeeds for both files.
    pass = sweep(false);
    QCOMPARE(number(pass, "storageDeleted"), 2);
    seen = overview(m_avery);
    QCOMPARE(number(seen, "pendingStorageDeletions"), 0);
    QCOMPARE(number(seen, "failingStorageDeletions"), 0);
    // A success writes no further exhaustion event; the count is still the two from before.
    QCOMPARE(auditEvents(QStringLiteral("StorageDeletionRetriesExhausted")).size(), 2);
}

// In the demo Northwind follows the service's default, Contoso has its own policy. An
// administrator granted the permission gives Northwind its own; the confirmation counts only
// Northwind's saved clips, and the sweep removes just those.
void TestSimRetention::aPolicyGovernsItsOwnOrganisation()
{
    // With the demo seed the default recording period is 720 hours, and a second organisation has
    // its own policy.
    start(SeedKind::Demo);
    HeaderList json = m_avery;
    json.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The seeded administrator lacks ManageDataRetention until the super administrator grants it
    // here.
    const QString blakeId = seedId(QStringLiteral("administrator:blake"));
    QCOMPARE(m_client
                 ->send("PUT", QStringLiteral("/api/administrators/%1/capabilities").arg(blakeId),
                        R"({"capabilities":["ManageDataRetention","DeleteScreenshots"]})", json)
                 .status,
             200);
    const HeaderList blake = signIn(blakeEmail);
    // Read as the newly granted administrator, the policy shown is still the service default.
    const QJsonObject followed = overview(blake).value(QStringLiteral("recordings")).toObject();
    QCOMPARE(followed.value(QStringLiteral("isDefault")).toBool(), true);
    QCOMPARE(followed.value(QStringLiteral("hours")).toInt(), 720);
    QSet<QString> northwind;
    // The ids of the administrator's organisation's four workstations, by seed key.
    for (const char *code : {"VM-0041", "VM-0042", "VM-0043", "VM-0044"})
        northwind.insert(seedId(QStringLiteral("vm:") + QLatin1String(code)));
    // A sweep under the default is Northwind's cleanup too. Nothing is old enough for the
    // default, but VM-0044 keeps its media 72 hours (its own Media.RetentionHours setting):
    // exactly its saved recordings older than that go.
    const QString ownPeriodVm = seedId(QStringLiteral("vm:VM-0044"));
    const QDateTime ownCutoff = m_server->clock().now().addSecs(-72 * 3600);
    QSet<QString> ownPeriodOld; // recordings and screenshots
    qsizetype ownPeriodRecordings = 0;
    // Predicts what the sweep under the default removes. These are saved items of either kind
    // captured before the 72-hour cutoff, on that one workstation.
    for (const MediaItem &m : MediaItemStore(m_server->database()).all()) {
        if (m.savedUtc.isValid() && m.capturedUtc < ownCutoff &&
            m.virtualMachineId == ownPeriodVm) {
            ownPeriodOld.insert(m.itemId);
            ownPeriodRecordings += m.kind == QLatin1String("Recording") ? 1 : 0;
        }
    }
    // Guards against a seed that leaves nothing to sweep, which would make the next comparison
    // pass vacuously.
    QVERIFY(ownPeriodRecordings > 0);
    const QSet<QString> beforeDefault = storedIds();
    QCOMPARE(number(sweep(), "recordingsRemoved"), ownPeriodRecordings);
    // Set difference: what disappeared must be exactly the predicted set, no more and no less.
    QCOMPARE(beforeDefault - storedIds(), ownPeriodOld);
    QCOMPARE(
        number(overview(blake).value(QStringLiteral("lastRecordingsRun")).toObject(), "removed"),
        ownPeriodRecordings);

    // Computed after the first sweep, so that workstation's removed items are no longer counted.
    const QDateTime cutoff = m_server->clock().now().addSecs(-168 * 3600);
    QSet<QString> expected;
    qint64 expectedBytes = 0;
    qint64 otherOld = 0;
    for (const MediaItem &m : MediaItemStore(m_server->database()).all()) {
        if (m.kind != QLatin1String("Recording") || !m.savedUtc.isValid() ||
            m.capturedUtc >= cutoff)
            continue;
        // Only this organisation's saved, old recordings are expected. The rest are counted to
        // show that older saved recordings exist elsewhere, which the new policy must leave alone.
        if (northwind.contains(m.virtualMachineId)) {
            expected.insert(m.itemId);
            expectedBytes += m.sizeBytes;
        } else {
            ++otherOld;
        }
    }
    QVERIFY(!expected.isEmpty());
    QVERIFY(otherOld > 0); // Contoso's, kept by its own 30 days

    // The impact is counted for the caller's organisation only.
    const SimReply asked = putPolicy(QStringLiteral("recordings"), true, 168, false, blake);
    QCOMPARE(asked.status, 409);
    const QJsonObject impact = asked.json.value(QStringLiteral("impact")).toObject();
    QCOMPARE(number(impact, "eligibleCount"), expected.size());
    QCOMPARE(number(impact, "eligibleBytes"), expectedBytes);
    // The confirmed request gives the organisation its own policy.
    QCOMPARE(putPolicy(QStringLiteral("recordings"), true, 168, true, blake).status, 200);
    QCOMPARE(overview(blake).value(QStringLiteral("recordings")).toObject().value("isDefault"),
             QJsonValue(false));
    // The service's default is what it was.
    QCOMPARE(overview(m_avery).value(QStringLiteral("recordings")).toObject().value("hours"),
             QJsonValue(720));

    const QSet<QString> before = storedIds();
    // The sweep removes exactly the set the impact counted, and the overview records that number.
    QCOMPARE(number(sweep(), "recordingsRemoved"), expected.size());
    QCOMPARE(before - storedIds(), expected);
    QCOMPARE(
        number(overview(blake).value(QStringLiteral("lastRecordingsRun")).toObject(), "removed"),
        expected.size());
}

void TestSimRetention::changingAPolicyIsChecked_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // A valid body. Rows that send it fail on the caller or the kind, not on the content.
    const QByteArray good = R"({"enabled":true,"hours":24,"confirmImmediateDeletion":true})";
    const QString noPermission =
        QStringLiteral("Your access does not include managing data retention.");
    // 87600 hours is ten years of 8760 hours.
    const QString badHours = QStringLiteral("hours must be a whole number from 1 to 87600.");
    // In the demo seed the administrator account does not hold ManageDataRetention.
    QTest::newRow("without the permission")
        << blakeEmail << "recordings" << good << 403 << noPermission;
    QTest::newRow("read-only monitor")
        << caseyEmail << "screenshots" << good << 403 << noPermission;
    QTest::newRow("unknown kind") << averyEmail << "videos" << good << 404
                                  << QStringLiteral("There is no retention policy of that kind: "
                                                    "use recordings or screenshots.");
    // Zero is below the lower bound of 1.
    QTest::newRow("zero hours") << averyEmail << "recordings"
                                << QByteArray(R"({"enabled":true,"hours":0})") << 400 << badHours;
    // One above the upper bound.
    QTest::newRow("above ten years")
        << averyEmail << "recordings" << QByteArray(R"({"enabled":true,"hours":87601})") << 400
        << badHours;
    // Hours must be a whole number, not a fraction.
    QTest::newRow("fraction") << averyEmail << "recordings"
                              << QByteArray(R"({"enabled":true,"hours":1.5})") << 400 << badHours;
    // A number written as a string is refused, even though its text is a valid count.
    QTest::newRow("hours as text")
        << averyEmail << "recordings" << QByteArray(R"({"enabled":true,"hours":"24"})") << 400
        << badHours;
    // Hours are required even when deletion is being switched off.
    QTest::newRow("no hours") << averyEmail << "recordings" << QByteArray(R"({"enabled":false})")
                              << 400 << badHours;
    QTest::newRow("no switch") << averyEmail << "recordings" << QByteArray(R"({"hours":24})") << 400
                               << QStringLiteral("enabled must be true or false.");
    // Confirmation, when present, must be a JSON boolean.
    QTest::newRow("confirmation as text")
        << averyEmail << "recordings"
        << QByteArray(R"({"enabled":true,"hours":24,"confirmImmediateDeletion":"yes"})") << 400
        << QStringLiteral("confirmImmediateDeletion must be true or false.");
}

void TestSimRetention::changingAPolicyIsChecked()
{
    QFETCH(QString, email);
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    // The demo seed gives existing policies to compare against.
    start(SeedKind::Demo);
    const QJsonObject before = overview(m_avery);
    // Only the PUT uses the row's account. The reads before and after use the super administrator,
    // so they succeed whatever the row.
    const SimReply reply = putPolicy(kind, body, signIn(email));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.message(), message);
    const QJsonObject after = overview(m_avery);
    // A refused change must leave both policies exactly as they were and write no audit event.
    QCOMPARE(after.value(QStringLiteral("recordings")), before.value(QStringLiteral("recordings")));
    QCOMPARE(after.value(QStringLiteral("screenshots")),
             before.value(QStringLiteral("screenshots")));
    QVERIFY(auditEvents(QStringLiteral("DataRetentionPolicyChanged")).isEmpty());
}

QTEST_GUILESS_MAIN(TestSimRetention)
#include "tst_sim_retention.moc"
