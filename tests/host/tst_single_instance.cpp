/*
 * Tests the handover between launches. One part checks the message codec: `encode` and `decode`
 * round trips, and partial or malformed frames. The other checks `SingleInstance`, where the first
 * `claim` on a key wins. A later claim on the same key returns false and makes the owner emit
 * `secondLaunch` with the address it passed. The last test runs two real programs and reads their
 * printed output. That output shows which links are refused, which are opened, and that tokens
 * never appear.
 */
#include "host/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <tuple>

using handover::Command;
using handover::Decoded;

namespace {

QString uniqueKey()
{
    // A fresh key per test keeps tests and leftover instances from meeting on the same name.
    return QStringLiteral("veltrateam-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Builds a header by hand so tests can send frames `encode` would never produce. The layout is a
// version byte, a command byte and a big-endian 32-bit length, then the payload; length 5 gives
// the bytes 00 00 00 05.
QByteArray frame(quint8 version, quint8 command, quint32 length, const QByteArray &payload)
{
    QByteArray bytes;
    bytes += char(version);
    bytes += char(command);
    bytes += char(length >> 24);
    bytes += char(length >> 16);
    bytes += char(length >> 8);
    bytes += char(length);
    return bytes + payload;
}

// The running program and what it has printed so far.
struct Program
{
    QProcess process;
    QString output;

    // `readAll` drains what is buffered, so the output is collected here. Checks and counts cover
    // everything read so far, not just the newest bytes.
    bool printed(const QString &text)
    {
        output += QString::fromUtf8(process.readAll());
        return output.contains(text);
    }
    int count(const QString &text)
    {
        output += QString::fromUtf8(process.readAll());
        return int(output.count(text));
    }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void messageRoundTrip_data();
    void messageRoundTrip();
    void partialMessageWaits();
    void malformedMessage_data();
    void malformedMessage();
    void secondClaimHandsOver_data();
    void secondClaimHandsOver();
    void malformedConnectionIgnored();
    void nameFreedWhenOwnerGoes();
    void secondLaunchOfTheProgram();
};

void TestSingleInstance::messageRoundTrip_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("address");
    QTest::newRow("bring forward") << int(Command::BringForward) << QString();
    QTest::newRow("reset address") << int(Command::OpenAddress) << "/employee?reset=a%2Bb";
    QTest::newRow("non-ASCII") << int(Command::OpenAddress) << QStringLiteral("/employee?é=ü");
    // Exactly `maxAddressBytes` ASCII characters, one UTF-8 byte each, is the largest address that
    // must still round-trip.
    QTest::newRow("longest") << int(Command::OpenAddress)
                             << QString(handover::maxAddressBytes, u'a');
}

void TestSingleInstance::messageRoundTrip()
{
    QFETCH(int, command);
    QFETCH(QString, address);
    const QByteArray bytes = handover::encode({Command(command), address});
    handover::Message read;
    QCOMPARE(handover::decode(bytes, &read), Decoded::Complete);
    QCOMPARE(int(read.command), command);
    QCOMPARE(read.address, address);
}

void TestSingleInstance::partialMessageWaits()
{
    const QByteArray bytes = handover::encode({Command::OpenAddress, "/employee?reset=abc"});
    // Every strict prefix, the empty one included, must report `Incomplete`, never `Malformed` or
    // `Complete`.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        handover::Message read;
        QCOMPARE(handover::decode(bytes.left(n), &read), Decoded::Incomplete);
    }
}

void TestSingleInstance::malformedMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("older line") << QByteArray("activate\n");
    QTest::newRow("other version") << frame(2, 1, 0, {});
    QTest::newRow("unknown command") << frame(1, 3, 0, {});
    QTest::newRow("no command") << frame(1, 0, 0, {});
    // Refused from the header alone, before the bytes arrive.
    QTest::newRow("over-long") << frame(1, 2, handover::maxAddressBytes + 1, {});
    QTest::newRow("huge length") << frame(1, 2, 0xffffffffu, {});
    // Going by the row names, command 1 brings forward and must carry no payload, while command 2
    // opens an address and must carry one.
    QTest::newRow("address for bring forward") << frame(1, 1, 3, "/ab");
    QTest::newRow("open without address") << frame(1, 2, 0, {});
    // The header promises 2 bytes but 3 follow; extra bytes after a frame are refused.
    QTest::newRow("bytes after the frame") << frame(1, 2, 2, "/ab");
    QTest::newRow("not UTF-8") << frame(1, 2, 3, "/\xff\xfe");
}

void TestSingleInstance::malformedMessage()
{
    QFETCH(QByteArray, bytes);
    handover::Message read;
    QCOMPARE(handover::decode(bytes, &read), Decoded::Malformed);
}

void TestSingleInstance::secondClaimHandsOver_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no address") << QString();
    QTest::newRow("address") << "/employee?reset=t%2B1";
}

void TestSingleInstance::secondClaimHandsOver()
{
    QFETCH(QString, address);
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QSignalSpy launches(&first, &SingleInstance::secondLaunch);

    // The second claim blocks while it talks to the first, so run it on a thread.
    bool secondIsFirst = true;
    // The second claim blocks while the first answers. `QTRY_VERIFY` keeps the event loop turning
    // so the first instance can reply; blocking this thread would leave the second waiting.
    QThread *t = QThread::create([&] {
        SingleInstance second(key);
        secondIsFirst = second.claim(address);
    });
    t->start();
    QTRY_VERIFY(t->isFinished());
    delete t;
    QVERIFY(!secondIsFirst);
    QTRY_COMPARE(launches.size(), 1);
    // The address arrives as the signal's first argument, an empty string when none was given.
    QCOMPARE(launches.at(0).at(0).toString(), address);
}

void TestSingleInstance::malformedConnectionIgnored()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QSignalSpy launches(&first, &SingleInstance::secondLaunch);

    QLocalSocket socket;
#ifndef Q_OS_WIN
    // Outside Windows the instance's name is reached in the abstract namespace, so the raw socket
    // must use it too.
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
#endif
    QSignalSpy closed(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(key);
    QTRY_COMPARE(socket.state(), QLocalSocket::ConnectedState);
    // The header claims 5 payload bytes; `/a` plus three 0xff bytes fill them, and that payload is
    // not UTF-8. The instance must drop the connection without emitting `secondLaunch`.
    socket.write(frame(1, 2, 5, "/a"));
    socket.write(QByteArray("\xff\xff\xff"));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(launches.size(), 0);

    // The instance still answers a well-formed launch.
    QThread *t = QThread::create([&] { SingleInstance(key).claim(); });
    t->start();
    QTRY_VERIFY(t->isFinished());
    delete t;
    QTRY_COMPARE(launches.size(), 1);
}

void TestSingleInstance::nameFreedWhenOwnerGoes()
{
    const QString key = uniqueKey();
    {
        // Destroying the owner at the end of this scope must free the name for the next claim.
        SingleInstance first(key);
        QVERIFY(first.claim());
    }
    SingleInstance next(key);
    QVERIFY(next.claim());
}

// Two real programs: the first starts on a reset link, later launches hand theirs over. The
// first prints where its window is and which root it shows (query values as their length
// only, never the token).
void TestSingleInstance::secondLaunchOfTheProgram()
{
    const QString program = QStringLiteral(VELTRATEAM_PROGRAM);
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRATEAM_INSTANCE_KEY"), uniqueKey());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
    env.insert(QStringLiteral("VELTRATEAM_NO_SCHEME_REGISTRATION"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Enables the host's debug messages, which print the "listening", "window at" and "brought to
    // front" lines the test reads.
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.qpa.*=false\nveltrateam.host.debug=true"));
    const QString startToken = QStringLiteral("START-TOKEN-1234");
    const QString laterToken = QStringLiteral("LATER%2BTOKEN-abcdefgh");
    const QString refusedToken = QStringLiteral("REFUSED-TOKEN");
    // The expected line gives the token's length, not its text. For example, `START-TOKEN-1234`
    // appears as "(16 characters)", and the percent-encoded later token as "(22 characters)".
    const auto windowAt = [](const QString &token) {
        return QStringLiteral("window at /employee?reset=(%1 characters) showing Employee")
            .arg(token.size());
    };

    Program first;
    first.process.setProcessEnvironment(env);
    first.process.setProcessChannelMode(QProcess::MergedChannels);
    first.process.start(program, {QStringLiteral("--minimized"),
                                  QStringLiteral("veltrateam://app/employee?reset=") + startToken});
    QVERIFY(first.process.waitForStarted());
    // Waits until the first program listens, so later launches hand over instead of becoming the
    // first instance.
    QTRY_VERIFY_WITH_TIMEOUT(first.printed(QStringLiteral("listening for later launches")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(first.printed(windowAt(startToken)), 60000);

    const auto launch = [&](const QStringList &arguments) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(program, arguments);
        const bool ended = second.waitForFinished(60000);
        const QString output = QString::fromUtf8(second.readAll());
        // Ended counts only a normal exit within the timeout; the exit code and all merged output
        // come back with it.
        return std::make_tuple(ended && second.exitStatus() == QProcess::NormalExit,
                               second.exitCode(), output);
    };

    // A refused link: the window comes forward and keeps its address.
    const int broughtBefore = first.count(QStringLiteral("window brought to front"));
    const int addressesBefore = first.count(QStringLiteral("window at "));
    {
        const auto [ended, code, output] =
            launch({QStringLiteral("veltrateam://app/employee?view=stream&reset=") + refusedToken});
        QVERIFY(ended);
        QCOMPARE(code, 0);
        QVERIFY2(output.contains(QStringLiteral("refused the link")), qPrintable(output));
        QVERIFY(!output.contains(refusedToken));
    }
    QTRY_VERIFY_WITH_TIMEOUT(first.count(QStringLiteral("window brought to front")) > broughtBefore,
                             30000);
    QCOMPARE(first.count(QStringLiteral("window at ")), addressesBefore);

    // An accepted link: the running program opens it.
    {
        const auto [ended, code, output] =
            launch({QStringLiteral("veltrateam://app/employee/?reset=") + laterToken});
        QVERIFY(ended);
        QCOMPARE(code, 0);
        QVERIFY(!output.contains(laterToken));
    }
    QTRY_VERIFY_WITH_TIMEOUT(first.printed(windowAt(laterToken)), 30000);

    QCOMPARE(first.process.state(), QProcess::Running);
    // No token, refused or accepted, may appear anywhere in the first program's output.
    for (const QString &token : {startToken, laterToken, refusedToken})
        QVERIFY2(!first.output.contains(token), qPrintable(first.output));
    first.process.kill();
    first.process.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
