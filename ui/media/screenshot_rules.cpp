/*
 * Pure helpers for the screenshots browser. They convert UTC capture times to local days and texts
 * in a given zone, group a page by day, bound whole local days in UTC, and compute the viewer's
 * position and its Previous and Next steps across pages of pageSize items. No state is kept; each
 * result depends only on the arguments.
 */
#include "media/screenshot_rules.h"

#include "shell/design/date_rules.h"

#include <algorithm>

namespace screenshot_rules {

namespace {

const QString oneScreenshotText = QStringLiteral("%1 screenshot");
const QString screenshotsText = QStringLiteral("%1 screenshots");
const QString shownText = QStringLiteral(" · %1 shown");
const QString positionFormat = QStringLiteral("· %1 of %2");

int pageCount(qint64 total)
{
    // Ceiling division with a floor of one page: a total of 0 gives 1, 100 gives 1 and 101 gives
    // 2.
    return int(std::max<qint64>(1, (total + pageSize - 1) / pageSize));
}

} // namespace

QDate localDay(const QDateTime &capturedUtc, const QTimeZone &zone)
{
    return capturedUtc.isValid() ? capturedUtc.toTimeZone(zone).date() : QDate();
}

QList<DaySection> groupByDay(const QList<QDateTime> &capturedUtc, const QTimeZone &zone)
{
    QList<DaySection> sections;
    for (int i = 0; i < capturedUtc.size(); ++i) {
        const QDate day = localDay(capturedUtc.at(i), zone);
        // Sections are searched linearly for each item, which keeps the order in which days first
        // appear without a separate map.
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&day](const DaySection &s) { return s.day == day; });
        if (section == sections.end())
            sections.append({day, {i}});
        else
            section->indexes.append(i);
    }
    return sections;
}

QString dayHeaderText(std::optional<qint64> dayCount, int shown)
{
    // With a day count of 240 and 100 shown, the text is "240 screenshots · 100 shown"; with no
    // count and 1 shown, it is "1 screenshot".
    const qint64 n = dayCount.value_or(shown);
    QString text = (n == 1 ? oneScreenshotText : screenshotsText).arg(n);
    if (n > shown)
        text += shownText.arg(shown);
    return text;
}

QString longDay(QDate day, const QLocale &locale)
{
    return date_rules::longText(day, locale);
}

UtcRange dayBounds(QDate from, QDate to, const QTimeZone &zone)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return {};
    // The starts of the local days, never a count of hours: days across a daylight-saving
    // change are 23 or 25 hours long.
    return {from.startOfDay(zone).toUTC(), to.addDays(1).startOfDay(zone).toUTC()};
}

int utcOffsetMinutes(const QDateTime &now)
{
    // offsetFromUtc is in seconds, so +7200 gives 120.
    return now.offsetFromUtc() / 60;
}

QString localDateTime(const QDateTime &capturedUtc, const QLocale &locale, const QTimeZone &zone)
{
    if (!capturedUtc.isValid())
        return {};
    return locale.toString(capturedUtc.toTimeZone(zone), QLocale::ShortFormat);
}

QString localTime(const QDateTime &capturedUtc, const QLocale &locale, const QTimeZone &zone)
{
    if (!capturedUtc.isValid())
        return {};
    return locale.toString(capturedUtc.toTimeZone(zone).time(), QLocale::ShortFormat);
}

QString positionText(int page, int index, qint64 total)
{
    // A page below 1 is treated as 1. Page 3 with index 4 gives 2 × 100 + 5 = 205, so the text
    // reads "· 205 of total".
    const qint64 position = qint64(std::max(1, page) - 1) * pageSize + index + 1;
    return positionFormat.arg(position).arg(total);
}

Step previousStep(int page, int index, int itemsOnPage, qint64 total)
{
    Q_UNUSED(total);
    // An index outside the page, such as −1 while another page loads or one past its end, gives no
    // step within the page.
    if (index > 0 && index < itemsOnPage)
        return {true, page, index - 1, Wish::None};
    // Crossing back uses index −1 because the previous page is not loaded yet; OpenLast says to
    // open its last item once it arrives.
    if (index == 0 && page > 1)
        return {true, page - 1, -1, Wish::OpenLast};
    return {};
}

Step nextStep(int page, int index, int itemsOnPage, qint64 total)
{
    if (index >= 0 && index + 1 < itemsOnPage)
        return {true, page, index + 1, Wish::None};
    // A total of 250 makes 3 pages. On page 2 with 100 items at index 99, the step leads to page 3
    // with OpenFirst; on page 3 no step is available.
    if (index >= 0 && index + 1 == itemsOnPage && page < pageCount(total))
        return {true, page + 1, -1, Wish::OpenFirst};
    return {};
}

int wishedIndex(Wish wish, int itemsOnPage)
{
    // An empty page gives −1 whatever the wish.
    if (itemsOnPage <= 0)
        return -1;
    switch (wish) {
    case Wish::OpenFirst:
        return 0;
    case Wish::OpenLast:
        return itemsOnPage - 1;
    case Wish::None:
        break;
    }
    return -1;
}

} // namespace screenshot_rules
