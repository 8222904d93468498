/*
 * Tests CommandDispatcher, which turns a command name with either JSON arguments or raw body bytes
 * plus headers into a CommandOutcome. It also tests CommandHost, which takes calls and delivers
 * each reply through a callback on the calling thread. A Fixture wires the dispatcher to a real
 * ArchiveStore over temporary folders, a fixed free-space answer, a fake autostart and a device
 * name the test can change. The tests cover argument error texts, decoding of the x-archive-path
 * header, archive writes and folder commands, device naming, autostart state and unknown commands.
 * Through the host they cover reply order and a folder picker that does not block other commands.
 */
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"
#include "host_fakes.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

using testsupport::FakeAutostart;
using testsupport::FakePicker;

// Members are built top to bottom, so appData exists before settings reads its path, and store,
// autostart and device exist before dispatcher binds to them. The lambda captures this, so the
// dispatcher reads device on each call and a test can change it after construction.
struct Fixture
{
    QTemporaryDir appData;
    QTemporaryDir archive;
    ArchiveState state;
    StoredSettings settings{appData.path()};
    // The free-space callback ignores its path and always reports 100 << 30 bytes, which is
    // 107374182400. folderCommands reads that back as a double.
    ArchiveStore store{state, settings, [](const QString &) { return 100ULL << 30; }};
    FakeAutostart autostart;
    std::optional<QString> device = QStringLiteral("WS-ADMIN-01");
    CommandDispatcher dispatcher{store, autostart, [this] { return device; }};

    // Sends JSON arguments as the request's second field, with no headers.
    CommandOutcome run(const QString &command, const QJsonObject &args = {})
    {
        return dispatcher.dispatch({command, args, {}});
    }
    // Sends raw bytes as the body. The header is added only when a path is given, so nullopt
    // exercises the missing-header error.
    CommandOutcome write(const QByteArray &body, const std::optional<QByteArray> &path)
    {
        CommandRequest r{QStringLiteral("archive_write_file"), body, {}};
        if (path)
            r.headers.insert("x-archive-path", *path);
        return dispatcher.dispatch(r);
    }
};

} // namespace

class TestCommandDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void argumentErrors_data();
    void argumentErrors();
    void headerDecoding_data();
    void headerDecoding();
    void writeFileCommand();
    void writeFileWantsRawBytes();
    void folderCommands();
    void deviceName_data();
    void deviceName();
    void autostartAnswersTheQueriedState_data();
    void autostartAnswersTheQueriedState();
    void unknownCommand();
    void hostRunsCommandsInOrderOffTheCallingThread();
    void chooseFolder();
};

// Each row gives a command, its arguments and the exact error text. A missing key and a wrong type
// produce different texts, and a JSON null where a boolean is wanted counts as a wrong type, not
// as missing.
void TestCommandDispatcher::argumentErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("set folder, missing") << "archive_set_folder" << QJsonObject()
                                         << "invalid args `folder` for command "
                                            "`archive_set_folder`: missing key";
    QTest::newRow("set folder, number")
        << "archive_set_folder" << QJsonObject{{"folder", 3}}
        << "invalid args `folder` for command `archive_set_folder`: expected a string";
    QTest::newRow("autostart, missing")
        << "autostart_set" << QJsonObject()
        << "invalid args `enabled` for command `autostart_set`: missing key";
    QTest::newRow("autostart, text")
        << "autostart_set" << QJsonObject{{"enabled", "true"}}
        << "invalid args `enabled` for command `autostart_set`: expected a boolean";
    QTest::newRow("autostart, null")
        << "autostart_set" << QJsonObject{{"enabled", QJsonValue::Null}}
        << "invalid args `enabled` for command `autostart_set`: expected a boolean";
}

void TestCommandDispatcher::argumentErrors()
{
    QFETCH(QString, command);
    QFETCH(QJsonObject, args);
    QFETCH(QString, error);

    Fixture fx;
    // Starting with autostart on lets the test see that a rejected autostart_set left it
    // unchanged.
    fx.autostart.on = true;
    const CommandOutcome r = fx.run(command, args);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, error);
    // The command did not run.
    QCOMPARE(fx.store.folder(), std::nullopt);
    QCOMPARE(fx.autostart.on, true);
}

// Rows give header presence, raw bytes, the decoded path and the expected error, where an empty
// error means success. A % followed by two hex digits of either case decodes to one byte, while a
// % without two hex digits after it is kept as is. A tab is accepted, but other control bytes and
// raw non-ASCII bytes get the same error as an absent header. The decoded bytes must be valid
// UTF-8: %C3%28 yields 0xC3 followed by '(', which is not a continuation byte.
void TestCommandDispatcher::headerDecoding_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    const QString missing = QStringLiteral("missing x-archive-path header");
    QTest::newRow("plain") << true << QByteArray("a/b.png") << "a/b.png"
                           << "";
    QTest::newRow("encoded space and slash")
        << true << QByteArray("Ana%20Lima%2FWS") << "Ana Lima/WS"
        << "";
    QTest::newRow("utf-8 escapes")
        << true << QByteArray("Jos%C3%A9") << QStringLiteral("José") << "";
    QTest::newRow("lower-case hex") << true << QByteArray("%c3%a9") << QStringLiteral("é") << "";
    QTest::newRow("lone percent kept") << true << QByteArray("100%") << "100%"
                                       << "";
    QTest::newRow("percent without hex kept") << true << QByteArray("a%zzb") << "a%zzb"
                                              << "";
    QTest::newRow("tab allowed") << true << QByteArray("a\tb") << "a\tb"
                                 << "";
    QTest::newRow("absent") << false << QByteArray() << "" << missing;
    QTest::newRow("raw non-ascii") << true << QByteArray("Jos\xc3\xa9") << "" << missing;
    QTest::newRow("control byte") << true << QByteArray("a\x01") << "" << missing;
    QTest::newRow("invalid utf-8 after decoding") << true << QByteArray("%C3%28") << ""
                                                  << "invalid utf-8 in x-archive-path";
}

void TestCommandDispatcher::headerDecoding()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, header);
    QFETCH(QString, path);
    QFETCH(QString, error);

    // Called without a dispatcher instance. The result is a variant holding the decoded path at
    // index 0 or the error text at index 1.
    const auto decoded = CommandDispatcher::decodeArchivePath(
        present ? std::optional<QByteArray>(header) : std::nullopt);
    if (error.isEmpty()) {
        QCOMPARE(decoded.index(), 0u);
        QCOMPARE(std::get<0>(decoded), path);
    } else {
        QCOMPARE(decoded.index(), 1u);
        QCOMPARE(std::get<1>(decoded), error);
    }
}

void TestCommandDispatcher::writeFileCommand()
{
    Fixture fx;
    // A folder must be set first; otherwise writes fail with the no-folder error checked in
    // writeFileWantsRawBytes.
    QVERIFY(fx.run(QStringLiteral("archive_set_folder"), {{"folder", fx.archive.path()}}).ok);

    const CommandOutcome r = fx.write("hello", QByteArray("Ana%20Lima/2026-12-16/a.png"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const QJsonObject o = r.value.toObject();
    // QJsonObject::keys() returns the keys sorted, so this comparison also proves there are
    // exactly these three.
    QCOMPARE(o.keys(), (QStringList{"path", "sha256", "size"}));
    // Five body bytes were written, so size is 5 and sha256 is the hex digest of those same bytes.
    QCOMPARE(o.value("size").toInteger(), 5);
    QCOMPARE(o.value("sha256").toString(),
             QStringLiteral("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"));
    // %20 decodes to a space and the nested folders are created under the archive. The reply gives
    // the full path with native separators.
    QCOMPARE(o.value("path").toString(),
             QDir::toNativeSeparators(fx.archive.filePath("Ana Lima/2026-12-16/a.png")));

    // Decoding happens before the segment check, so %2E%2E is still rejected as a parent-folder
    // segment.
    const CommandOutcome bad = fx.write("x", QByteArray("a/%2E%2E/b"));
    QCOMPARE(bad.error, QStringLiteral("unsafe path segment: \"..\""));
}

void TestCommandDispatcher::writeFileWantsRawBytes()
{
    Fixture fx;
    QVERIFY(fx.run(QStringLiteral("archive_set_folder"), {{"folder", fx.archive.path()}}).ok);
    // Sending the data as a JSON object instead of a raw body is refused, even when a valid header
    // is present.
    CommandRequest json{QStringLiteral("archive_write_file"), QJsonObject{{"bytes", "aGk="}}, {}};
    json.headers.insert("x-archive-path", "a.png");
    QCOMPARE(fx.dispatcher.dispatch(json).error, QStringLiteral("expected raw bytes"));
    QCOMPARE(fx.write("x", std::nullopt).error, QStringLiteral("missing x-archive-path header"));

    // A second fixture that never set a folder: the header is fine, so the error comes from the
    // missing folder.
    Fixture none;
    QCOMPARE(none.write("x", QByteArray("a.png")).error,
             QStringLiteral("no archive folder chosen"));
}

void TestCommandDispatcher::folderCommands()
{
    Fixture fx;
    // With no folder set, archive_get_folder answers JSON null rather than an error, while
    // archive_free_space fails.
    QCOMPARE(fx.run(QStringLiteral("archive_get_folder")).value, QJsonValue(QJsonValue::Null));
    QCOMPARE(fx.run(QStringLiteral("archive_free_space")).error,
             QStringLiteral("no archive folder chosen"));

    const CommandOutcome set =
        fx.run(QStringLiteral("archive_set_folder"), {{"folder", fx.archive.path()}});
    QCOMPARE(set.value.toString(), fx.archive.path());
    QCOMPARE(fx.run(QStringLiteral("archive_get_folder")).value.toString(), fx.archive.path());
    QCOMPARE(fx.run(QStringLiteral("archive_free_space")).value.toDouble(), double(100ULL << 30));
    // A relative folder is refused with this text.
    QCOMPARE(fx.run(QStringLiteral("archive_set_folder"), {{"folder", "relative"}}).error,
             QStringLiteral("choose a full folder path"));

    // Clearing answers null, and archive_get_folder then reports null again.
    const CommandOutcome cleared = fx.run(QStringLiteral("archive_clear_folder"));
    QVERIFY(cleared.ok);
    QVERIFY(cleared.value.isNull());
    QVERIFY(fx.run(QStringLiteral("archive_get_folder")).value.isNull());
}

// An unknown name and an empty name both fall back to the text "this computer".
void TestCommandDispatcher::deviceName_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::newRow("named") << true << "WS-ADMIN-01"
                           << "WS-ADMIN-01";
    QTest::newRow("unknown") << false << ""
                             << "this computer";
    QTest::newRow("empty") << true << ""
                           << "this computer";
}

void TestCommandDispatcher::deviceName()
{
    QFETCH(bool, known);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    Fixture fx;
    // Changing device after construction takes effect because the dispatcher's callback reads it
    // on each call.
    fx.device = known ? std::optional<QString>(name) : std::nullopt;
    QCOMPARE(fx.run(QStringLiteral("device_name")).value.toString(), answer);
}

// The fake starts in the opposite state, so each row forces a change. With keepDisabled set the
// fake stays off, and both the reply and a later autostart_get must report false rather than the
// value requested.
void TestCommandDispatcher::autostartAnswersTheQueriedState_data()
{
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("keepDisabled");
    QTest::addColumn<bool>("answer");
    QTest::newRow("on") << true << false << true;
    QTest::newRow("off") << false << false << false;
    QTest::newRow("system keeps it off") << true << true << false;
}

void TestCommandDispatcher::autostartAnswersTheQueriedState()
{
    QFETCH(bool, requested);
    QFETCH(bool, keepDisabled);
    QFETCH(bool, answer);
    Fixture fx;
    fx.autostart.on = !requested;
    fx.autostart.keepDisabled = keepDisabled;
    const CommandOutcome r = fx.run(QStringLiteral("autostart_set"), {{"enabled", requested}});
    QVERIFY(r.ok);
    QCOMPARE(r.value.toBool(), answer);
    QCOMPARE(fx.run(QStringLiteral("autostart_get")).value.toBool(), answer);

    // Once the fake reports a failure, autostart_get passes that text through as its error.
    fx.autostart.failure = QStringLiteral("access denied");
    QCOMPARE(fx.run(QStringLiteral("autostart_get")).error, QStringLiteral("access denied"));
}

void TestCommandDispatcher::unknownCommand()
{
    Fixture fx;
    // The unrecognised name is repeated in the error text.
    const CommandOutcome r = fx.run(QStringLiteral("archive_delete_everything"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("command archive_delete_everything not found"));
}

void TestCommandDispatcher::hostRunsCommandsInOrderOffTheCallingThread()
{
    Fixture fx;
    FakePicker picker;
    picker.hold = true;
    CommandHost host(fx.dispatcher, picker);
    QStringList answers;
    QList<QThread *> replyThreads;

    const QJsonObject setArgs{{"folder", fx.archive.path()}};
    // One folder set followed by five writes of 1000 bytes each to the same file, filled with 'a'
    // through 'e'. Replies must come back in call order and on this thread.
    host.call({QStringLiteral("archive_set_folder"), setArgs, {}}, [&](const CommandOutcome &o) {
        answers << o.value.toString();
        replyThreads << QThread::currentThread();
    });
    for (int i = 0; i < 5; ++i) {
        CommandRequest w{QStringLiteral("archive_write_file"), QByteArray(1000, char('a' + i)), {}};
        w.headers.insert("x-archive-path", QByteArray("same.bin"));
        host.call(w, [&, i](const CommandOutcome &o) {
            answers << QStringLiteral("write %1 %2").arg(i).arg(o.ok);
            replyThreads << QThread::currentThread();
        });
    }
    // QTRY_COMPARE keeps processing events until the six replies arrive or it times out. In the
    // expected texts, the 1 after each index is o.ok printed as a number.
    QTRY_COMPARE(answers.size(), 6);
    QCOMPARE(answers.first(), fx.archive.path());
    QCOMPARE(answers.mid(1),
             (QStringList{"write 0 1", "write 1 1", "write 2 1", "write 3 1", "write 4 1"}));
    for (QThread *t : replyThreads)
        QCOMPARE(t, QThread::currentThread());
    // The last write in call order is the one on disk.
    QFile f(fx.archive.filePath("same.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 'a' + 4 is 'e', so a file of 1000 'e' bytes shows write 4 ran last and replaced the earlier
    // contents rather than adding to them.
    QCOMPARE(f.readAll(), QByteArray(1000, 'e'));
}

void TestCommandDispatcher::chooseFolder()
{
    Fixture fx;
    FakePicker picker;
    picker.hold = true;
    CommandHost host(fx.dispatcher, picker);

    std::optional<CommandOutcome> answer;
    host.call({QStringLiteral("archive_choose_folder"), QJsonObject(), {}},
              [&](const CommandOutcome &o) { answer = o; });
    // The picker already has its title when call returns, before any reply is given.
    QCOMPARE(picker.title,
             QStringLiteral("Where should VeltraTeam save recordings and screenshots?"));
    // Other commands keep running while the picker waits for the user.
    std::optional<CommandOutcome> device;
    host.call({QStringLiteral("device_name"), QJsonObject(), {}},
              [&](const CommandOutcome &o) { device = o; });
    QTRY_VERIFY(device.has_value());
    // The device reply has arrived while the folder answer is still outstanding.
    QVERIFY(!answer);

    // Completing the held pick with no folder, as a cancel would, answers ok with a JSON null.
    picker.pending(std::nullopt);
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->ok);
    QVERIFY(answer->value.isNull());

    answer.reset();
    host.call({QStringLiteral("archive_choose_folder"), QJsonObject(), {}},
              [&](const CommandOutcome &o) { answer = o; });
    const QString chosen = fx.archive.filePath(QStringLiteral("picked"));
    picker.pending(chosen);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->value.toString(), chosen);
    // A chosen folder is stored, just as archive_set_folder would store it.
    QCOMPARE(fx.store.folder(), std::optional<QString>(chosen));

    answer.reset();
    host.call({QStringLiteral("archive_choose_folder"), QJsonObject(), {}},
              [&](const CommandOutcome &o) { answer = o; });
    // A picked folder gets the same full-path check as archive_set_folder.
    picker.pending(QStringLiteral("not/absolute"));
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->error, QStringLiteral("choose a full folder path"));
}

QTEST_GUILESS_MAIN(TestCommandDispatcher)
#include "tst_command_dispatcher.moc"
