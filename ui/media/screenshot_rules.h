#pragma once

#include "core/activity_category.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// The rules of the screenshots browser: local days of capture, the day sections of a page, the
// bounds of a day, the offset the service groups days by, and the viewer's steps across pages.
// Every local rule takes the zone (the system's by default) so a test can pin it.
namespace screenshot_rules {

constexpr int pageSize = 100;

// The local calendar day of a capture time; invalid for an invalid time.
QDate localDay(const QDateTime &capturedUtc, const QTimeZone &zone = QTimeZone::systemTimeZone());

// One day section of a page: the local day and the positions (in the page) of its items.
struct DaySection
{
    QDate day;
    QList<int> indexes;
    bool operator==(const DaySection &) const = default;
};
// The page's items grouped by local day, the days in the order in which they first appear in
// the page (the service's order is kept inside each day). Items without a valid time go into
// one section of an invalid day, placed where the first of them appears.
QList<DaySection> groupByDay(const QList<QDateTime> &capturedUtc,
                             const QTimeZone &zone = QTimeZone::systemTimeZone());

// "{N} screenshot"/"{N} screenshots", N being the day's count from the days call or, when the
// day is missing there, the items shown; then " · {k} shown" when N exceeds the k shown.
QString dayHeaderText(std::optional<qint64> dayCount, int shown);

// The weekday and the month in full, the day and the year, in the locale's own long form
// ("Tuesday, March 4, 2025" in American English).
QString longDay(QDate day, const QLocale &locale = QLocale());

// A UTC time range, from included to `to` excluded.
struct UtcRange
{
    QDateTime fromUtc;
    QDateTime toUtc;
    bool isValid() const { return fromUtc.isValid() && toUtc.isValid(); }
};
// Local midnight at the start of `from` up to local midnight at the start of the day after
// `to`, in UTC: whole local days, so a day across a daylight-saving change is 23 or 25 hours
// long. Invalid unless both days are valid and from ≤ to.
UtcRange dayBounds(QDate from, QDate to, const QTimeZone &zone = QTimeZone::systemTimeZone());
inline UtcRange dayBounds(QDate day, const QTimeZone &zone = QTimeZone::systemTimeZone())
{
    return dayBounds(day, day, zone);
}

// The offset from UTC in whole minutes at `now`, positive east of Greenwich (120 for UTC+2,
// −300 for New York in winter), as the days call takes it.
int utcOffsetMinutes(const QDateTime &now = QDateTime::currentDateTime());

// The local date and time of a capture, in the locale's short formats.
QString localDateTime(const QDateTime &capturedUtc, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = QTimeZone::systemTimeZone());
// The local time of a capture, in the locale's short format.
QString localTime(const QDateTime &capturedUtc, const QLocale &locale = QLocale(),
                  const QTimeZone &zone = QTimeZone::systemTimeZone());

using ::categoryTone;

// The viewer's place in the whole result.
// "· {position} of {total}" with position = (page − 1) × 100 + index + 1.
QString positionText(int page, int index, qint64 total);

// Which item of which page a Previous or Next leads to. `wish` says which item to open once
// another page has loaded.
enum class Wish { None, OpenFirst, OpenLast };
struct Step
{
    bool available = false;
    int page = 0;   // the page to show (the current one for a step within the page)
    int index = -1; // the item on this page; -1 when another page must load first
    Wish wish = Wish::None;
    bool operator==(const Step &) const = default;
};
// Within the page: the item before; on the first item of a page after page 1: the last item of
// the previous page.
Step previousStep(int page, int index, int itemsOnPage, qint64 total);
// Within the page: the item after; on the last item of a page before the last page
// (max(1, ceil(total / 100)) pages): the first item of the next page.
Step nextStep(int page, int index, int itemsOnPage, qint64 total);

// Where a wish lands on a freshly loaded page: the first or last item, -1 when the page is
// empty (the viewer then closes).
int wishedIndex(Wish wish, int itemsOnPage);

} // namespace screenshot_rules
