/*
 * Implements the list-page rules as plain functions over 64-bit counts and exposes them to QML
 * through ListPageRules, whose static methods round the doubles QML passes with `whole` and
 * forward to the list_page functions. The pagination, selection and bulk-deletion rules are
 * independent pure functions sharing only the constants in the header. pageItems turns
 * listedPages' numbers into maps, using `gap` (0) as the marker, which cannot collide with a page
 * because only numbers from 1 to pages are listed.
 */
#include "shell/design/list_page_rules.h"

#include "shell/design/format_bytes.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <set>

namespace list_page {

namespace {

const QString backgroundText =
    QStringLiteral(" This many are deleted in the background; you can keep working while it runs.");

// Every page is listed up to this many pages.
constexpr int listAllUpTo = 7;

} // namespace

int pageCount(qint64 total, int size)
{
    const qint64 perPage = std::max(1, size);
    if (total <= 0)
        return 1;
    // Ceiling division: 45 items at 20 per page gives (45 + 19) / 20 = 3.
    return int(std::max<qint64>(1, (total + perPage - 1) / perPage));
}

bool navigatorShown(qint64 total, int size)
{
    // A size of 0 or below counts as 1, so then any total above 1 shows the navigator.
    return total > std::max(1, size);
}

QList<int> listedPages(int current, int pages)
{
    QList<int> listed;
    if (pages <= listAllUpTo) {
        for (int p = 1; p <= pages; ++p)
            listed << p;
        return listed;
    }
    // A std::set keeps the candidates sorted and drops duplicates; values outside 1..pages, such
    // as current - 1 on page 1, are skipped below. Example: page 2 of 20 adds 2, 3, 4 and lists 1
    // 2 3 4 … 20.
    std::set<int> chosen{1, pages, current - 1, current, current + 1};
    if (current <= 3)
        chosen.insert({2, 3, 4});
    if (current >= pages - 2)
        chosen.insert({pages - 3, pages - 2, pages - 1});
    int previous = 0;
    for (int p : chosen) {
        if (p < 1 || p > pages)
            continue;
        // `previous` starts at 0, so no gap is put before the first listed page.
        if (previous > 0 && p - previous > 1)
            listed << gap;
        listed << p;
        previous = p;
    }
    return listed;
}

bool canChoose(int target, int current, int pages, bool busy)
{
    return !busy && target != current && target >= 1 && target <= pages;
}

QString rangeText(int page, int size, qint64 total, const QString &noun, const QLocale &locale)
{
    const qint64 perPage = std::max(1, size);
    // `last` is clamped to the total: page 3 of 45 at 20 per page gives first 41 and last min(45,
    // 60) = 45.
    const qint64 first = (qint64(page) - 1) * perPage + 1;
    const qint64 last = std::min(total, qint64(page) * perPage);
    return locale.toString(first) + QStringLiteral("–") + locale.toString(last) +
           QStringLiteral(" of ") + locale.toString(total) + QLatin1Char(' ') + noun +
           QStringLiteral(" · page ") + locale.toString(page) + QStringLiteral(" of ") +
           locale.toString(pageCount(total, size));
}

QString countedNoun(qint64 count, const QString &singular)
{
    // Only a count of exactly 1 keeps the singular; 0 and negative counts take the s.
    return count == 1 ? singular : singular + QLatin1Char('s');
}

QString selectionText(qint64 count, const QString &singular)
{
    return QString::number(count) + QLatin1Char(' ') + countedNoun(count, singular) +
           QStringLiteral(" selected");
}

Qt::CheckState selectAllState(const QStringList &selected, const QStringList &pageIds)
{
    // Every entry of pageIds is counted, duplicates included, which matches pageIds.size() in the
    // Checked test below.
    const QSet<QString> chosen(selected.begin(), selected.end());
    qsizetype on = 0;
    for (const QString &id : pageIds)
        on += chosen.contains(id) ? 1 : 0;
    if (pageIds.isEmpty() || on == 0)
        return Qt::Unchecked;
    return on == pageIds.size() ? Qt::Checked : Qt::PartiallyChecked;
}

QStringList toggleAll(const QStringList &selected, const QStringList &pageIds)
{
    // Ids outside the page are kept first in their order; if the page was fully selected that is
    // the whole result, otherwise the page's ids are appended once each, with `seen` dropping
    // duplicates in pageIds.
    const QSet<QString> page(pageIds.begin(), pageIds.end());
    QStringList result;
    for (const QString &id : selected) {
        if (!page.contains(id))
            result << id;
    }
    if (selectAllState(selected, pageIds) == Qt::Checked)
        return result;
    QSet<QString> seen;
    for (const QString &id : pageIds) {
        if (!seen.contains(id))
            result << id;
        seen.insert(id);
    }
    return result;
}

bool needsTypedConfirmation(qint64 count)
{
    return count >= typedConfirmationFrom;
}

QString confirmationText(qint64 count)
{
    return needsTypedConfirmation(count) ? QString::number(count) : QString();
}

bool confirmationMatches(const QString &input, const QString &expected)
{
    // An empty expected text never matches, so below 25, where confirmationText is empty, no typed
    // input confirms.
    return !expected.isEmpty() && input.trimmed() == expected;
}

QString backgroundSentence(qint64 count)
{
    // The comparison is strict: 200 gives the empty text and 201 the sentence.
    return count > backgroundAbove ? backgroundText : QString();
}

} // namespace list_page

namespace {

// Counts reach QML as numbers (doubles); anything else reads as 0.
qint64 whole(double value)
{
    // NaN and infinities become 0; finite values round half away from zero, so 2.5 reads as 3.
    return std::isfinite(value) ? qint64(std::llround(value)) : 0;
}

} // namespace

int ListPageRules::pageCount(double total, int size)
{
    return list_page::pageCount(whole(total), size);
}

bool ListPageRules::navigatorShown(double total, int size)
{
    return list_page::navigatorShown(whole(total), size);
}

QVariantList ListPageRules::pageItems(int current, int pages)
{
    QVariantList items;
    // Each `gap` becomes a gap item; every other number becomes a page item flagged current when
    // it equals `current`.
    for (int p : list_page::listedPages(current, pages)) {
        if (p == list_page::gap)
            items << QVariantMap{{QStringLiteral("kind"), QStringLiteral("gap")}};
        else
            items << QVariantMap{{QStringLiteral("kind"), QStringLiteral("page")},
                                 {QStringLiteral("page"), p},
                                 {QStringLiteral("current"), p == current}};
    }
    return items;
}

bool ListPageRules::canChoose(int target, int current, int pages, bool busy)
{
    return list_page::canChoose(target, current, pages, busy);
}

QString ListPageRules::rangeText(int page, int size, double total, const QString &noun)
{
    return list_page::rangeText(page, size, whole(total), noun, QLocale());
}

QString ListPageRules::countedNoun(double count, const QString &singular)
{
    return list_page::countedNoun(whole(count), singular);
}

QString ListPageRules::selectionText(double count, const QString &singular)
{
    return list_page::selectionText(whole(count), singular);
}

QString ListPageRules::bytesText(double bytes)
{
    // The double becomes an engaged std::optional, so from QML only zero or negative values give
    // "0 B".
    return formatBytes(bytes);
}

int ListPageRules::selectAllState(const QStringList &selected, const QStringList &pageIds)
{
    // The Qt::CheckState is returned as its int value for QML.
    return list_page::selectAllState(selected, pageIds);
}

QStringList ListPageRules::toggleAll(const QStringList &selected, const QStringList &pageIds)
{
    return list_page::toggleAll(selected, pageIds);
}

bool ListPageRules::needsTypedConfirmation(double count)
{
    return list_page::needsTypedConfirmation(whole(count));
}

QString ListPageRules::confirmationText(double count)
{
    return list_page::confirmationText(whole(count));
}

bool ListPageRules::confirmationMatches(const QString &input, const QString &expected)
{
    return list_page::confirmationMatches(input, expected);
}

QString ListPageRules::backgroundSentence(double count)
{
    return list_page::backgroundSentence(whole(count));
}
