/*
 * Tests the desktop bridge against a fake host whose transport records every call and answers with
 * whatever is queued in its next field. With no host, every method fails with the same user-facing
 * message. With one, a failure's message comes from the host's error text or error object, or
 * falls back to a generic text. File writes send raw bytes and a percent-encoded path header, and
 * host results are converted into the bridge's return types.
 */
#include "core/desktop_bridge.h"
#include "core/errors.h"
#include "fake_bridge_host.h"
#include "task_wait.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTest>

namespace {

using FakeHost = testsupport::FakeBridgeHost;

// Runs the task to completion and returns the message of the UserError it threw, or an empty
// string when it finished without one; any other exception passes through to the test.
template<class T> QString failureOf(QCoro::Task<T> task)
{
    try {
        testsupport::waitFor(std::move(task));
    } catch (const UserError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestDesktopBridge : public QObject
{
    Q_OBJECT

private slots:
    void withoutHostNothingIsCalled_data();
    void withoutHostNothingIsCalled();
    void failureMessages_data();
    void failureMessages();
    void writeFileSendsRawBytesAndEncodedPath();
    void writeFileFailureIsPrefixed();
    void results();
};

void TestDesktopBridge::withoutHostNothingIsCalled_data()
{
    QTest::addColumn<QString>("method");
    // One row per bridge method, so a method added to the bridge without its own row here goes
    // untested for the no-host case.
    for (const char *m : {"getFolder", "chooseFolder", "clearFolder", "freeSpace", "deviceName",
                          "writeFile", "autostartEnabled", "setAutostart"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

void TestDesktopBridge::withoutHostNothingIsCalled()
{
    QFETCH(QString, method);
    // A null host and no transport set: isAvailable is false and every call must fail before
    // anything could be sent.
    DesktopBridge bridge(nullptr);
    QVERIFY(!bridge.isAvailable());
    QString error;
    if (method == QLatin1String("getFolder"))
        error = failureOf(bridge.getFolder());
    else if (method == QLatin1String("chooseFolder"))
        error = failureOf(bridge.chooseFolder());
    else if (method == QLatin1String("clearFolder"))
        error = failureOf(bridge.clearFolder());
    else if (method == QLatin1String("freeSpace"))
        error = failureOf(bridge.freeSpace());
    else if (method == QLatin1String("deviceName"))
        error = failureOf(bridge.deviceName());
    else if (method == QLatin1String("writeFile"))
        error = failureOf(bridge.writeFile(QStringLiteral("a.png"), "x"));
    else if (method == QLatin1String("autostartEnabled"))
        error = failureOf(bridge.autostartEnabled());
    else
        error = failureOf(bridge.setAutostart(true));
    // All eight methods share this one message, whichever of them was called.
    QCOMPARE(error, QStringLiteral("Saving to this computer needs the VeltraTeam desktop app."));
}

void TestDesktopBridge::failureMessages_data()
{
    QTest::addColumn<QJsonValue>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("error text") << QJsonValue("no archive folder chosen")
                                << "no archive folder chosen";
    // An error object gives its message field. The remaining rows show that empty text, an object
    // without a message, or no value at all fall back to a generic text naming the command, here
    // archive_free_space.
    QTest::newRow("error object message") << QJsonValue(QJsonObject{{"message", "boom"}}) << "boom";
    QTest::newRow("empty text") << QJsonValue("")
                                << "the desktop app could not run archive_free_space";
    QTest::newRow("object without message") << QJsonValue(QJsonObject{{"code", 3}})
                                            << "the desktop app could not run archive_free_space";
    QTest::newRow("nothing") << QJsonValue() << "the desktop app could not run archive_free_space";
}

void TestDesktopBridge::failureMessages()
{
    QFETCH(QJsonValue, failure);
    QFETCH(QString, message);
    FakeHost host;
    DesktopBridge bridge(nullptr);
    bridge.setTransport(host.transport());
    // The queued reply reads as success flag, result value, failure value; here the call fails
    // with the row's failure value.
    host.next = {false, QJsonValue(), failure};
    try {
        testsupport::waitFor(bridge.freeSpace());
        QFAIL("no failure");
    } catch (const UserError &e) {
        QCOMPARE(e.message(), message);
        // Besides the message, the raw failure value is kept as the error's cause.
        QCOMPARE(e.cause(), failure);
    }
}

void TestDesktopBridge::writeFileSendsRawBytesAndEncodedPath()
{
    FakeHost host;
    DesktopBridge bridge(nullptr);
    bridge.setTransport(host.transport());
    // The receipt fields are taken directly from the host's result object.
    host.next = {true, QJsonObject{{"size", 3}, {"sha256", "ab"}, {"path", "/a/b"}}, {}};

    const ArchiveReceipt r = testsupport::waitFor(
        bridge.writeFile(QStringLiteral("José Lima (WS-1)/2026-12-16/Recordings/a b.mp4"), "abc"));
    QCOMPARE(r.size, quint64(3));
    QCOMPARE(r.sha256, QStringLiteral("ab"));
    QCOMPARE(r.path, QStringLiteral("/a/b"));

    QCOMPARE(host.calls.size(), 1);
    const BridgeCall &call = host.calls.first();
    QCOMPARE(call.command, QStringLiteral("archive_write_file"));
    // The file content travels as the call body, not inside the JSON arguments.
    QCOMPARE(call.body, std::optional<QByteArray>("abc"));
    QCOMPARE(call.headers.size(), 1);
    QCOMPARE(call.headers.first().first, QByteArray("x-archive-path"));
    // The path goes in a single header, percent-encoded as UTF-8: spaces become %20, slashes %2F
    // and the accented letter two escaped bytes, while parentheses and hyphens stay as they are.
    QCOMPARE(call.headers.first().second,
             QByteArray("Jos%C3%A9%20Lima%20(WS-1)%2F2026-12-16%2FRecordings%2Fa%20b.mp4"));
}

void TestDesktopBridge::writeFileFailureIsPrefixed()
{
    FakeHost host;
    DesktopBridge bridge(nullptr);
    bridge.setTransport(host.transport());
    host.next = {false, QJsonValue(), QJsonValue("no archive folder chosen")};
    // Only writeFile puts a prefix in front of the failure text, both for host text and for the
    // generic fallback, which here names archive_write_file.
    QCOMPARE(failureOf(bridge.writeFile(QStringLiteral("a.png"), "x")),
             QStringLiteral("Could not save a file to this computer: no archive folder chosen"));
    host.next = {false, QJsonValue(), QJsonValue()};
    QCOMPARE(failureOf(bridge.writeFile(QStringLiteral("a.png"), "x")),
             QStringLiteral("Could not save a file to this computer: the desktop app could not "
                            "run archive_write_file"));
}

void TestDesktopBridge::results()
{
    FakeHost host;
    DesktopBridge bridge(nullptr);
    bridge.setTransport(host.transport());

    host.next = {true, QJsonValue(), {}};
    // A successful call with no result value gives an empty optional.
    QCOMPARE(testsupport::waitFor(bridge.getFolder()), std::nullopt); // absent counts as null
    host.next = {true, QJsonValue("C:\\Archive"), {}};
    QCOMPARE(testsupport::waitFor(bridge.chooseFolder()), std::optional<QString>("C:\\Archive"));
    host.next = {true, QJsonValue(5e9), {}};
    // A JSON number is converted to an unsigned 64-bit count: 5e9 becomes 5000000000.
    QCOMPARE(testsupport::waitFor(bridge.freeSpace()), quint64(5000000000ULL));
    host.next = {true, QJsonValue(false), {}};
    // setAutostart returns the host's boolean as it comes, even when it differs from the value
    // asked for. The call goes out as autostart_set with an enabled argument and no body.
    QCOMPARE(testsupport::waitFor(bridge.setAutostart(true)), false);
    QCOMPARE(host.calls.last().command, QStringLiteral("autostart_set"));
    QCOMPARE(host.calls.last().args, (QJsonObject{{"enabled", true}}));
    QVERIFY(!host.calls.last().body);
}

QTEST_GUILESS_MAIN(TestDesktopBridge)
#include "tst_desktop_bridge.moc"
