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

// "Welcome back, Dana".
QString greeting(const QString &displayName);
// The profile panel's name, "—" when there is none, and "Last sign-in …" after the local time.
QString profileName(const QString &displayName);
QString lastSignInText(const QString &localTime);

// "Connected VMs": "7 of 10 online", and the uptime as the card's trend ("70.0%", up from 60 %
// on, down below; no trend for an empty fleet).
QString connectedFootnote(qsizetype connected, qsizetype total);
struct Trend
{
    QString text;
    QString direction; // "up" or "down"
    bool operator==(const Trend &) const = default;
};
inline constexpr double healthyUptime = 60;
Trend uptimeTrend(double uptime, qsizetype total);
// The tone of the "Needs Attention" card and chip: danger while anything is listed.
QString attentionTone(qsizetype attention);
// "of 145h 0m tracked" under the focus ring.
QString trackedOfText(const QString &trackedText);

// The card footnotes and the "Needs attention" panel's text when nothing is listed.
QString peopleFootnote(qsizetype people);
QString attentionFootnote(qsizetype attention, qsizetype connecting);
QString attentionEmptyText(qsizetype connecting);
// " — 3 results for "abc"" after the grid's heading while searching.
QString resultsText(qsizetype matches, const QString &search);

// The empty grid's line while searching: as plain text, and as styled text with the search
// text escaped and only the quoted search in bold.
QString noResultsText(const QString &search);
QString noResultsMarkup(const QString &search);

// What a machine card shows for its status, besides the entry's own fields.
struct CardFace
{
    bool connected = false;
    bool connecting = false; // connecting or reconnecting: spinner and pulse
    bool dimmed = false;     // neither: drawn dimmed, with the reason for no load
    bool captureFailed = false;
    QString captureIcon;    // beside the capture label
    QString connectingText; // "Establishing secure connection…", "Reconnecting…"
    QString reasonIcon;
    QString reasonText;   // "Agent stopped", …, "Last seen: …"
    QString networkText;  // "— Connection": the fleet list carries no network kind
    QString actionText;   // "View", or the status label on a disabled button
    QString actionTone;   // primary, quiet
    QString actionIcon;   // "visibility" when it can be viewed
    QString employeeText; // the employee, "Unassigned" when there is none
    QString accessibleName;

    QVariantMap toVariantMap() const;
};
CardFace cardFace(const FleetEntry &entry);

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
