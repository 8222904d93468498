/*
 * Reads the service's report JSON into a reports::Report and turns its figures into the texts and
 * bar sizes a report view shows. Every figure in seconds passes through seconds(), so a missing,
 * negative or non-finite value becomes 0 before anything else sees it. Both top lists are read by
 * topItems, with a different key for the name. splitOf and the text functions keep no state: each
 * result depends only on its arguments, the default locale and the local zone.
 */
#include "activity/report_rules.h"

#include "activity/activity_format.h"
#include "core/service_times.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// The model name that marks a report made from the fixed template; pillText and pillTooltip
// compare it exactly, case included.
const QString templateModel = QStringLiteral("template");
const QString templatePill = QStringLiteral("Template");
const QString templateTooltip = QStringLiteral("Deterministic summary (no Claude key configured)");
const QString writtenBy = QStringLiteral("Written by %1");
const QString productivity = QStringLiteral("PRODUCTIVITY · %1 tracked");
const QString oneBreak = QStringLiteral("%1 break · %2");
const QString manyBreaks = QStringLiteral("%1 breaks · %2");
const QString generated = QStringLiteral("Generated %1");
const QString generateReport = QStringLiteral("Generate report");
const QString regenerate = QStringLiteral("Regenerate");
const QString generating = QStringLiteral("Generating…");

// A service figure in seconds; a negative or unreadable one counts as none.
double seconds(const QJsonValue &value)
{
    const double figure = value.toDouble();
    return std::isfinite(figure) && figure > 0 ? figure : 0.0;
}

int percentOf(double part, double total)
{
    // Called only with a positive total, since splitOf returns early otherwise: 1234 of 3600
    // seconds gives 34.28, rounded to 34.
    return int(std::lround(100.0 * part / total));
}

QList<TopItem> topItems(const QJsonValue &value, QLatin1StringView nameKey)
{
    QList<TopItem> items;
    // A value that is not an array gives no items, and an entry that is not an object still adds a
    // line with an empty name and 0 seconds; the order sent is kept and nothing is cut to topShown
    // here.
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject object = item.toObject();
        items.append(
            {object.value(nameKey).toString(), seconds(object.value(QLatin1String("seconds")))});
    }
    return items;
}

} // namespace

QDate utcDay(const QDateTime &now)
{
    return now.toUTC().date();
}

Split splitOf(double productiveSeconds, double neutralSeconds, double unproductiveSeconds,
              double totalSeconds)
{
    Split split;
    // Only the total is checked: the parts are never compared with it, so a part larger than the
    // total prints a share above 100 while its width is clamped to what is left of the bar.
    if (!std::isfinite(totalSeconds) || totalSeconds <= 0)
        return split;
    const auto part = [](double value) { return std::isfinite(value) && value > 0 ? value : 0.0; };
    split.productivePercent = percentOf(part(productiveSeconds), totalSeconds);
    split.neutralPercent = percentOf(part(neutralSeconds), totalSeconds);
    split.unproductivePercent = percentOf(part(unproductiveSeconds), totalSeconds);
    // Drawn in order, each within what the parts before it left of the bar.
    double left = 1.0;
    const auto width = [&left](int percent) {
        // For shares 34, 33 and 34 the widths come out as 0.34, 0.33 and then 0.33, because only
        // 0.33 is left; the last part is drawn one point short.
        const double drawn = std::clamp(percent / 100.0, 0.0, left);
        left -= drawn;
        return drawn;
    };
    split.productiveWidth = width(split.productivePercent);
    split.neutralWidth = width(split.neutralPercent);
    split.unproductiveWidth = width(split.unproductivePercent);
    return split;
}

Report readReport(const QJsonObject &object)
{
    Report report;
    report.model = object.value(QLatin1String("model")).toString();
    report.narrative = object.value(QLatin1String("narrative")).toString();
    report.totalSeconds = seconds(object.value(QLatin1String("totalSeconds")));
    report.productiveSeconds = seconds(object.value(QLatin1String("productiveSeconds")));
    report.neutralSeconds = seconds(object.value(QLatin1String("neutralSeconds")));
    report.unproductiveSeconds = seconds(object.value(QLatin1String("unproductiveSeconds")));
    // A missing or non-numeric breakCount reads as 0, and a negative one is raised to 0.
    report.breakCount = std::max(0, object.value(QLatin1String("breakCount")).toInt());
    report.breakSeconds = seconds(object.value(QLatin1String("breakSeconds")));
    report.topApps = topItems(object.value(QLatin1String("topApps")), QLatin1String("name"));
    report.topSites = topItems(object.value(QLatin1String("topSites")), QLatin1String("host"));
    // Only non-empty strings are kept; numbers, objects and empty strings in the list are skipped.
    for (const QJsonValue &task : object.value(QLatin1String("taskHighlights")).toArray()) {
        if (task.isString() && !task.toString().isEmpty())
            report.taskHighlights.append(task.toString());
    }
    report.generatedUtc = service_times::parseUtc(object.value(QLatin1String("generatedUtc")));
    return report;
}

QString pillText(const QString &model)
{
    return model == templateModel ? templatePill : model;
}

QString pillTooltip(const QString &model)
{
    return model == templateModel ? templateTooltip : writtenBy.arg(model);
}

QString productivityText(double totalSeconds)
{
    return productivity.arg(activity::reportDuration(totalSeconds));
}

QString breaksText(int breakCount, double breakSeconds)
{
    // Break time is ignored when there are no breaks, so a count of 0 with seconds still gives
    // empty text.
    if (breakCount <= 0)
        return {};
    return (breakCount == 1 ? oneBreak : manyBreaks)
        .arg(breakCount)
        .arg(activity::reportDuration(breakSeconds));
}

QString generatedText(const QDateTime &generatedUtc)
{
    // A time that is missing or could not be parsed shows a dash in its place.
    if (!generatedUtc.isValid())
        return generated.arg(QStringLiteral("—"));
    return generated.arg(QLocale().toString(generatedUtc.toLocalTime(), QLocale::ShortFormat));
}

QString generateLabel(bool busy, bool hasReport)
{
    // Busy wins over hasReport, so during a regeneration the label reads "Generating…" even while
    // an older report is still shown.
    if (busy)
        return generating;
    return hasReport ? regenerate : generateReport;
}

} // namespace reports
