// The texts and readers of the recordings and screenshots browsers: retention chip, short
// durations, the Save & Clear report, the recordings title, the answers of the service.

#include "core/errors.h"
#include "media/media_browser_api.h"
#include "media/media_employee_picker.h"
#include "media/media_panel.h"
#include "media/recordings_panel.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

using namespace media_browser;

class TestMediaBrowserRules : public QObject
{
    Q_OBJECT

private slots:
    // The default locale fixes number and size formatting, for example "1.5 KB" for 1536 bytes.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void retentionChip_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("hours");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // These rows show when hours become days: up to 48 hours the text keeps hours, whole days
        // from 72 hours on are shown as days, and 50 is not a whole number of days. The size is
        // always shown, even when auto delete is off.
        QTest::newRow("one hour") << true << 1.0 << qint64(0) << "Auto delete after 1 hour · 0 B";
        QTest::newRow("48 hours stay hours")
            << true << 48.0 << qint64(1536) << "Auto delete after 48 hours · 1.5 KB";
        QTest::newRow("72 hours are days")
            << true << 72.0 << qint64(0) << "Auto delete after 3 days · 0 B";
        QTest::newRow("one day is 24 hours")
            << true << 24.0 << qint64(0) << "Auto delete after 24 hours · 0 B";
        QTest::newRow("not whole days")
            << true << 50.0 << qint64(0) << "Auto delete after 50 hours · 0 B";
        QTest::newRow("720 hours")
            << true << 720.0 << qint64(10240) << "Auto delete after 30 days · 10 KB";
        QTest::newRow("off") << false << 720.0 << qint64(5) << "Auto delete off · 5 B";
    }
    void retentionChip()
    {
        QFETCH(bool, enabled);
        QFETCH(double, hours);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(MediaPanel::retentionChipText({enabled, hours}, bytes), text);
    }

    void shortDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Negative durations show as zero.
        QTest::newRow("negative") << -4.0 << "0s";
        QTest::newRow("seconds") << 59.4 << "59s";
        // Rounding comes first: 59.6 rounds to 60 seconds, which is shown as a full minute.
        QTest::newRow("rounds up to a minute") << 59.6 << "1m 0s";
        QTest::newRow("five minutes") << 300.0 << "5m 0s";
        // 3725 s is 1 h 2 m 5 s; from one hour up the seconds are left out.
        QTest::newRow("hours drop seconds") << 3725.0 << "1h 2m";
    }
    void shortDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordingsPanel::shortDuration(seconds), text);
    }

    void clearReport_data()
    {
        QTest::addColumn<qint64>("notSaved");
        QTest::addColumn<QString>("text");
        QTest::newRow("all saved")
            << qint64(0)
            << "Saved 12 file(s) to /archive. Removed 4 recording(s) and 8 screenshot(s) from "
               "the server (3.0 MB freed).";
        QTest::newRow("some stayed")
            << qint64(3)
            << "Saved 12 file(s) to /archive. Removed 4 recording(s) and 8 screenshot(s) from "
               "the server (3.0 MB freed). 3 could not be saved yet and stay on the server.";
    }
    void clearReport()
    {
        QFETCH(qint64, notSaved);
        QFETCH(QString, text);
        ClearAnswer answer;
        answer.saved = 12;
        answer.recordingsCleared = 4;
        answer.screenshotsCleared = 8;
        // 2 MiB plus 1 MiB gives the "3.0 MB freed" in the report.
        answer.recordingBytes = 2 << 20;
        answer.screenshotBytes = 1 << 20;
        // notSaved is split between recordings and screenshot files (1 and 2 for the value 3), and
        // the report shows only their sum.
        answer.recordingsNotSaved = notSaved > 0 ? 1 : 0;
        answer.screenshotFilesNotSaved = notSaved > 0 ? notSaved - 1 : 0;
        QCOMPARE(MediaPanel::clearReport(answer, QStringLiteral("/archive")), text);
    }

    // The service's answers: what is kept, what is refused.
    void bulkResults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("jobId");
        QTest::newRow("deleted") << QByteArray(R"({"outcome":"Deleted","count":3,"bytes":10})")
                                 << int(BulkResult::Outcome::Deleted) << qint64(3) << QString();
        // A numeric jobId is read as the text "42".
        QTest::newRow("queued, numeric id")
            << QByteArray(R"({"outcome":"Queued","jobId":42})") << int(BulkResult::Outcome::Queued)
            << qint64(0) << "42";
        // Any outcome other than Deleted or Queued is read as NothingLeft.
        QTest::newRow("anything else")
            << QByteArray(R"({"outcome":"NothingToDelete"})")
            << int(BulkResult::Outcome::NothingLeft) << qint64(0) << QString();
        // A negative count reads as zero.
        QTest::newRow("negative count")
            << QByteArray(R"({"outcome":"Deleted","count":-3})")
            << int(BulkResult::Outcome::Deleted) << qint64(0) << QString();
    }
    void bulkResults()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, outcome);
        QFETCH(qint64, count);
        QFETCH(QString, jobId);
        const BulkResult result = readBulkResult(QJsonDocument::fromJson(json).object());
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.count, count);
        QCOMPARE(result.jobId, jobId);
    }

    void queuedWithoutJobIsAnError()
    {
        // Reading it as "nothing left" would hide a deletion that runs on.
        QVERIFY_THROWS_EXCEPTION(UserError, readBulkResult(QJsonObject{{"outcome", "Queued"}}));
    }

    void selectionChanged()
    {
        // An empty answer still yields a message to show; a count or message from the service
        // replaces the default.
        const BulkResult plain = readSelectionChanged({});
        QCOMPARE(plain.message, "The selection changed. Review it and confirm again.");
        const BulkResult told =
            readSelectionChanged({{"count", 7}, {"message", "Two were added."}});
        QCOMPARE(told.message, "Two were added.");
        QCOMPARE(told.count, 7);
    }

    void pagesDropUnreadableItems()
    {
        const QJsonObject page = QJsonDocument::fromJson(R"({"items":[
            {"id":"a","startedUtc":"2026-03-04T08:15:00Z","durationSeconds":300,"sizeBytes":1024,"kind":"OnDemand"},
            {"startedUtc":"2026-03-04T08:20:00Z"},
            {"id":7,"startedUtc":"not a time","durationSeconds":-5,"kind":"Regular"}
        ],"totalCount":120})")
                                     .object();
        const RecordingsPage read = readRecordingsPage(page);
        QCOMPARE(read.items.size(), 2);
        QCOMPARE(read.totalCount, 120);
        QVERIFY(read.items[0].onDemand);
        QCOMPARE(read.items[0].startedUtc,
                 QDateTime(QDate(2026, 3, 4), QTime(8, 15), QTimeZone::utc()));
        QCOMPARE(read.items[1].id, "7");
        QVERIFY(!read.items[1].startedUtc.isValid());
        QCOMPARE(read.items[1].durationSeconds, 0.0);
    }

    void selectionBody()
    {
        DeletionSelection s;
        s.vmId = QStringLiteral("vm-1");
        s.scope = QStringLiteral("2 selected");
        s.ids = {QStringLiteral("a"), QStringLiteral("b")};
        QJsonObject body = s.toJson();
        QCOMPARE(body.value("ids").toArray().size(), 2);
        // A selection by ids sends no time range.
        QVERIFY(!body.contains("fromUtc"));
        s.ids.clear();
        // With the ids cleared, the range is sent instead. Local midnight at UTC+1 is 23:00 UTC on
        // the day before, and the next midnight, after the switch to UTC+2, is 22:00 UTC.
        s.fromUtc = QDateTime(QDate(2026, 3, 29), QTime(0, 0), QTimeZone("Europe/Berlin"));
        s.toUtc = QDateTime(QDate(2026, 3, 30), QTime(0, 0), QTimeZone("Europe/Berlin"));
        body = s.toJson();
        QVERIFY(!body.contains("ids"));
        QCOMPARE(body.value("fromUtc").toString(), "2026-03-28T23:00:00.000Z");
        // The day the clocks go forward has 23 hours.
        QCOMPARE(body.value("toUtc").toString(), "2026-03-29T22:00:00.000Z");
    }

    // Picture paths: a reference from the service is one segment, never a way out of it.
    void picturePath_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "abc123"
                               << "api/activity/screenshots/abc123";
        // Slashes, question marks and hash signs are percent-encoded, so the reference stays one
        // path segment; its dots are left as they are.
        QTest::newRow("slashes") << "../../api/vms"
                                 << "api/activity/screenshots/..%2F..%2Fapi%2Fvms";
        QTest::newRow("query") << "a?b#c"
                               << "api/activity/screenshots/a%3Fb%23c";
    }
    void picturePath()
    {
        QFETCH(QString, ref);
        QFETCH(QString, path);
        QCOMPARE(screenshotPicturePath(ref), path);
    }

    void employeeSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // The search is trimmed and ignores case. A blank search matches every entry; otherwise it
        // matches the employee, department or machine, and never the e-mail.
        QTest::newRow("empty") << "  " << true;
        QTest::newRow("name, any case") << " aLEx " << true;
        QTest::newRow("department") << "finance" << true;
        QTest::newRow("machine") << "ws-0042" << true;
        QTest::newRow("e-mail is not searched") << "example.com" << false;
    }
    void employeeSearch()
    {
        QFETCH(QString, search);
        QFETCH(bool, matches);
        FleetEntry entry;
        entry.employee = QStringLiteral("Alex Morgan");
        entry.dept = QStringLiteral("Finance");
        entry.vm = QStringLiteral("WS-0042");
        entry.email = QStringLiteral("alex@example.com");
        QCOMPARE(MediaEmployeePicker::matches(entry, search), matches);
    }
};

QTEST_GUILESS_MAIN(TestMediaBrowserRules)
#include "tst_media_browser_rules.moc"
