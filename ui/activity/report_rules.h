#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a workstation's end-of-day report shows, from the service's report.
namespace reports {

// The day a report view starts on, and the latest it allows: today's date in UTC, whatever
// the local zone (late in the evening west of Greenwich that is already tomorrow).
QDate utcDay(const QDateTime &now);

// The productivity bar: each part's share of the tracked time as printed, round(100 × part /
// total), and the width drawn for it (a fraction of the bar). Rounded shares can add up to
// 101 (34 + 33 + 34): the widths are clamped so that they never pass the bar's end, the
// printed numbers stay as they are. No tracked time gives 0 everywhere and an empty bar.
struct Split
{
    int productivePercent = 0;
    int neutralPercent = 0;
    int unproductivePercent = 0;
    double productiveWidth = 0;
    double neutralWidth = 0;
    double unproductiveWidth = 0;
};
Split splitOf(double productiveSeconds, double neutralSeconds, double unproductiveSeconds,
              double totalSeconds);

// One line of the top applications or websites: a name and its time.
struct TopItem
{
    QString name;
    double seconds = 0;
};

// The report as the service sends it.
struct Report
{
    QString model;
    QString narrative;
    double totalSeconds = 0;
    double productiveSeconds = 0;
    double neutralSeconds = 0;
    double unproductiveSeconds = 0;
    int breakCount = 0;
    double breakSeconds = 0;
    QList<TopItem> topApps;
    QList<TopItem> topSites;
    QStringList taskHighlights;
    QDateTime generatedUtc;
};
Report readReport(const QJsonObject &object);

// How many top applications and websites are listed.
inline constexpr qsizetype topShown = 5;

// The pill beside "End-of-day summary": "Template" for the fixed template, else the model's
// name; and its tooltip.
QString pillText(const QString &model);
QString pillTooltip(const QString &model);
// "PRODUCTIVITY · 1h 5m tracked".
QString productivityText(double totalSeconds);
// "1 break · 15m", "3 breaks · 1h"; empty without breaks.
QString breaksText(int breakCount, double breakSeconds);
// "Generated 3/4/26 6:30 PM" in the local zone and the locale's short format.
QString generatedText(const QDateTime &generatedUtc);
// "Generate report", "Regenerate" or "Generating…".
QString generateLabel(bool generating, bool hasReport);

} // namespace reports
