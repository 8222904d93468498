/*
 * Builds and keeps one end-of-day report per workstation and UTC day. generate adds up the day's
 * activity samples into category totals and into seconds per application, per host and per task
 * label. It counts the breaks that started that day and ranks the biggest entries with largest. It
 * then writes template sentences from those figures, stores the whole object as compact JSON in
 * activity_reports and returns it. stored reads that JSON back for a machine and day without
 * recomputing anything.
 */
#include "areas/activity/daily_reports.h"

#include "areas/activity/activity.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace sim {

namespace {

// The top applications and top hosts each keep at most this many entries; task highlights use
// taskCount instead.
constexpr int topCount = 10;
constexpr int taskCount = 8;

// Names with the most seconds first (then by name), at most `limit`.
QList<QPair<QString, qint64>> largest(const QHash<QString, qint64> &seconds, int limit)
{
    QList<QPair<QString, qint64>> list;
    for (auto it = seconds.begin(); it != seconds.end(); ++it)
        list.append({it.key(), it.value()});
    // Ties on seconds fall back to ascending name, so the order is stable. For example, {c: 30, b:
    // 60, a: 30} ranks as b, a, c.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Truncation happens after sorting, so only the lowest-ranked entries are dropped.
    if (list.size() > limit)
        list.resize(limit);
    return list;
}

int percent(qint64 part, qint64 total)
{
    // Rounds to the nearest whole percent, so 1800 of 7200 gives 25. A zero or negative total
    // gives 0 instead of dividing by zero.
    return total > 0 ? int(qRound64(100.0 * double(part) / double(total))) : 0;
}

// "A, B and C"
QString joined(const QStringList &parts)
{
    // An empty list gives an empty string, because value(0) on an empty list is a default QString.
    // One part comes back as it is, and ["A", "B", "C"] becomes "A, B and C".
    if (parts.size() < 2)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           parts.last();
}

} // namespace

QString DailyReports::duration(qint64 seconds)
{
    // Negative input is clamped to zero, so it prints "0m".
    seconds = qMax<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    // Leftover seconds below a minute are dropped. For example, 3900 gives 1 hour and 5 minutes
    // ("1h 5m"), 3600 gives "1h", and 59 gives "0m".
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours > 0 && minutes > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1m").arg(minutes);
}

std::optional<QJsonObject> DailyReports::stored(const QString &vmId, const QDate &day)
{
    const auto row = m_db.one(QStringLiteral("SELECT body FROM activity_reports WHERE "
                                             "virtual_machine_id = ? AND day = ?"),
                              {vmId, day.toString(Qt::ISODate)});
    // No row for this machine and day means no report has been generated yet.
    if (!row)
        return std::nullopt;
    // A body that does not parse as a JSON object yields an empty QJsonObject rather than
    // std::nullopt.
    return QJsonDocument::fromJson(columnText(*row, "body").toUtf8()).object();
}

QJsonObject DailyReports::generate(const FleetMachine &machine, const QDate &day,
                                   const QDateTime &now)
{
    // The day is a UTC calendar day: [00:00, 24:00) UTC.
    const QDateTime from(day, QTime(0, 0), QTimeZone::utc());
    // The end is exclusive, and the same bounds are used for both the samples and the breaks
    // below.
    const QDateTime to = from.addDays(1);

    ActivityTotals totals;
    QHash<QString, qint64> apps;
    QHash<QString, qint64> sites;
    QHash<QString, qint64> tasks;
    for (const ActivitySample &s : ActivityStore(m_db).samples(machine.id, from, to)) {
        // Negative sample durations add nothing instead of reducing the totals.
        const qint64 seconds = qMax(0, s.durationSeconds);
        // Any category other than the three named ones goes to unknown. Unknown seconds count in
        // the total but get no percentage, so the three percentages can add up to less than 100.
        if (s.category == activity::productive)
            totals.productive += seconds;
        else if (s.category == activity::neutral)
            totals.neutral += seconds;
        else if (s.category == activity::unproductive)
            totals.unproductive += seconds;
        else
            totals.unknown += seconds;
        if (!s.applicationName.isEmpty())
            apps[s.applicationName] += seconds;
        // Strict parsing: a sample only counts toward a site when its URL is valid and has a host.
        // Seconds are grouped by host, so different paths on one host merge.
        const QUrl url(s.url, QUrl::StrictMode);
        if (!s.url.isEmpty() && url.isValid() && !url.host().isEmpty())
            sites[url.host()] += seconds;
        // Labels are trimmed before grouping, so " Design " and "Design" count as one task, and
        // blank labels are skipped.
        if (!s.taskLabel.trimmed().isEmpty())
            tasks[s.taskLabel.trimmed()] += seconds;
    }

    // Breaks started that day; a running one counts up to now.
    int breakCount = 0;
    qint64 breakSeconds = 0;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT started_utc, ended_utc FROM vm_breaks WHERE "
                                 "virtual_machine_id = ? AND started_utc >= ? AND started_utc < ?"),
                  {machine.id, isoUtc(from), isoUtc(to)})) {
        const QDateTime started = columnTime(row, "started_utc");
        QDateTime ended = columnTime(row, "ended_utc");
        // A break with no end time is still running, so it is measured up to the caller's now.
        if (!ended.isValid())
            ended = now;
        ++breakCount;
        // An end time earlier than the start adds zero seconds, though the break is still counted.
        breakSeconds += qMax<qint64>(0, started.secsTo(ended));
    }

    const QList<QPair<QString, qint64>> topApps = largest(apps, topCount);
    const QList<QPair<QString, qint64>> topSites = largest(sites, topCount);
    const QList<QPair<QString, qint64>> topTasks = largest(tasks, taskCount);

    QJsonArray appsJson;
    for (const auto &[name, seconds] : topApps)
        appsJson.append(
            QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("seconds"), seconds}});
    QJsonArray sitesJson;
    for (const auto &[host, seconds] : topSites)
        sitesJson.append(
            QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("seconds"), seconds}});
    QJsonArray tasksJson;
    QStringList taskNames;
    for (const auto &task : topTasks) {
        tasksJson.append(task.first);
        taskNames << task.first;
    }

    // The narrative: plain sentences over the figures above.
    const QString who = machine.employeeName.isEmpty() ? machine.name : machine.employeeName;
    const QString date =
        QLocale(QLocale::English).toString(day, QStringLiteral("dddd d MMMM yyyy"));
    QStringList sentences;
    const qint64 total = totals.total();
    // Zero total seconds leaves out the app, site and task sentences. A break sentence can still
    // follow.
    if (total == 0) {
        sentences << QStringLiteral("No activity was recorded for %1 on %2.").arg(who, date);
    } else {
        // The three-argument arg fills %1 to %3. Each later int arg then replaces the
        // lowest-numbered marker left, which is %4, then %5, then %6.
        sentences << QStringLiteral("%1 was active for %2 on %3: %4% productive, %5% neutral and "
                                    "%6% unproductive.")
                         .arg(who, duration(total), date)
                         .arg(percent(totals.productive, total))
                         .arg(percent(totals.neutral, total))
                         .arg(percent(totals.unproductive, total));
        QStringList appParts;
        // The sentence names only the three largest applications, even though the report lists up
        // to ten.
        for (const auto &[name, seconds] : topApps.mid(0, 3))
            appParts << QStringLiteral("%1 (%2)").arg(name, duration(seconds));
        sentences << QStringLiteral("Most of the time went to %1.").arg(joined(appParts));
        if (!topSites.isEmpty())
            sentences << QStringLiteral("The most visited site was %1 (%2).")
                             .arg(topSites.first().first, duration(topSites.first().second));
        if (!taskNames.isEmpty())
            sentences << QStringLiteral("Tasks worked on: %1.").arg(joined(taskNames));
    }
    // Here arg(breakCount) fills %1, and the two-string arg fills %2 (the singular or plural verb
    // phrase) and %3 (the duration).
    if (breakCount > 0)
        sentences << QStringLiteral("%1 %2 taken, %3 in all.")
                         .arg(breakCount)
                         .arg(breakCount == 1 ? QStringLiteral("break was")
                                              : QStringLiteral("breaks were"),
                              duration(breakSeconds));

    const QJsonObject report{
        {QStringLiteral("vmId"), machine.id},
        {QStringLiteral("date"), day.toString(Qt::ISODate)},
        {QStringLiteral("model"), QStringLiteral("template")},
        {QStringLiteral("narrative"), sentences.join(QLatin1Char(' '))},
        {QStringLiteral("totalSeconds"), total},
        {QStringLiteral("productiveSeconds"), totals.productive},
        {QStringLiteral("neutralSeconds"), totals.neutral},
        {QStringLiteral("unproductiveSeconds"), totals.unproductive},
        {QStringLiteral("breakCount"), breakCount},
        {QStringLiteral("breakSeconds"), breakSeconds},
        {QStringLiteral("topApps"), appsJson},
        {QStringLiteral("topSites"), sitesJson},
        {QStringLiteral("taskHighlights"), tasksJson},
        {QStringLiteral("generatedUtc"), isoUtc(now)},
    };
    // INSERT OR REPLACE overwrites any row that conflicts on the table's keys. The stored body is
    // the same object that is returned.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO activity_reports (virtual_machine_id, day, "
                             "body, generated_utc) VALUES (?, ?, ?, ?)"),
              {machine.id, day.toString(Qt::ISODate),
               QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)),
               isoUtc(now)});
    return report;
}

} // namespace sim
