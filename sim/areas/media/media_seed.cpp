#include "areas/media/media_area.h"

#include "areas/fleet/fleet_area.h"
#include "areas/media/media_items.h"
#include "core/db/database.h"
#include "core/sim_clock.h"

#include <QTimeZone>

namespace sim {

namespace media {

namespace {

struct Activity
{
    const char *category;
    const char *taskLabel; // null: none
    const char *application;
    const char *windowTitle;
    const char *url;
};

// What a department's people have on screen, and what everyone has now and then.
const QHash<QString, QList<Activity>> &departmentActivities()
{
    static const QHash<QString, QList<Activity>> table = {
        {QStringLiteral("Engineering"),
         {{"Productive", "VT-412 Retry failed uploads", "Visual Studio Code",
           "upload_queue.cpp — agent — Visual Studio Code", nullptr},
          {"Productive", nullptr, "Google Chrome",
           "Pull request #318 · northwind/agent — Google Chrome",
           "https://github.com/northwind/agent/pull/318"},
          {"Productive", "VT-412 Retry failed uploads", "Windows Terminal", "ctest — build/debug",
           nullptr},
          {"Productive", nullptr, "Google Chrome", "VT-412 Retry failed uploads - Jira",
           "https://northwind.atlassian.net/browse/VT-412"},
          {"Neutral", nullptr, "Google Chrome", "std::chrono - cppreference.com",
           "https://en.cppreference.com/w/cpp/chrono"}}},
        {QStringLiteral("Design"),
         {{"Productive", "Checkout redesign", "Figma", "Checkout redesign – Figma",
           "https://www.figma.com/file/k2Pq/Checkout-redesign"},
          {"Productive", nullptr, "Adobe Photoshop", "hero-banner@2x.psd @ 66.7% (RGB/8)", nullptr},
          {"Neutral", nullptr, "Google Chrome", "Dribbble - Discover the World’s Top Designers",
           "https://dribbble.com/shots/popular"},
          {"Productive", "Checkout redesign", "Google Chrome", "Design review notes - Confluence",
           "https://northwind.atlassian.net/wiki/spaces/DES/pages/2211"}}},
        {QStringLiteral("QA"),
         {{"Productive", "Regression run 4.18", "TestRail", "Run 4.18 regression - TestRail",
           "https://northwind.testrail.io/index.php?/runs/view/418"},
          {"Productive", "Regression run 4.18", "Google Chrome",
           "QA-2291 Upload stalls at 99% - Jira", "https://northwind.atlassian.net/browse/QA-2291"},
          {"Productive", nullptr, "Postman", "POST /api/uploads — Postman", nullptr},
          {"Neutral", nullptr, "Notepad", "steps-to-reproduce.txt - Notepad", nullptr}}},
        {QStringLiteral("Finance"),
         {{"Productive", "Q4 forecast", "Microsoft Excel", "Q4 forecast v7.xlsx - Excel", nullptr},
          {"Productive", nullptr, "Google Chrome", "Invoices · Northwind — Xero",
           "https://go.xero.com/AccountsReceivable/Search.aspx"},
          {"Productive", "Month-end close", "Microsoft Excel", "Accruals December.xlsx - Excel",
           nullptr},
          {"Neutral", nullptr, "Adobe Acrobat Reader", "Vendor statement 11-2026.pdf", nullptr}}},
        {QStringLiteral("Operations"),
         {{"Productive", "Weekly shipments", "Microsoft Excel", "Shipments week 50.xlsx - Excel",
           nullptr},
          {"Productive", nullptr, "Google Chrome", "Orders - Contoso Ops Portal",
           "https://ops.contoso.example/orders?status=open"},
          {"Neutral", nullptr, "Google Chrome", "Track your parcel | DHL",
           "https://www.dhl.com/en/express/tracking.html"}}},
    };
    return table;
}

const QList<Activity> &commonActivities()
{
    static const QList<Activity> list = {
        {"Neutral", nullptr, "Microsoft Outlook", "Inbox - Outlook", nullptr},
        {"Neutral", nullptr, "Microsoft Teams", "Daily stand-up | Microsoft Teams", nullptr},
        {"Neutral", nullptr, "Slack", "#general - Northwind - Slack", nullptr},
        {"Unproductive", nullptr, "Google Chrome", "YouTube - Google Chrome",
         "https://www.youtube.com/watch?v=jNQXAC9IVRw"},
        {"Unproductive", nullptr, "Google Chrome", "r/programming - Reddit",
         "https://www.reddit.com/r/programming/"},
        {"Unproductive", nullptr, "Google Chrome", "BBC Sport - Football",
         "https://www.bbc.com/sport/football"},
        {"Unknown", nullptr, "File Explorer", "Downloads", nullptr},
        {"Unknown", nullptr, nullptr, nullptr, nullptr}, // the screen was locked
    };
    return list;
}

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

void applyActivity(MediaItem &item, int index, const QString &department)
{
    const QList<Activity> own = departmentActivities().value(department);
    // Two of three screenshots show the department's own work.
    const quint32 mix = quint32(index) * 2654435761u;
    const Activity &a =
        (!own.isEmpty() && mix % 3 != 0)
            ? own.at(int((mix >> 8) % quint32(own.size())))
            : commonActivities().at(int((mix >> 8) % quint32(commonActivities().size())));
    item.category = text(a.category);
    item.taskLabel = text(a.taskLabel);
    item.applicationName = text(a.application);
    item.windowTitle = text(a.windowTitle);
    item.url = text(a.url);
}

} // namespace media

namespace {

// xorshift, so that the history is the same on every run.
struct Dice
{
    quint64 state;
    int roll(int below)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % quint64(below));
    }
};

MediaItem recordingOf(const WorkstationSeed &w, const QString &vmId, quint64 n, const QDateTime &at)
{
    MediaItem m;
    m.kind = QStringLiteral("Recording");
    m.key = seedId(QStringLiteral("recording:%1").arg(n)).remove(QLatin1Char('-'));
    m.itemId = m.key;
    m.virtualMachineId = vmId;
    m.employeeName = w.employeeName;
    m.vmName = w.name;
    m.capturedUtc = at;
    m.fileExtension = QStringLiteral("mp4");
    m.durationSeconds = 300;
    m.clipKind = n % 9 == 4 ? QStringLiteral("OnDemand") : QStringLiteral("Regular");
    m.sizeBytes = 1900 * 1024 + qint64((n * 7919) % 2700) * 1024;
    m.contentSeed = n + 1;
    m.uploadedUtc = at.addSecs(300 + qint64(n % 4) * 7);
    return m;
}

MediaItem screenshotOf(const WorkstationSeed &w, const QString &vmId, quint64 n,
                       const QDateTime &at)
{
    MediaItem m;
    m.kind = QStringLiteral("Screenshot");
    const QString id = seedId(QStringLiteral("screenshot:%1").arg(n));
    m.key = QStringLiteral("screenshots/%1/%2/%3.png")
                .arg(w.code, at.toString(QStringLiteral("yyyy/MM/dd")), id);
    m.itemId = QString(id).remove(QLatin1Char('-'));
    m.screenshotRef = seedId(QStringLiteral("screenshot-image:%1").arg(n)).remove(QLatin1Char('-'));
    m.virtualMachineId = vmId;
    m.employeeName = w.employeeName;
    m.vmName = w.name;
    m.capturedUtc = at;
    m.fileExtension = QStringLiteral("png");
    m.sizeBytes = 20 * 1024 + qint64((n * 104729) % 130) * 1024;
    m.contentSeed = n + 1;
    m.uploadedUtc = at.addSecs(2);
    media::applyActivity(m, int(n), w.department);
    return m;
}

// The demo's media. The last 30 hours: per workstation 12 recordings and 16 screenshots that
// wait for the archive, on both sides of midnight, the oldest past the 24-hour mark. Before
// that, ten days of history the archive already holds: about six 5-minute clips and 36
// screenshots a working day (08:00–17:30 UTC, fewer at weekends), two late sessions that run
// past midnight, and for VM-0041 one busy day of 250 screenshots (a day deletion is a job).
void seedDemoMedia(Database &db, const QDateTime &now)
{
    MediaItemStore media(db);
    quint64 n = 0;
    const QDateTime recentFrom = now.addSecs(-30 * 3600);
    const QDateTime savedAt = now.addSecs(-31 * 3600);
    for (const WorkstationSeed &w : demoWorkstations()) {
        const QString vmId = seedId(QStringLiteral("vm:") + w.code);
        for (int i = 0; i < 12; ++i, ++n) {
            MediaItem m = recordingOf(
                w, vmId, n, now.addSecs(-qint64(30 * 3600) + i * 9000 + qint64(n % 7) * 300));
            if (i == 7 && w.code == QLatin1String("VM-0043"))
                m.fileExtension = QString(); // an agent that sent no extension
            media.insert(m);
        }
        for (int i = 0; i < 16; ++i, ++n) {
            media.insert(screenshotOf(
                w, vmId, n, now.addSecs(-qint64(28 * 3600) + i * 6300 + qint64(n % 5) * 60)));
        }
    }

    auto saved = [&](MediaItem m) {
        m.savedUtc = qMin(savedAt, m.uploadedUtc.addSecs(600));
        m.savedDevice = QStringLiteral("NW-ADMIN-07");
        media.insert(m);
    };
    for (const WorkstationSeed &w : demoWorkstations()) {
        const QString vmId = seedId(QStringLiteral("vm:") + w.code);
        Dice dice{quint64(qHash(w.code)) | 1};
        for (int back = 1; back <= 11; ++back) {
            const QDate day = now.date().addDays(-back);
            const bool weekend = day.dayOfWeek() >= 6;
            const QDateTime start(day, QTime(8, 0), QTimeZone::utc());
            // Recordings: clips through the working day.
            for (int c = 0; c < (weekend ? 1 : 6); ++c, ++n) {
                const QDateTime at = start.addSecs(c * 5700 + dice.roll(1800));
                if (at < recentFrom)
                    saved(recordingOf(w, vmId, n, at));
            }
            // Screenshots: one busy day on VM-0041, else a normal one.
            const bool busy = back == 2 && w.code == QLatin1String("VM-0041");
            const int shots = busy ? 250 : weekend ? 6 : 36;
            const int spacing = 34200 / shots; // 08:00 to 17:30
            for (int s = 0; s < shots; ++s, ++n) {
                const QDateTime at = start.addSecs(s * spacing + dice.roll(qMax(1, spacing / 2)));
                if (at < recentFrom)
                    saved(screenshotOf(w, vmId, n, at));
            }
            // Late sessions that cross midnight UTC.
            if (back == 3 || back == 7) {
                const QDateTime late(day, QTime(22, 40), QTimeZone::utc());
                for (int s = 0; s < 12; ++s, ++n) {
                    const QDateTime at = late.addSecs(s * 660 + dice.roll(300));
                    if (at < recentFrom)
                        saved(screenshotOf(w, vmId, n, at));
                }
            }
        }
    }

    // VM-0042 also kept the screenshots of the days around the last daylight-saving changes
    // of Central Europe and the US East, every four hours from a day before to a day after,
    // so that day groups across a change can be tried in the demo.
    const WorkstationSeed morgan = demoWorkstations().at(1);
    const QString morganVm = seedId(QStringLiteral("vm:") + morgan.code);
    for (const QByteArray &zoneName :
         {QByteArray("Europe/Berlin"), QByteArray("America/New_York")}) {
        const QTimeZone zone(zoneName);
        if (!zone.isValid() || !zone.hasTransitions())
            continue;
        const QTimeZone::OffsetData change = zone.previousTransition(now);
        if (!change.atUtc.isValid())
            continue;
        for (int h = -28; h <= 28; h += 4, ++n) {
            const QDateTime at =
                change.atUtc.toUTC().addSecs(qint64(h) * 3600 + qint64(n % 11) * 60);
            if (at < recentFrom)
                saved(screenshotOf(morgan, morganVm, n, at));
        }
    }

    db.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('media.lastSavedUtc', ?), "
                           "('media.lastSavedDevice', 'NW-ADMIN-07')"),
            {isoUtc(savedAt)});

    // Retention: the service's default (set by the administrators tied to no organisation)
    // keeps recordings 30 days and screenshots a year, so the first sweeps remove nothing of
    // the history above (eleven days, and the screenshots around the last daylight-saving
    // changes); Northwind follows it. Contoso has its own: recordings 30 days, screenshots
    // kept. Shortening recordings to 7 days in the demo asks to confirm the saved clips older
    // than that, and the next sweep removes exactly those.
    const QString updated = isoUtc(now.addDays(-12));
    const QList<std::tuple<QString, QString, bool, int>> policies = {
        {QString(), QStringLiteral("Recording"), true, 720},
        {QString(), QStringLiteral("Screenshot"), true, 8760},
        {seedId(QStringLiteral("organization:contoso")), QStringLiteral("Recording"), true, 720},
        {seedId(QStringLiteral("organization:contoso")), QStringLiteral("Screenshot"), false, 720},
    };
    for (const auto &[organization, kind, enabled, hours] : policies)
        db.exec(QStringLiteral("INSERT INTO media_retention (organization_id, kind, enabled, "
                               "hours, updated_utc) VALUES (?, ?, ?, ?, ?)"),
                {organization.isNull() ? QStringLiteral("") : organization, kind, enabled ? 1 : 0,
                 hours, updated});
}

} // namespace

void MediaArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoMedia(seed.db, seed.now);
}

} // namespace sim
