#pragma once

#include "areas/fleet/fleet.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>

#include <optional>

namespace sim {

class Database;

namespace activity {
inline const QString productive = QStringLiteral("Productive");
inline const QString neutral = QStringLiteral("Neutral");
inline const QString unproductive = QStringLiteral("Unproductive");
inline const QString unknown = QStringLiteral("Unknown");
// The categories a rule may give (Unknown is what no rule gives).
bool isRuleCategory(const QString &category);
// Application, WindowTitle or Url.
bool isRuleField(const QString &field);
// The form texts are stored in for case-insensitive matching.
QString matchKey(const QString &text);
} // namespace activity

// What an agent reported the user doing for a stretch of time: the application in front, its
// window title, the address (browsers), the task label and the screenshot taken meanwhile. Its
// category is not stored: it is worked out from the categorisation rules whenever it is read,
// so a changed rule re-colours past activity too.
struct ActivitySample
{
    QString id; // a new UUID when recorded without one
    QString vmId;
    QDateTime capturedUtc;
    int durationSeconds = 0;
    QString applicationName;
    QString windowTitle;   // null when not reported
    QString url;           // null when not reported
    QString taskLabel;     // null when none
    QString screenshotRef; // a screenshot media item's reference, or null
    QString category;      // set when read

    QJsonObject toJson() const;
};

struct ActivityPage
{
    QList<ActivitySample> items;
    qint64 totalCount = 0;
};

// A categorisation rule: the pattern occurs (any letter case) in the sample's field.
struct CategoryRule
{
    QString id;
    QString organizationId; // empty: applies to every workstation
    QString field;
    QString pattern;
    QString category;
    int priority = 0;
    QDateTime createdUtc;

    QJsonObject toJson() const;
};

// Time of one workstation (or a scope) in a period, split by category, with its parts.
struct ActivityTotals
{
    qint64 productive = 0;
    qint64 neutral = 0;
    qint64 unproductive = 0;
    qint64 unknown = 0;
    qint64 total() const { return productive + neutral + unproductive + unknown; }
};

// The samples the agents report and the rules that classify them; the one place where a
// sample's category is decided (see categorySql).
class ActivityStore
{
public:
    explicit ActivityStore(Database &db)
        : m_db(db)
    {}

    // Stores a sample; answers its id.
    QString record(ActivitySample sample);

    // Samples of the scope (and of one workstation when vmId is set) captured in [from, to):
    // totals by category and the `topApplications` applications with the most time.
    ActivityTotals totals(const FleetScope &scope, const QString &vmId, const QDateTime &from,
                          const QDateTime &to);
    QList<QPair<QString, qint64>> topApplications(const FleetScope &scope, const QString &vmId,
                                                  const QDateTime &from, const QDateTime &to,
                                                  int limit);
    // One workstation's samples, newest first, optionally of one category and in [from, to).
    ActivityPage list(const QString &vmId, const QString &category, const QDateTime &from,
                      const QDateTime &to, int page, int pageSize);
    // Every sample of one workstation in [from, to), oldest first (reports).
    QList<ActivitySample> samples(const QString &vmId, const QDateTime &from, const QDateTime &to);

    // Rules seen by an organisation ('' = every rule), in the order they were added.
    QList<CategoryRule> rules(const QString &organizationId);
    std::optional<CategoryRule> rule(const QString &id);
    CategoryRule addRule(CategoryRule rule);
    void removeRule(const QString &id);

private:
    Database &m_db;
    std::optional<QSqlQuery> m_insert;
};

// The SQL expression of the category of the sample aliased `s` on the workstation aliased `v`
// (its organisation's rules and those of no organisation apply): among the rules whose pattern
// occurs in the sample's field, the lowest priority number wins, then the longer pattern, then
// the older rule; 'Unknown' when none matches.
QString categorySql();

// About two weeks of working-hours activity for every workstation of the demo seed, the
// screenshots of the media seed among it, and a starting set of rules. Deterministic.
void seedDemoActivity(Database &db, const QDateTime &now);

// The activity of an agent at work for `seconds` up to `end`, as the demo's agents report it.
ActivitySample simulatedSample(const FleetMachine &machine, int index, const QDateTime &end,
                               int seconds);

} // namespace sim
