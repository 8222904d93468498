#pragma once

#include "live/fleet_entry.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

// The figures, texts and insights of the overview dashboard, from the fleet list.
namespace dashboard {

// The seconds rounded to whole minutes as "3h 5m".
QString hoursMinutesText(double seconds);

// Connected ÷ total × 100, rounded to one decimal; 0 for an empty fleet.
double uptimeOf(qsizetype connected, qsizetype total);
// Productive ÷ total tracked seconds × 100, rounded to a whole number; 0 when nothing was
// tracked.
int focusOf(double productiveSeconds, double totalSeconds);

// Statuses that need an administrator: error, agentStopped, updateRequired.
bool needsAttention(const QString &status);
bool isConnecting(const QString &status);

struct Figures
{
    qsizetype total = 0;
    qsizetype connected = 0;
    double uptime = 0;
    QList<qsizetype> attentionRows; // in fleet order
    qsizetype connecting = 0;
    qsizetype people = 0; // distinct non-empty employee names
};
Figures figuresOf(const QList<FleetEntry> &fleet);

// True when the entry matches the search text (lower-cased and trimmed; empty matches all).
bool matchesSearch(const FleetEntry &entry, const QString &search);

// The first word of the display name, or "there".
QString greetingName(const QString &displayName);

// The locale's long date format with the year and what belongs to it taken out ("dddd, MMMM
// d, yyyy" gives "dddd, MMMM d"; "yyyy年M月d日dddd" gives "M月d日dddd"; "dddd, d MMMM yyyy
// 'г'." gives "dddd, d MMMM").
QString withoutYear(const QString &dateFormat);
// The greeting's date line: today in the locale's long form without the year, then
// " · Here's how your estate is doing.".
QString dateLine(const QDate &today, const QLocale &locale);

// The card footnotes and the "Needs attention" panel's text when nothing is listed.
QString peopleFootnote(qsizetype people);
QString attentionFootnote(qsizetype attention, qsizetype connecting);
QString attentionEmptyText(qsizetype connecting);
// " — 3 results for "abc"" after the grid's heading while searching.
QString resultsText(qsizetype matches, const QString &search);

// One rule-based remark about the fleet: a mark (icon name), a tone and the text.
struct Insight
{
    QString mark;
    QString tone; // success, warning or danger
    QString text;

    QVariantMap toVariantMap() const;
    bool operator==(const Insight &) const = default;
};
inline constexpr qsizetype maxInsights = 6;
QList<Insight> fleetInsights(const QList<FleetEntry> &fleet);

// The chip beside "System Intelligence": its text and design tone.
struct Chip
{
    QString text;
    QString tone;
};
Chip intelligenceChip(const QList<FleetEntry> &fleet);

} // namespace dashboard
