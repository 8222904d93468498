/*
 * Checks that CapabilitySet loads the signed-in administrator's capability names through ApiClient
 * from a FakeHttpServer, and shares that one call. Concurrent requests join a single fetch, and a
 * loaded set answers without calling again. A failed call answers empty and stays unloaded, so the
 * next request retries. invalidate() unloads the set and signals changed; reset() answers pending
 * requests empty and ignores the late reply. Held responses let each test see the call in flight
 * before releasing it.
 */
#include "core/api_client.h"
#include "fake_http_server.h"
#include "shell/capability_set.h"
#include "task_wait.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray path = "/api/administrators/me/capabilities";

CannedResponse granted(bool hold = false)
{
    // The tests expect only the two strings back from this list. With hold set, the server keeps
    // the request until release().
    return CannedResponse::json(200, R"({"capabilities":["DeleteRecordings","VeltraDnsView",7]})",
                                hold);
}

struct Fixture
{
    FakeHttpServer server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<CapabilitySet> set;

    Fixture()
    {
        if (!server.listen())
            qFatal("no port");
        client = std::make_unique<ApiClient>(server.baseAddress());
        set = std::make_unique<CapabilitySet>(client.get());
    }
};

} // namespace

class TestCapabilitySet : public QObject
{
    Q_OBJECT

private slots:
    void oneFetchSharedByEveryView();
    void failureGivesEmptySetAndIsForgotten();
    void invalidationFetchesAgain();
    void signOutDropsALateAnswer();
};

void TestCapabilitySet::oneFetchSharedByEveryView()
{
    Fixture fx;
    fx.server.setResponse(path, granted(true));
    QVERIFY(!fx.set->has("DeleteRecordings"));

    auto first = fx.set->request();
    auto second = fx.set->request();
    fx.set->ensureLoaded();
    // A single held request proves that both request() calls and ensureLoaded() joined one fetch
    // before it is released.
    QTRY_COMPARE(fx.server.heldCount(path), 1);
    fx.server.release(path);

    const QSet<QString> expected{"DeleteRecordings", "VeltraDnsView"};
    QCOMPARE(testsupport::waitFor(std::move(first)), expected);
    QCOMPARE(testsupport::waitFor(std::move(second)), expected);
    QCOMPARE(fx.server.requestCount(path), 1);
    QVERIFY(fx.set->isLoaded());
    QVERIFY(fx.set->has("DeleteRecordings"));
    QVERIFY(!fx.set->has("ManageDataRetention"));

    // Loaded: no further request.
    QCOMPARE(testsupport::waitFor(fx.set->request()), expected);
    QCOMPARE(fx.server.requestCount(path), 1);
}

void TestCapabilitySet::failureGivesEmptySetAndIsForgotten()
{
    Fixture fx;
    fx.server.script(path, {CannedResponse::json(500, R"({"message":"boom"})"), granted()});
    QCOMPARE(testsupport::waitFor(fx.set->request()), QSet<QString>());
    // The 500 answer leaves the set unloaded, so the next request fetches the scripted second
    // answer.
    QVERIFY(!fx.set->isLoaded());
    QVERIFY(!fx.set->has("DeleteRecordings"));

    QVERIFY(testsupport::waitFor(fx.set->request()).contains("DeleteRecordings"));
    QCOMPARE(fx.server.requestCount(path), 2);
}

void TestCapabilitySet::invalidationFetchesAgain()
{
    Fixture fx;
    fx.server.script(path, {granted(), CannedResponse::json(200, R"({"capabilities":[]})")});
    QVERIFY(testsupport::waitFor(fx.set->request()).contains("VeltraDnsView"));
    QSignalSpy changed(fx.set.get(), &CapabilitySet::changed);
    fx.set->invalidate();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!fx.set->isLoaded());
    QCOMPARE(testsupport::waitFor(fx.set->request()), QSet<QString>());
    QVERIFY(fx.set->isLoaded());
    QCOMPARE(fx.server.requestCount(path), 2);
}

void TestCapabilitySet::signOutDropsALateAnswer()
{
    Fixture fx;
    fx.server.setResponse(path, granted(true));
    auto waiting = fx.set->request();
    QTRY_COMPARE(fx.server.heldCount(path), 1);

    fx.set->reset();
    // reset() answers the waiting request empty before the server replies; after release, the 50
    // ms wait must not let the late answer load the set.
    QCOMPARE(testsupport::waitFor(std::move(waiting)), QSet<QString>());
    fx.server.release(path);
    QTRY_COMPARE(fx.server.answeredCount(path), 1);
    QTest::qWait(50);
    QVERIFY(!fx.set->isLoaded());
    QVERIFY(!fx.set->has("DeleteRecordings"));
}

QTEST_GUILESS_MAIN(TestCapabilitySet)
#include "tst_capability_set.moc"
