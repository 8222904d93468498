/*
 * Turns typed text into calendar days and days into locale text, builds month grids, and offers
 * these to QML as ISO strings through DateRules; DateRange keeps a From/To pair and turns it into
 * UTC bounds. read() layers bound checks over parse(), which tries strict ISO first, then the
 * locale's short format with a full year, then the short format as written. The DateRules wrappers
 * parse their ISO arguments with isoDay(), so an empty or malformed argument becomes an invalid
 * date, and they return empty text for an invalid result.
 */
#include "shell/design/date_rules.h"

#include <QRegularExpression>

namespace date_rules {

namespace {

const QString invalidText = QStringLiteral("Enter a date like %1.");
const QString afterMaximumText = QStringLiteral("Choose a date on or before %1.");
const QString beforeMinimumText = QStringLiteral("Choose a date on or after %1.");

// The locale's short format with the year written in full.
QString fullYearFormat(const QLocale &locale)
{
    // A format such as "M/d/yy" becomes "M/d/yyyy"; one that already holds "yyyy" is kept.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

QDate parse(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Exactly four, two and two digits, so ISO text is never read through the locale's format.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (iso.match(t).hasMatch())
        return QDate::fromString(t, Qt::ISODate);
    QDate date = locale.toDate(t, fullYearFormat(locale));
    // A year in full; two digits read as year 25 here and are left to the short format.
    if (date.isValid() && date.year() >= 100)
        return date;
    // Only reached when the full-year read fails or gives a year below 100, as for a typed
    // "3/4/25".
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    date = locale.toDate(t, shortFormat);
    // A two-digit year reads as 19yy; the days of these lists are in this century.
    if (date.isValid() && !shortFormat.contains(QLatin1String("yyyy")) &&
        shortFormat.contains(QLatin1String("yy")))
        date = date.addYears(100);
    return date;
}

QString shortText(QDate date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, fullYearFormat(locale)) : QString();
}

QString longText(QDate date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, QLocale::LongFormat) : QString();
}

Reading read(const QString &text, QDate minimum, QDate maximum, const QLocale &locale)
{
    if (text.trimmed().isEmpty())
        return {};
    const QDate date = parse(text, locale);
    // The example in the error is today's day in the format the field accepts.
    if (!date.isValid())
        return {{}, invalidText.arg(shortText(QDate::currentDate(), locale))};
    // The maximum is checked before the minimum, so with crossed bounds the error names the
    // maximum.
    if (maximum.isValid() && date > maximum)
        return {{}, afterMaximumText.arg(shortText(maximum, locale))};
    if (minimum.isValid() && date < minimum)
        return {{}, beforeMinimumText.arg(shortText(minimum, locale))};
    return {date, {}};
}

QList<QDate> monthGrid(int year, int month, const QLocale &locale)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    // The days shown before the 1st come from the previous month: a month starting on Wednesday
    // (3) with Monday (1) first gives (3 − 1 + 7) % 7 = 2, so the grid begins two days earlier.
    const int lead = (first.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7;
    QList<QDate> days;
    days.reserve(42);
    // 42 days is six full weeks, enough for any month in any start position.
    for (int i = 0; i < 42; ++i)
        days << first.addDays(i - lead);
    return days;
}

} // namespace date_rules

namespace {

QDate isoDay(const QString &iso)
{
    return QDate::fromString(iso, Qt::ISODate);
}

QString isoText(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

} // namespace

QString DateRules::today()
{
    return isoText(QDate::currentDate());
}

QString DateRules::shortText(const QString &iso)
{
    return date_rules::shortText(isoDay(iso), QLocale());
}

QString DateRules::longText(const QString &iso)
{
    return date_rules::longText(isoDay(iso), QLocale());
}

QString DateRules::readDay(const QString &text, const QString &minimumIso,
                           const QString &maximumIso)
{
    // An error leaves the reading's date invalid, which isoText turns into empty text.
    return isoText(date_rules::read(text, isoDay(minimumIso), isoDay(maximumIso), QLocale()).date);
}

QString DateRules::readError(const QString &text, const QString &minimumIso,
                             const QString &maximumIso)
{
    return date_rules::read(text, isoDay(minimumIso), isoDay(maximumIso), QLocale()).error;
}

QString DateRules::monthOf(const QString &iso)
{
    QDate day = isoDay(iso);
    if (!day.isValid())
        day = QDate::currentDate();
    return isoText(QDate(day.year(), day.month(), 1));
}

QString DateRules::addMonths(const QString &monthIso, int delta)
{
    // Going through monthOf() first pins the day to the 1st, so adding months never clips a day
    // such as the 31st.
    return isoText(isoDay(monthOf(monthIso)).addMonths(delta));
}

QString DateRules::monthTitle(const QString &monthIso)
{
    const QDate first = isoDay(monthOf(monthIso));
    // An invalid argument names the current month, through monthOf().
    return QLocale().standaloneMonthName(first.month()) + QLatin1Char(' ') +
           QString::number(first.year());
}

QStringList DateRules::weekdayNames()
{
    const QLocale locale;
    QStringList names;
    const int first = int(locale.firstDayOfWeek());
    for (int i = 0; i < 7; ++i)
        names << locale.standaloneDayName((first - 1 + i) % 7 + 1, QLocale::ShortFormat);
    return names;
}

QStringList DateRules::monthDays(const QString &monthIso)
{
    const QDate first = isoDay(monthOf(monthIso));
    QStringList days;
    for (QDate day : date_rules::monthGrid(first.year(), first.month(), QLocale()))
        days << isoText(day);
    return days;
}

int DateRules::dayNumber(const QString &iso)
{
    const QDate day = isoDay(iso);
    return day.isValid() ? day.day() : 0;
}

QString DateRules::addDays(const QString &iso, int days)
{
    return isoText(isoDay(iso).addDays(days));
}

bool DateRules::within(const QString &iso, const QString &minimumIso, const QString &maximumIso)
{
    const QDate day = isoDay(iso);
    const QDate minimum = isoDay(minimumIso);
    const QDate maximum = isoDay(maximumIso);
    // A day that does not parse is never within.
    return day.isValid() && (!minimum.isValid() || day >= minimum) &&
           (!maximum.isValid() || day <= maximum);
}

DateRange::DateRange(QObject *parent)
    : QObject(parent)
{}

void DateRange::setTimeZone(const QTimeZone &zone)
{
    // Emitted without comparing, since fromUtc and toUtc depend on the zone.
    m_zone = zone;
    emit changed();
}

QString DateRange::fromText() const
{
    return isoText(m_from);
}

QString DateRange::toText() const
{
    return isoText(m_to);
}

bool DateRange::isActive() const
{
    return m_from.isValid() && m_to.isValid() && m_from <= m_to;
}

QDateTime DateRange::fromUtcTime() const
{
    return isActive() ? m_from.startOfDay(m_zone).toUTC() : QDateTime();
}

QDateTime DateRange::toUtcTime() const
{
    // The end is exclusive: it is the midnight that starts the day after To, so all of To is
    // covered.
    return isActive() ? m_to.addDays(1).startOfDay(m_zone).toUTC() : QDateTime();
}

QString DateRange::fromUtc() const
{
    return isActive() ? fromUtcTime().toString(Qt::ISODateWithMs) : QString();
}

QString DateRange::toUtc() const
{
    return isActive() ? toUtcTime().toString(Qt::ISODateWithMs) : QString();
}

bool DateRange::setFrom(const QString &iso)
{
    const QDate day = isoDay(iso);
    // An empty text gives an invalid day, which setFrom(QDate) takes as clearing this end.
    if (!iso.isEmpty() && !day.isValid())
        return false;
    return setFrom(day);
}

bool DateRange::setTo(const QString &iso)
{
    const QDate day = isoDay(iso);
    if (!iso.isEmpty() && !day.isValid())
        return false;
    return setTo(day);
}

bool DateRange::setFrom(QDate date)
{
    // An invalid date or an unset other end skips the order check, so clearing is always accepted.
    if (date.isValid() && m_to.isValid() && date > m_to)
        return false;
    if (date != m_from) {
        m_from = date;
        emit changed();
    }
    return true;
}

bool DateRange::setTo(QDate date)
{
    if (date.isValid() && m_from.isValid() && date < m_from)
        return false;
    if (date != m_to) {
        m_to = date;
        emit changed();
    }
    return true;
}

void DateRange::clear()
{
    if (isEmpty())
        return;
    m_from = {};
    m_to = {};
    emit changed();
}
