// The shared native facilities: safe file names, the clipboard's secret marks, the atomic write
// of "Save as…" and the service's pictures.
#include "core/api_client.h"
#include "core/file_names.h"
#include "core/service_image_provider.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "names/windows_names.h"
#include "shell/design/clipboard.h"
#include "shell/design/save_as.h"
#include "view_harness.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// Imports the statically linked design plugin, so that the design module loaded in
// hintShowsOverADisabledButton resolves.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// A template for the clipboard's Windows formats. %1 takes the Windows format name, as in
// windowsMime.arg("CanUploadToCloudClipboard").
const QString windowsMime = QStringLiteral("application/x-qt-windows-mime;value=\"%1\"");

// Encodes a solid-coloured picture of the given size as PNG bytes in memory. The decode rows use a
// 400×200 one and the fake service serves a 300×150 one.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pictures of the service: one that loads, one that is not a picture, one the service does not
// have, and one on another host.
const QByteArray picturesQml =
    "import QtQuick\n"
    "Item {\n"
    "  width: 300; height: 200\n"
    "  Image { objectName: 'good'; source: 'image://service/api/pictures/1';"
    "          sourceSize.width: 120; asynchronous: true }\n"
    "  Image { objectName: 'broken'; source: 'image://service/api/pictures/broken';"
    "          asynchronous: true }\n"
    "  Image { objectName: 'gone'; source: 'image://service/api/pictures/gone';"
    "          asynchronous: true }\n"
    "  Image { objectName: 'elsewhere'; source: 'image://service//other.example/x.png';"
    "          asynchronous: true }\n"
    "}\n";

} // namespace

// Each slot is one test. A slot ending in _data fills the rows that QFETCH and QTEST read in the
// slot of the same name without that ending.
class TestNativeFacilities : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void deviceNames_data();
    void deviceNames();
    void stemFallsBack_data();
    void stemFallsBack();

    void plainCopyHasNoMarks();
    void secretCopyIsMarked();

    void writeFileReplacesWhole();
    void writeFileFailureSaysWhy();

    void decodeAtRequestedSize_data();
    void decodeAtRequestedSize();
    void providerFetchesThroughTheClient();
    void hintShowsOverADisabledButton();
};

void TestNativeFacilities::safeFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "VM-0136"
                           << "VM-0136";
    // Each slash becomes one underscore while the dots stay, leaving a single name with no
    // separator in it.
    QTest::newRow("separators") << "../etc/passwd"
                                << ".._etc_passwd";
    // Backslashes and the drive colon each become an underscore, so "C:\Windows\x" gives
    // "C__Windows_x".
    QTest::newRow("backslashes and drive") << "C:\\Windows\\x"
                                           << "C__Windows_x";
    // Dots alone leave nothing usable, so the expected result is the fixed name "Unknown".
    QTest::newRow("two dots alone") << ".."
                                    << "Unknown";
    // Both \n and U+0085 (next line) are control characters, and each turns into one underscore.
    QTest::newRow("control characters") << QStringLiteral("a\nb\u0085c") << "a_b_c";
    // Trailing dots and spaces are dropped rather than replaced.
    QTest::newRow("trailing dots and spaces") << "name . ."
                                              << "name";
}

void TestNativeFacilities::safeFileName()
{
    QFETCH(QString, text);
    QTEST(file_names::safeFileName(text), "expected");
}

void TestNativeFacilities::deviceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reserved");
    // A device name matches whatever its case and whatever follows the first dot, so "nul.pfx" and
    // "com1" are reserved.
    QTest::newRow("CON") << "CON" << true;
    QTest::newRow("nul with extension") << "nul.pfx" << true;
    QTest::newRow("COM1") << "com1" << true;
    // A space between the device name and the extension still counts as reserved.
    QTest::newRow("LPT9 with space") << "LPT9 .txt" << true;
    // COM0 is not reserved while COM1 and LPT9 are. A longer word, or a name that only begins with
    // AUX, is not reserved either.
    QTest::newRow("COM0 is a name") << "COM0" << false;
    QTest::newRow("CONSOLE is a name") << "CONSOLE" << false;
    QTest::newRow("AUX-agent-cert") << "AUX-agent-cert.pfx" << false;
}

void TestNativeFacilities::deviceNames()
{
    QFETCH(QString, name);
    QTEST(windows_names::isReservedDeviceName(name), "reserved");
}

void TestNativeFacilities::stemFallsBack_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("expected");
    // stemFrom takes the first candidate that yields a usable name. The second argument is used
    // only when no candidate does.
    QTest::newRow("first usable") << QStringList{"VM-0001", "id-1"} << "VM-0001";
    QTest::newRow("empty code: the id") << QStringList{"", "7f3a"} << "7f3a";
    // "PRN" is a device name, so the first candidate is passed over for the id.
    QTest::newRow("device name: the id") << QStringList{"PRN", "7f3a"} << "7f3a";
    QTest::newRow("only separators: the id") << QStringList{" / ", "7f3a"} << "_";
    // ".." and spaces yield nothing usable, so the fixed name "agent" comes back.
    QTest::newRow("nothing usable: the fixed name") << QStringList{"..", "  "} << "agent";
}

void TestNativeFacilities::stemFallsBack()
{
    QFETCH(QStringList, candidates);
    QTEST(file_names::stemFrom(candidates, QStringLiteral("agent")), "expected");
}

void TestNativeFacilities::plainCopyHasNoMarks()
{
    // A plain copy must put the text on the clipboard without the password-manager hint that
    // secret copies carry.
    Clipboard::copy(QStringLiteral("VM-0001"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("VM-0001"));
    QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
}

void TestNativeFacilities::secretCopyIsMarked()
{
    // secretData builds the marked data without touching the clipboard, so every format can be
    // checked here, the Windows ones included.
    const auto data = Clipboard::secretData(QStringLiteral("s3cret-pass"));
    QCOMPARE(data->text(), QStringLiteral("s3cret-pass"));
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // Four zero bytes form a DWORD of 0, the value the two Windows formats take to keep the text
    // out of clipboard history and cloud sync.
    const QByteArray dwordZero(4, '\0');
    QCOMPARE(data->data(windowsMime.arg("CanIncludeInClipboardHistory")), dwordZero);
    QCOMPARE(data->data(windowsMime.arg("CanUploadToCloudClipboard")), dwordZero);
    // Only the presence of this format is checked, not its bytes.
    QVERIFY(data->hasFormat(windowsMime.arg("ExcludeClipboardContentFromMonitorProcessing")));

    // What reaches the clipboard carries the marks too.
    Clipboard::copySecret(QStringLiteral("s3cret-pass"));
    const QMimeData *onClipboard = QGuiApplication::clipboard()->mimeData();
    QVERIFY(onClipboard);
    QCOMPARE(onClipboard->text(), QStringLiteral("s3cret-pass"));
    // On the real clipboard only the text and the hint are compared.
    QCOMPARE(onClipboard->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

void TestNativeFacilities::writeFileReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VM-0001-agent-cert.pfx"));
    // writeFile answers an empty string on success and an error text on failure.
    QCOMPARE(save_as::writeFile(path, QByteArray("first version, longer")), QString());
    // The second write is shorter. Reading back exactly "second" shows the longer first contents
    // were replaced whole, with no tail left over.
    QCOMPARE(save_as::writeFile(path, QByteArray("second")), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
    // Nothing but the file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("VM-0001-agent-cert.pfx")});
    // localPath gives the local path of a file URL and an empty string for another scheme such as
    // https.
    QCOMPARE(save_as::localPath(QUrl::fromLocalFile(path)), path);
    QCOMPARE(save_as::localPath(QUrl(QStringLiteral("https://example.com/x.pfx"))), QString());
}

void TestNativeFacilities::writeFileFailureSaysWhy()
{
    QTemporaryDir dir;
    // Neither "missing" nor "folder" exists under the temporary folder, so the write must fail.
    const QString path = dir.filePath(QStringLiteral("missing/folder/x.pfx"));
    const QString error = save_as::writeFile(path, QByteArray("bytes"));
    // The error names only the file, in typographic quotes, followed by a colon and a reason. The
    // whole text is printed if the check fails.
    QVERIFY2(error.startsWith(QStringLiteral("Could not save \u201cx.pfx\u201d: ")),
             qPrintable(error));
    // A failed write leaves no file at the target, and an empty path also fails with a text.
    QVERIFY(!QFile::exists(path));
    QVERIFY(!save_as::writeFile(QString(), QByteArray("bytes")).isEmpty());
}

void TestNativeFacilities::decodeAtRequestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // The decode rows use a 400×200 picture, a ratio of 2:1.
    QTest::newRow("no size: as it is") << QSize() << QSize(400, 200);
    // With width 100 alone, the height is 200 × 100 / 400 = 50.
    QTest::newRow("width only keeps the ratio") << QSize(100, 0) << QSize(100, 50);
    // With height 20 alone, the width is 400 × 20 / 200 = 40.
    QTest::newRow("height only keeps the ratio") << QSize(0, 20) << QSize(40, 20);
    // In a 100×100 box the width limits first, giving 100×50, which fits inside.
    QTest::newRow("both: fits inside") << QSize(100, 100) << QSize(100, 50);
    // A requested width of 800 would enlarge the picture, so it stays 400×200.
    QTest::newRow("never larger") << QSize(800, 0) << QSize(400, 200);
}

void TestNativeFacilities::decodeAtRequestedSize()
{
    QFETCH(QSize, requested);
    QString error;
    const QImage image =
        ServiceImageProvider::decode(pngOf({400, 200}, Qt::darkCyan), requested, &error);
    QVERIFY(error.isEmpty());
    QTEST(image.size(), "expected");

    // Bytes that are not a picture give a null image and set the error text. The error reused from
    // the first call was empty.
    QVERIFY(ServiceImageProvider::decode(QByteArray("<img src=x>"), requested, &error).isNull());
    QCOMPARE(error, QStringLiteral("The service sent a picture that cannot be read."));
}

void TestNativeFacilities::providerFetchesThroughTheClient()
{
    // A local fake service answers three paths: a real PNG, a 200 whose body is not a picture, and
    // a 404 with a JSON message.
    FakeHttpServer server;
    QVERIFY(server.listen());
    CannedResponse picture;
    picture.withHeader("Content-Type", "image/png");
    picture.body = pngOf({300, 150}, Qt::red);
    server.setResponse("/api/pictures/1", picture);
    server.setResponse("/api/pictures/broken", CannedResponse{200, {}, "not a picture"});
    server.setResponse("/api/pictures/gone",
                       CannedResponse::json(404, R"({"message":"No such picture."})"));
    ApiClient api(server.baseAddress());
    // The token set here must reach the service as a Bearer Authorization header on the picture
    // request.
    api.setAccessToken(QStringLiteral("token-1"));
    Services services(&api);

    ViewHarness view;
    Services::attach(&view.engine(), &services);
    QVERIFY2(
        view.loadData(picturesQml, QUrl(QStringLiteral("qrc:/test/Pictures.qml")), {}, {300, 200}),
        qPrintable(view.errors()));

    QQuickItem *good = view.find("good");
    QTRY_COMPARE(good->property("status").toInt(), 1); // Image.Ready
    // sourceSize.width 120 on a 300×150 picture gives 120×60, keeping the ratio.
    QCOMPARE(good->property("implicitWidth").toReal(), 120.0);
    QCOMPARE(good->property("implicitHeight").toReal(), 60.0);
    const QList<RecordedRequest> requests = server.requests("/api/pictures/1");
    // The picture must be fetched in exactly one request.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer token-1"));

    // Each of the three other sources must end in Image.Error within five seconds.
    for (const char *name : {"broken", "gone", "elsewhere"}) {
        QQuickItem *failed = view.find(name);
        QTRY_COMPARE_WITH_TIMEOUT(failed->property("status").toInt(), 3, 5000); // Image.Error
    }
    // "//other.example/x.png" leads to another host: refused before anything is sent.
    for (const RecordedRequest &request : server.requests())
        QVERIFY(!request.target.contains("other.example"));
    view.close();
}

void TestNativeFacilities::hintShowsOverADisabledButton()
{
    ViewHarness view;
    // Loads a disabled Button inside a HintArea placed at (100, 100) in a 400×300 view.
    QVERIFY2(view.loadData("import QtQuick\n"
                           "import VeltraTeam.Design\n"
                           "Item {\n"
                           "  HintArea {\n"
                           "    objectName: 'area'; x: 100; y: 100\n"
                           "    hint: 'VM is offline'\n"
                           "    Button { objectName: 'view'; text: 'View'; enabled: false }\n"
                           "  }\n"
                           "}\n",
                           QUrl(QStringLiteral("qrc:/test/Hint.qml")), {}, {400, 300}),
             qPrintable(view.errors()));
    QQuickItem *button = view.find("view");
    QVERIFY(!button->isEnabled());
    // A width of zero would leave no area for the pointer to hover.
    QVERIFY(view.find("area")->width() > 0);
    // The tooltip is looked up by objectName among all descendants of the root, and it must start
    // closed.
    QObject *tooltip = view.rootObject()->findChild<QObject *>(QStringLiteral("hintTooltip"));
    QVERIFY(tooltip);
    QVERIFY(!tooltip->property("opened").toBool());
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    // Moves to the button's centre and then 2 and 1 pixels off it, so the pointer is seen moving
    // over the disabled button rather than only arriving there.
    QTest::mouseMove(view.window(), centre.toPoint());
    QTest::mouseMove(view.window(), centre.toPoint() + QPoint(2, 1));
    // The area must report hover even though the button under the pointer is disabled. The tooltip
    // then opens with the hint's text.
    QTRY_VERIFY(view.find("area")->property("hovered").toBool());
    QTRY_VERIFY(tooltip->property("opened").toBool());
    QCOMPARE(tooltip->property("text").toString(), QStringLiteral("VM is offline"));
    view.close();
}

// QTEST_MAIN creates the application object that the clipboard and the views need, then runs each
// private slot.
QTEST_MAIN(TestNativeFacilities)
#include "tst_native_facilities.moc"
