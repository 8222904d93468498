/*
 * Drives a DeletionJobFollower against a FakeHttpServer that serves canned JSON job states at one
 * path, and checks what the follower shows, when it reads and when it stops. Each test builds a
 * Fixture and scripts or sets the answers for the job path. Calling setJobId then starts
 * following, and the reads go out through the ApiClient and Services that the fixture hands the
 * follower. The server's request and held counts show how often the follower read and whether a
 * read is still waiting. A QSignalSpy on finished shows that the end is reported exactly once.
 */
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "shell/deletion_job_follower.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QByteArray jobPath = "/api/data-retention/jobs/job-7";

// Builds a 200 answer carrying one job state. hold is passed on to the server, so the answer can
// be kept back until it is released. The scope label is fixed, so every detail text in these tests
// contains it.
CannedResponse job(const char *status, int processed, int total, qint64 bytes = 0,
                   bool hold = false)
{
    return CannedResponse::json(
        200,
        QStringLiteral(R"({"status":"%1","processedItems":%2,"totalItems":%3,"bytesFreed":%4,)"
                       R"("scopeLabel":"all recordings for Dana","error":null})")
            .arg(QLatin1String(status))
            .arg(processed)
            .arg(total)
            .arg(bytes)
            .toUtf8(),
        hold);
}

struct Fixture
{
    FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<Services> services;
    std::unique_ptr<DeletionJobFollower> follower;

    // Order matters here: the client is built on the server's address only after listen has picked
    // a port, and the services wrap that client before the follower gets them. A 30 interval keeps
    // polls short, so the QTRY waits see several reads well within their timeout.
    Fixture()
    {
        if (!server.listen())
            qFatal("no port");
        api = std::make_unique<ApiClient>(server.baseAddress());
        services = std::make_unique<Services>(api.get());
        follower = std::make_unique<DeletionJobFollower>();
        follower->setServices(services.get());
        follower->setInterval(30);
    }
};

} // namespace

class TestDeletionJobFollower : public QObject
{
    Q_OBJECT

private slots:
    void reportsTheFinishedJobOnce_data();
    void reportsTheFinishedJobOnce();
    void readFailuresAreIgnored();
    void readsNeverPileUp();
    void stopsWhenItGoes();
    void theJobIdStaysOneSegment();
};

void TestDeletionJobFollower::reportsTheFinishedJobOnce_data()
{
    QTest::addColumn<QByteArray>("finalStatus");
    QTest::newRow("completed") << QByteArray("Completed");
    QTest::newRow("failed") << QByteArray("Failed");
}

void TestDeletionJobFollower::reportsTheFinishedJobOnce()
{
    QFETCH(QByteArray, finalStatus);
    Fixture fx;
    // Three answers: zero totals, then progress, then the final status. The last two carry 1536
    // bytes, which the detail text later shows as 1.5 KB.
    fx.server.script(jobPath, {job("Running", 0, 0), job("Running", 150, 400, 1536),
                               job(finalStatus.constData(), 400, 400, 1536)});
    QSignalSpy finished(fx.follower.get(), &DeletionJobFollower::finished);

    // Before the first answer.
    QCOMPARE(fx.follower->detailText(), QStringLiteral("· … · queued"));
    QCOMPARE(fx.follower->percent(), 0);
    // At once, not after the first interval.
    fx.follower->setInterval(60000);
    fx.follower->setJobId(QStringLiteral("job-7"));
    QVERIFY(fx.follower->following());
    QTRY_VERIFY(fx.follower->answered());
    // With the interval at 60000, only the immediate read can have happened, so a count of exactly
    // one shows the follower did not wait for a tick.
    QCOMPARE(fx.server.requestCount(jobPath), 1);
    QCOMPARE(fx.follower->detailText(), QStringLiteral("· all recordings for Dana · 0 of 0"));
    // A total of zero items still yields 0 percent.
    QCOMPARE(fx.follower->percent(), 0);
    // Back to a short interval, so the two remaining scripted answers get read.
    fx.follower->setInterval(30);

    QTRY_COMPARE(finished.count(), 1);
    const QVariantMap ended = finished.first().first().toMap();
    QCOMPARE(ended.value("status").toByteArray(), finalStatus);
    QCOMPARE(ended.value("processedItems").toInt(), 400);
    QVERIFY(!fx.follower->following());
    QCOMPARE(fx.follower->percent(), 100);
    QCOMPARE(fx.follower->detailText(),
             QStringLiteral("· all recordings for Dana · 400 of 400 · 1.5 KB freed"));

    // Nothing more is read or reported.
    const int reads = fx.server.requestCount(jobPath);
    // 150 spans several 30 intervals, so any poll made after the end would raise the count.
    QTest::qWait(150);
    QCOMPARE(fx.server.requestCount(jobPath), reads);
    QCOMPARE(finished.count(), 1);
}

void TestDeletionJobFollower::readFailuresAreIgnored()
{
    Fixture fx;
    // Two error statuses and one body that is not JSON sit between the good reads. The follower
    // must keep polling past each of them, so all five answers are expected to be read.
    fx.server.script(jobPath, {CannedResponse::json(500, R"({"message":"busy"})"),
                               CannedResponse::json(200, "not json"), job("Running", 1, 3),
                               CannedResponse::json(503, "{}"), job("Completed", 3, 3)});
    QSignalSpy finished(fx.follower.get(), &DeletionJobFollower::finished);
    QSignalSpy changed(fx.follower.get(), &DeletionJobFollower::jobChanged);
    fx.follower->setJobId(QStringLiteral("job-7"));

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(fx.server.requestCount(jobPath), 5);
    // Only the two good reads changed what is shown.
    QCOMPARE(changed.count(), 2);
}

void TestDeletionJobFollower::readsNeverPileUp()
{
    Fixture fx;
    // setResponse gives every read the same answer. hold keeps it back until release, so the first
    // read stays open.
    fx.server.setResponse(jobPath, job("Running", 1, 3, 0, true));
    fx.follower->setJobId(QStringLiteral("job-7"));
    QTRY_COMPARE(fx.server.heldCount(jobPath), 1);
    // Many intervals pass while the read waits: still one read.
    QTest::qWait(200);
    QCOMPARE(fx.server.requestCount(jobPath), 1);
    // answered stays false while the only read has no reply yet.
    QVERIFY(!fx.follower->answered());

    // The completed state is set before the release, so the follower's next answer ends the job.
    fx.server.setResponse(jobPath, job("Completed", 3, 3));
    QSignalSpy finished(fx.follower.get(), &DeletionJobFollower::finished);
    fx.server.release(jobPath);
    QTRY_COMPARE(finished.count(), 1);
}

void TestDeletionJobFollower::stopsWhenItGoes()
{
    Fixture fx;
    fx.server.setResponse(jobPath, job("Running", 1, 3, 0, true));
    QSignalSpy finished(fx.follower.get(), &DeletionJobFollower::finished);
    fx.follower->setJobId(QStringLiteral("job-7"));
    QTRY_COMPARE(fx.server.heldCount(jobPath), 1);

    // Its view closes while a read waits; the late answer reaches nobody.
    fx.follower.reset();
    fx.server.setResponse(jobPath, job("Completed", 3, 3));
    fx.server.release(jobPath);
    QTest::qWait(200);
    // Still one request: destroying the follower stopped its polling, and the released answer
    // started no further read.
    QCOMPARE(fx.server.requestCount(jobPath), 1);
    QCOMPARE(finished.count(), 0);

    // An empty id stops as well.
    DeletionJobFollower other;
    // A second follower on the same services. The server now answers Completed without holding, so
    // an answer comes quickly.
    other.setServices(fx.services.get());
    other.setInterval(30);
    other.setJobId(QStringLiteral("job-7"));
    QTRY_VERIFY(other.answered());
    // Clearing the id resets both following and answered.
    other.setJobId(QString());
    QVERIFY(!other.following());
    QVERIFY(!other.answered());
}

void TestDeletionJobFollower::theJobIdStaysOneSegment()
{
    Fixture fx;
    // The id's slash and question mark must be percent-encoded, so the whole id stays one path
    // segment with no query. Only this encoded path has an answer set.
    const QByteArray encoded = "/api/data-retention/jobs/..%2Fadmin%3Fx";
    fx.server.setResponse(encoded, job("Completed", 0, 0));
    QSignalSpy finished(fx.follower.get(), &DeletionJobFollower::finished);
    fx.follower->setJobId(QStringLiteral("../admin?x"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(fx.server.requestCount(encoded), 1);
}

QTEST_GUILESS_MAIN(TestDeletionJobFollower)
#include "tst_deletion_job_follower.moc"
