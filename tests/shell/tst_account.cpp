/*
 * Tests AccountController and AvatarEditorController against a local HTTP server that returns
 * canned replies by path and records every request it receives. For each test function, init
 * builds a fresh server, a temporary directory, an ApiClient carrying an administrator token, a
 * LocalStore and a SessionService, and cleanup tears them down again. Each test builds its own
 * controller over that session and sets canned replies before acting. It then either awaits the
 * controller's coroutine task with testsupport::waitFor or polls with QTRY. Finally it checks both
 * the controller's properties and what the server was sent. Data-driven tests take their rows from
 * the matching _data slot through QFETCH.
 */
#include "core/api_client.h"
#include "core/local_store.h"
#include "core/services.h"
#include "core/session_service.h"
#include "fake_http_server.h"
#include "shell/account_controller.h"
#include "shell/avatar_editor_controller.h"
#include "task_wait.h"
#include "test_tokens.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

namespace {

// An empty body or one that is not a JSON object parses to an empty QJsonObject, so later value()
// lookups return undefined rather than failing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Alpha is ignored and each channel may differ by up to 39, which absorbs JPEG and scaling noise.
// For example, pure blue (0,0,255) matches a decoded (12,8,230), while red never matches blue
// because both the red and blue channels are off by 255.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

// A picture whose centred square is `inside` and whose remaining strips are `outside`.
QImage framedPicture(QSize size, QColor outside, QColor inside, QImage::Format format)
{
    // The format decides whether transparency survives: ARGB32 can hold a transparent centre,
    // while RGB32 has no alpha channel.
    QImage image(size, format);
    image.fill(outside);
    // The square's side is the shorter edge. For 900×300 that is 300, placed at x 300..600 with a
    // 300-pixel strip of the outside colour on each side; a square size leaves no strips at all.
    const int side = qMin(size.width(), size.height());
    QPainter painter(&image);
    // Source mode writes the fill colour as it is instead of blending it, so a transparent inside
    // replaces the outside fill rather than letting it show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side),
                     inside);
    return image;
}

} // namespace

// QTest runs the private slots one after another, with init before each and cleanup after each, so
// the unique_ptr members hold a new set of collaborators for every test function.
class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passwordChecks_data();
    void passwordChecks();
    void passwordFailureRouting_data();
    void passwordFailureRouting();
    void openingResetsThePasswordForm();
    void choosingASection_data();
    void choosingASection();

    void activity();
    void activityFailure_data();
    void activityFailure();
    void activityWithoutAdministratorId();

    void profileRows();
    void serverConnection_data();
    void serverConnection();

    void avatarProcessing_data();
    void avatarProcessing();
    void avatarUploadAndRemove();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    // Holds the store's settings file and any pictures a test writes; it is reset last, after the
    // store has let go of its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SessionService> m_session;
};

void TestAccount::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // baseAddress is only meaningful once listen has succeeded; a failed QVERIFY in init fails the
    // current test before its body runs.
    QVERIFY(m_server->listen());
    m_dir = std::make_unique<QTemporaryDir>();
    m_client = std::make_unique<ApiClient>(m_server->baseAddress());
    // The token carries the administrator id "adm-42"; activity expects that id back as the
    // actorId query parameter.
    m_client->setAccessToken(
        testsupport::tokenFor(QStringLiteral("Administrator"), QStringLiteral("adm-42")));
    // A fresh directory per test means nothing one test saves is read by the next.
    m_store = std::make_unique<LocalStore>(m_dir->filePath(QStringLiteral("localstore.ini")));
    m_session = std::make_unique<SessionService>(*m_client, *m_store);
}

void TestAccount::cleanup()
{
    // The session goes first, then the store and client it was built from, then the server the
    // client talked to, and the directory last.
    m_session.reset();
    m_store.reset();
    m_client.reset();
    m_server.reset();
    m_dir.reset();
}

void TestAccount::passwordChecks_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QStringList>("errors"); // current, new, confirm
    // Whether a request should reach the server, with passwordUpdated becoming true afterwards.
    QTest::addColumn<bool>("sent");

    QTest::newRow("current empty") << ""
                                   << "longenough1"
                                   << "longenough1" << QStringList{"Required", "", ""} << false;
    // Seven characters is one short of the minimum; the confirmation matches, so only the
    // new-password field is flagged.
    QTest::newRow("new too short") << "old-pass"
                                   << "short7!"
                                   << "short7!" << QStringList{"", "Min 8 characters", ""} << false;
    QTest::newRow("confirmation differs")
        << "old-pass"
        << "longenough1"
        << "longenough2" << QStringList{"", "", "Passwords don't match"} << false;
    // All three messages appear together, so validation checks every field rather than stopping at
    // the first failure.
    QTest::newRow("all three at once")
        << ""
        << "short"
        << "other" << QStringList{"Required", "Min 8 characters", "Passwords don't match"} << false;
    // Exactly eight characters is accepted, so the length rule is "at least 8".
    QTest::newRow("eight characters pass") << "old-pass"
                                           << "12345678"
                                           << "12345678" << QStringList{"", "", ""} << true;
}

void TestAccount::passwordChecks()
{
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QStringList, errors);
    QFETCH(bool, sent);
    // The success reply is set even for rows that must be rejected, so a request count of zero
    // proves that validation stopped the call locally.
    m_server->setResponse("/api/auth/change-password", CannedResponse::json(204, {}));

    AccountController account(*m_session);
    account.open(QStringLiteral("password"));
    account.setCurrentPassword(current);
    account.setNewPassword(fresh);
    account.setConfirmPassword(confirm);
    // changePassword returns an awaitable task; waitFor runs the event loop until it settles,
    // whether or not a request was made.
    testsupport::waitFor(account.changePassword());

    QCOMPARE((QStringList{account.currentPasswordError(), account.newPasswordError(),
                          account.confirmPasswordError()}),
             errors);
    QCOMPARE(m_server->requestCount("/api/auth/change-password"), sent ? 1 : 0);
    QCOMPARE(account.passwordUpdated(), sent);
    // Local validation failures only fill the per-field errors, never the general passwordError.
    QVERIFY(account.passwordError().isEmpty());
    QVERIFY(!account.passwordBusy());
    if (sent) {
        const QJsonObject body = bodyOf(m_server->requests("/api/auth/change-password").first());
        QCOMPARE(body.value("currentPassword").toString(), current);
        QCOMPARE(body.value("newPassword").toString(), fresh);
        // A successful change empties the form.
        QVERIFY(account.currentPassword().isEmpty());
        QVERIFY(account.newPassword().isEmpty());
        QVERIFY(account.confirmPassword().isEmpty());
    } else {
        // Typing in a field takes away that field's message only.
        account.setCurrentPassword(current + QLatin1Char('x'));
        account.setNewPassword(fresh + QLatin1Char('x'));
        QVERIFY(account.currentPasswordError().isEmpty());
        QVERIFY(account.newPasswordError().isEmpty());
        QCOMPARE(account.confirmPasswordError(), errors.at(2));
    }
}

void TestAccount::passwordFailureRouting_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fieldError");
    QTest::addColumn<QString>("generalError");

    QTest::newRow("wrong current password")
        << 400 << QByteArray(R"({"message":"Current password is incorrect"})")
        << "Current password is incorrect"
        << "";
    // The test expects matching on "current password" to ignore letter case, so this upper-case
    // message is routed to the current-password field as well.
    QTest::newRow("any letter case")
        << 400 << QByteArray(R"({"message":"The CURRENT PASSWORD does not match."})")
        << "The CURRENT PASSWORD does not match."
        << "";
    // A 400 whose message does not mention the current password goes to the general error instead
    // of a field.
    QTest::newRow("other refusal")
        << 400 << QByteArray(R"({"message":"The new password was used before."})") << ""
        << "The new password was used before.";
    // With no body to read, the controller's own fallback sentence is shown.
    QTest::newRow("no text") << 500 << QByteArray() << ""
                             << "Could not change password.";
}

void TestAccount::passwordFailureRouting()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, fieldError);
    QFETCH(QString, generalError);
    m_server->setResponse("/api/auth/change-password", CannedResponse::json(status, body));

    // The form is not opened first; changePassword works on the typed values directly.
    AccountController account(*m_session);
    account.setCurrentPassword(QStringLiteral("old-pass"));
    account.setNewPassword(QStringLiteral("new-pass-1"));
    account.setConfirmPassword(QStringLiteral("new-pass-1"));
    testsupport::waitFor(account.changePassword());

    // In every row exactly one of the two messages is non-empty, so this pair of checks pins down
    // where the server's text went.
    QCOMPARE(account.currentPasswordError(), fieldError);
    QCOMPARE(account.passwordError(), generalError);
    QVERIFY(!account.passwordUpdated());
    QVERIFY(!account.passwordBusy());
    // What was typed stays for another try.
    QCOMPARE(account.currentPassword(), QStringLiteral("old-pass"));
    QCOMPARE(account.newPassword(), QStringLiteral("new-pass-1"));
}

void TestAccount::openingResetsThePasswordForm()
{
    // A success reply is ready, but the first submit below fails validation and never reaches it.
    m_server->setResponse("/api/auth/change-password", CannedResponse::json(204, {}));
    AccountController account(*m_session);
    account.open(QStringLiteral("password"));
    QCOMPARE(account.sectionTitle(), QStringLiteral("Change Password"));
    account.setCurrentPassword(QStringLiteral("old-pass"));
    testsupport::waitFor(account.changePassword()); // new password missing
    QCOMPARE(account.newPasswordError(), QStringLiteral("Min 8 characters"));

    // Leaving the password section and coming back clears the typed value, the field errors and
    // the updated flag.
    account.open(QStringLiteral("profile"));
    QCOMPARE(account.section(), QStringLiteral("profile"));
    account.open(QStringLiteral("password"));
    QVERIFY(account.currentPassword().isEmpty());
    QVERIFY(account.newPasswordError().isEmpty());
    QVERIFY(!account.passwordUpdated());

    // Unknown sections are ignored.
    account.open(QStringLiteral("billing"));
    QCOMPARE(account.section(), QStringLiteral("password"));

    QStringList labels;
    // sections() is static, so the labels are read without an instance and checked in menu order.
    for (const QVariant &section : AccountController::sections())
        labels.append(section.toMap().value("label").toString());
    QCOMPARE(labels, (QStringList{"View Profile", "Account Settings", "Change Password",
                                  "Two-Factor Auth", "My Activity", "Security Info"}));
}

void TestAccount::activity()
{
    // The second event has no eventType and no sourceAddress, and its timestamp has milliseconds.
    // This exercises the fallback label "Event", a detail made of the result alone, and a date
    // that still has to be produced.
    m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[
            {"id":"e1","utcTimestamp":"2026-03-04T09:15:00Z","eventType":"AdminLoginSucceeded",
             "actorId":"adm-42","sourceAddress":"10.0.0.7","result":"Success"},
            {"id":"e2","utcTimestamp":"2026-03-03T22:05:30.125Z","actorId":"adm-42",
             "result":"Denied"}],"totalCount":2})"));

    AccountController account(*m_session);
    // Opening the activity section starts the fetch at once, so loading is already true on return;
    // QTRY then polls until the reply has been handled.
    account.open(QStringLiteral("activity"));
    QVERIFY(account.activityLoading());
    QTRY_VERIFY(!account.activityLoading());

    const RecordedRequest request = m_server->requests("/api/audit-events").first();
    // The query is everything after '?' in the recorded target; parsing it lets the parameters be
    // checked regardless of their order.
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    QCOMPARE(query.queryItemValue("actorId"), QStringLiteral("adm-42"));
    QCOMPARE(query.queryItemValue("pageSize"), QStringLiteral("10"));
    // Exactly two parameters are sent: the actor filter taken from the token and a page size of
    // 10.
    QCOMPARE(query.queryItems().size(), 2);

    const QVariantList rows = account.activityRows();
    QCOMPARE(rows.size(), 2);
    const QVariantMap first = rows.at(0).toMap();
    // The expected time and date are built in this machine's zone and locale, so the test holds in
    // any time zone.
    const QDateTime firstLocal =
        QDateTime(QDate(2026, 3, 4), QTime(9, 15), QTimeZone::utc()).toLocalTime();
    // The CamelCase event type is split into words, so AdminLoginSucceeded becomes "Admin Login
    // Succeeded".
    QCOMPARE(first.value("label").toString(), QStringLiteral("Admin Login Succeeded"));
    // The detail joins the result and the source address with a middle dot, and the tone follows
    // the result: Success gives success, Denied gives danger.
    QCOMPARE(first.value("detail").toString(), QStringLiteral("Success · 10.0.0.7"));
    QCOMPARE(first.value("tone").toString(), QStringLiteral("success"));
    QCOMPARE(first.value("time").toString(),
             QLocale().toString(firstLocal.time(), QLocale::ShortFormat));
    QCOMPARE(first.value("date").toString(),
             QLocale().toString(firstLocal.date(), QLocale::ShortFormat));
    const QVariantMap second = rows.at(1).toMap();
    QCOMPARE(second.value("label").toString(), QStringLiteral("Event"));
    QCOMPARE(second.value("detail").toString(), QStringLiteral("Denied"));
    QCOMPARE(second.value("tone").toString(), QStringLiteral("danger"));
    QVERIFY(!second.value("date").toString().isEmpty());
    // The icon also follows the result: check for a success, close for a denial.
    QCOMPARE(first.value("iconName").toString(), QStringLiteral("check"));
    QCOMPARE(second.value("iconName").toString(), QStringLiteral("close"));
    // The accessible name strings together label, detail, time and date, so a screen reader hears
    // the whole row.
    QCOMPARE(first.value("accessibleName").toString(),
             QStringLiteral("Admin Login Succeeded, Success · 10.0.0.7, ") +
                 first.value("time").toString() + QLatin1Char(' ') +
                 first.value("date").toString());
}

void TestAccount::activityFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");

    QTest::newRow("service text") << 503 << QByteArray(R"({"message":"Audit store offline."})")
                                  << "Audit store offline.";
    QTest::newRow("no text") << 500 << QByteArray() << "Failed to load audit events.";
    // An empty message counts as no text, yet its expected fallback differs from the missing-body
    // row, so both fallbacks are pinned down separately.
    QTest::newRow("empty text") << 500 << QByteArray(R"({"message":""})")
                                << "Could not load your activity.";
    // A successful but empty page is not an error, and it still fills activityEmptyText, so the
    // view reads its empty-state message from one place.
    QTest::newRow("nothing recorded")
        << 200 << QByteArray(R"({"items":[],"totalCount":0})") << "No recorded activity yet.";
}

void TestAccount::activityFailure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    m_server->setResponse("/api/audit-events", CannedResponse::json(status, body));

    AccountController account(*m_session);
    // fetchActivity is called directly, without open, and awaited to completion.
    testsupport::waitFor(account.fetchActivity());
    QVERIFY(account.activityRows().isEmpty());
    QCOMPARE(account.activityEmptyText(), shown);
}

void TestAccount::activityWithoutAdministratorId()
{
    // If no administrator id can be read from the token, the fetch stops before any request is
    // sent.
    m_client->setAccessToken(QStringLiteral("not-a-token"));
    AccountController account(*m_session);
    testsupport::waitFor(account.fetchActivity());
    QCOMPARE(account.activityEmptyText(),
             QStringLiteral("Could not identify the signed-in administrator."));
    QCOMPARE(m_server->requestCount("/api/audit-events"), 0);
}

void TestAccount::profileRows()
{
    AccountController account(*m_session);
    // Rebuilds the "label=value" list on every call, so it shows whatever administrator record is
    // set at that moment.
    const auto values = [&account] {
        QStringList list;
        for (const QVariant &row : account.profileRows())
            list.append(row.toMap().value("label").toString() + '=' +
                        row.toMap().value("value").toString());
        return list;
    };
    // With no record, every row reads "Not available" except Last Login, which reads "Never".
    QCOMPARE(values(), (QStringList{"Full Name=Not available", "Email=Not available",
                                    "Role=Not available", "Status=Not available",
                                    "Last Login=Never", "Member Since=Not available"}));

    account.setAdministrator({{"displayName", "Dana Reyes"},
                              {"email", "dana@example.com"},
                              {"role", "SuperAdministrator"},
                              {"status", "Locked"},
                              {"lastLoginUtc", "2026-03-04T09:15:00Z"},
                              {"createdUtc", "2025-01-20T12:00:00Z"}});
    const QDateTime login =
        QDateTime(QDate(2026, 3, 4), QTime(9, 15), QTimeZone::utc()).toLocalTime();
    const QDate created =
        QDateTime(QDate(2025, 1, 20), QTime(12, 0), QTimeZone::utc()).toLocalTime().date();
    // The role's CamelCase is split into words and the status is lower-cased. Both timestamps are
    // shown in local time: Member Since keeps only the date, while Last Login shows date and time.
    QCOMPARE(values(),
             (QStringList{"Full Name=Dana Reyes", "Email=dana@example.com",
                          "Role=Super Administrator", "Status=locked",
                          "Last Login=" + QLocale().toString(login, QLocale::ShortFormat),
                          "Member Since=" + QLocale().toString(created, QLocale::ShortFormat)}));
}

void TestAccount::serverConnection_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tone");

    // Only the scheme decides the row: https gives "Encrypted (HTTPS)" with a success tone, and
    // http gives "Not encrypted" with a warning tone.
    QTest::newRow("https") << "https://service.example.com"
                           << "Encrypted (HTTPS)"
                           << "success";
    QTest::newRow("http") << "http://127.0.0.1:5000"
                          << "Not encrypted"
                          << "warning";
}

void TestAccount::serverConnection()
{
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(QString, tone);
    // The address is changed before the controller exists, and no request is made; the connection
    // row is derived from the address alone.
    m_client->setBaseAddress(address);
    AccountController account(*m_session);
    // The connection row is expected first among the security rows.
    const QVariantMap connection = account.securityRows().first().toMap();
    QCOMPARE(connection.value("label").toString(), QStringLiteral("Server connection"));
    QCOMPARE(connection.value("value").toString(), value);
    QCOMPARE(connection.value("tone").toString(), tone);
    // A desktop program has no browser to name: the session starts with the platform.
    const QVariantList session = account.sessionRows();
    QCOMPARE(session.first().toMap().value("label").toString(), QStringLiteral("Platform"));
    for (const QVariant &row : session)
        QVERIFY(row.toMap().value("label").toString() != QLatin1String("Browser"));
}

void TestAccount::avatarProcessing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<QColor>("corner");

    // The strips outside the centred square are red, so red in a corner means a bad crop.
    QTest::newRow("wide") << "wide"
                          << "" << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("tall") << "tall"
                          << "" << QColor(Qt::yellow) << QColor(Qt::yellow);
    // A 40×40 square has no strips and must be enlarged to the 256-pixel output.
    QTest::newRow("small square, scaled up") << "small"
                                             << "" << QColor(Qt::blue) << QColor(Qt::blue);
    // The centred square covers the whole 300×300 image, so the picture is fully transparent. The
    // expected output is flattened onto white, because the JPEG result has no alpha.
    QTest::newRow("transparent on white") << "transparent"
                                          << "" << QColor(Qt::white) << QColor(Qt::white);
    // These files do not decode as images, so they get a message and no data URL; the colour
    // columns are unused for these rows.
    QTest::newRow("text file") << "text"
                               << "Please choose an image file." << QColor() << QColor();
    QTest::newRow("damaged picture") << "damaged"
                                     << "Could not process the image." << QColor() << QColor();
}

void TestAccount::avatarProcessing()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QColor, centre);
    QFETCH(QColor, corner);

    // Every input uses the .bin suffix, yet the PNG and JPEG rows must succeed, so prepareFile has
    // to work from the file's content, not its name.
    const QString path = m_dir->filePath(kind + QStringLiteral(".bin"));
    if (kind == QLatin1String("wide")) {
        // In 900×300 the blue square sits between two red 300×300 strips; a centred crop keeps
        // only blue.
        QVERIFY(
            framedPicture({900, 300}, Qt::red, Qt::blue, QImage::Format_RGB32).save(path, "PNG"));
    } else if (kind == QLatin1String("tall")) {
        // This row is saved as JPEG at quality 95, so the input format differs from the PNG rows.
        QVERIFY(framedPicture({300, 800}, Qt::red, Qt::yellow, QImage::Format_RGB32)
                    .save(path, "JPEG", 95));
    } else if (kind == QLatin1String("small")) {
        QVERIFY(framedPicture({40, 40}, Qt::red, Qt::blue, QImage::Format_RGB32).save(path, "PNG"));
    } else if (kind == QLatin1String("transparent")) {
        QVERIFY(framedPicture({300, 300}, Qt::red, Qt::transparent, QImage::Format_ARGB32)
                    .save(path, "PNG"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The damaged file starts with the PNG signature and continues with 64 filler bytes, so it
        // looks like a PNG but cannot be decoded.
        file.write(kind == QLatin1String("text")
                       ? QByteArray("just some words\n")
                       : QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, '\x07'));
    }

    // prepareFile is static and synchronous; for these rows it returns either an error or a data
    // URL.
    const PreparedAvatar prepared = AvatarEditorController::prepareFile(path);
    QCOMPARE(prepared.error, error);
    if (!error.isEmpty()) {
        QVERIFY(prepared.dataUrl.isEmpty());
        return;
    }
    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    QVERIFY(prepared.dataUrl.startsWith(prefix));
    // The prefix is stripped and the rest is base64-decoded to get the raw bytes.
    const QByteArray bytes = QByteArray::fromBase64(prepared.dataUrl.mid(prefix.size()).toLatin1());
    QCOMPARE(bytes.left(3), QByteArray("\xff\xd8\xff")); // a JPEG
    const QImage decoded = QImage::fromData(bytes, "JPEG");
    // Every accepted input, whatever its size or shape, comes out as 256×256.
    QCOMPARE(decoded.size(), QSize(256, 256));
    QVERIFY2(near(decoded.pixelColor(128, 128), centre), qPrintable(kind));
    // The corners are probed 3 pixels in from each edge, away from edge artefacts; a bad crop
    // would leave red from the strips there.
    for (const QPoint point : {QPoint(3, 3), QPoint(252, 3), QPoint(3, 252), QPoint(252, 252)})
        QVERIFY2(near(decoded.pixelColor(point), corner), qPrintable(kind));
}

void TestAccount::avatarUploadAndRemove()
{
    // The three replies are served in order to the three calls that reach the server below: a
    // success carrying an avatar URL, a 500, and a success with a null avatar.
    m_server->script("/api/administrators/me/avatar",
                     {CannedResponse::json(200, R"({"displayName":"Dana","avatarUrl":"data:x"})"),
                      CannedResponse::json(500, {}),
                      CannedResponse::json(200, R"({"displayName":"Dana","avatarUrl":null})")});
    const QString picture = m_dir->filePath(QStringLiteral("me.png"));
    // Without a format argument, save picks PNG from the .png suffix.
    QVERIFY(framedPicture({500, 400}, Qt::red, Qt::blue, QImage::Format_RGB32).save(picture));

    Services services(m_client.get());
    AvatarEditorController editor(&services);
    // Each emission carries the returned record, so the count tells how many uploads or removals
    // have succeeded.
    QSignalSpy updated(&editor, &AvatarEditorController::recordUpdated);

    // Not a picture: nothing is sent.
    testsupport::waitFor(editor.upload(m_dir->filePath(QStringLiteral("missing.txt"))));
    QCOMPARE(editor.error(), QStringLiteral("Please choose an image file."));
    QCOMPARE(m_server->requestCount("/api/administrators/me/avatar"), 0);

    // uploadFile returns nothing to await, so busyAction already reads "upload" on return, and
    // QTRY waits for the signal.
    editor.uploadFile(QUrl::fromLocalFile(picture));
    QCOMPARE(editor.busyAction(), QStringLiteral("upload"));
    QVERIFY(editor.error().isEmpty());
    QTRY_COMPARE(updated.size(), 1);
    QVERIFY(!editor.busy());
    QCOMPARE(updated.first().first().toMap().value("avatarUrl").toString(),
             QStringLiteral("data:x"));
    RecordedRequest sent = m_server->requests("/api/administrators/me/avatar").first();
    QCOMPARE(sent.method, QByteArray("PUT"));
    // The request carries the client's access token as a bearer header.
    QVERIFY(sent.header("Authorization").value_or(QByteArray()).startsWith("Bearer "));
    QVERIFY(bodyOf(sent).value("avatarUrl").toString().startsWith("data:image/jpeg;base64,"));

    // A failed upload shows the call's own sentence.
    testsupport::waitFor(editor.upload(picture));
    QCOMPARE(editor.error(), QStringLiteral("Failed to update your profile picture."));
    // A failed upload emits nothing, so the count stays at the first success.
    QCOMPARE(updated.size(), 1);

    // Removal consumes the third scripted reply; its body keeps the avatarUrl key with an explicit
    // JSON null rather than leaving the key out.
    testsupport::waitFor(editor.removePicture());
    QVERIFY(editor.error().isEmpty());
    QCOMPARE(updated.size(), 2);
    sent = m_server->requests("/api/administrators/me/avatar").last();
    QCOMPARE(sent.method, QByteArray("PUT"));
    QVERIFY(bodyOf(sent).contains("avatarUrl"));
    QVERIFY(bodyOf(sent).value("avatarUrl").isNull());

    // Another way of sending (an employee's own picture) replaces the PUT.
    std::optional<QString> handed;
    // The replacement stores the URL it is handed and echoes it back as the record, turning an
    // empty optional into null.
    editor.setUploader([&handed](std::optional<QString> url) -> QCoro::Task<QJsonObject> {
        handed = url;
        co_return QJsonObject{{"avatarUrl", url ? QJsonValue(*url) : QJsonValue()}};
    });
    testsupport::waitFor(editor.upload(picture));
    QVERIFY(handed && handed->startsWith("data:image/jpeg;base64,"));
    QCOMPARE(updated.size(), 3);
    // The count is still three, because the replacement uploader never touched the server.
    QCOMPARE(m_server->requestCount("/api/administrators/me/avatar"), 3);
}

void TestAccount::choosingASection_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section"); // where the dialog stands afterwards
    QTest::addColumn<int>("shown");       // sectionChosen() emitted
    QTest::addColumn<int>("twoFactor");   // twoFactorRequested() emitted
    QTest::newRow("profile") << "profile"
                             << "profile" << 1 << 0;
    QTest::newRow("settings") << "settings"
                              << "settings" << 1 << 0;
    QTest::newRow("password") << "password"
                              << "password" << 1 << 0;
    QTest::newRow("activity") << "activity"
                              << "activity" << 1 << 0;
    QTest::newRow("security") << "security"
                              << "security" << 1 << 0;
    // twoFactor does not switch sections; it only emits twoFactorRequested, so the dialog stays on
    // security.
    QTest::newRow("two-factor has its own dialog") << "twoFactor"
                                                   << "security" << 0 << 1;
    // Unknown and empty keys emit nothing and leave the section where it was.
    QTest::newRow("unknown goes nowhere") << "billing"
                                          << "security" << 0 << 0;
    QTest::newRow("empty goes nowhere") << ""
                                        << "security" << 0 << 0;
}

void TestAccount::choosingASection()
{
    QFETCH(QString, key);
    // An empty audit reply lets the activity row's fetch complete without an error.
    m_server->setResponse("/api/audit-events", CannedResponse::json(200, R"({"items":[]})"));
    AccountController account(*m_session);
    // Starting on security makes any key that leaves the section unchanged detectable; the spies
    // are attached afterwards, so this open is not counted.
    account.open(QStringLiteral("security"));
    QSignalSpy shown(&account, &AccountController::sectionChosen);
    QSignalSpy twoFactor(&account, &AccountController::twoFactorRequested);
    // Typing something first lets the final check see whether the form was reset.
    account.setCurrentPassword(QStringLiteral("typed"));
    account.choose(key);
    QTEST(account.section(), "section");
    QTEST(int(shown.size()), "shown");
    QTEST(int(twoFactor.size()), "twoFactor");
    // Showing a section starts with an empty form; going elsewhere leaves it alone.
    QCOMPARE(account.currentPassword().isEmpty(), shown.size() == 1);
}

// Creates the application object and runs the slots of TestAccount; the .moc include follows
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAccount)
#include "tst_account.moc"
