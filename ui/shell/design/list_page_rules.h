#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rules of the list pages' shared pieces: the page navigator, the selection bar, the
// select-all box of a loaded page and the texts every bulk deletion shares. The views bind to
// them through the QML singleton `ListPage`.
namespace list_page {

// A listed page's number, or `gap` for the "…" between two pages that are not neighbours.
constexpr int gap = 0;

// max(1, ceil(total / size)); a size below 1 counts as 1.
int pageCount(qint64 total, int size);
// The navigator is shown only when there is more than one page's worth of items.
bool navigatorShown(qint64 total, int size);
// The page buttons: every page up to 7 pages; beyond, 1, the last page and the current one with
// its neighbours, plus 2–4 near the start and the three before the last near the end, with a
// `gap` wherever two listed pages are not neighbours (page 10 of 20: 1 … 9 10 11 … 20).
QList<int> listedPages(int current, int pages);
// Whether choosing `target` changes anything: not while busy, not the current page, not a page
// out of 1..pages.
bool canChoose(int target, int current, int pages, bool busy);
// "{first}–{last} of {total} {noun} · page {n} of {pages}", numbers with the locale's grouping.
QString rangeText(int page, int size, qint64 total, const QString &noun, const QLocale &locale);

// The noun as written after a count: "recording", else with an "s" appended.
QString countedNoun(qint64 count, const QString &singular);
// "{n} {noun} selected".
QString selectionText(qint64 count, const QString &singular);

// The select-all box of a loaded page: unchecked with none of the page's ids selected (or no
// ids at all), checked with all of them, partly checked otherwise.
Qt::CheckState selectAllState(const QStringList &selected, const QStringList &pageIds);
// The selection after a click on that box: every id of the page when not all of them were
// selected, else none of them. Ids of other pages in `selected` are kept.
QStringList toggleAll(const QStringList &selected, const QStringList &pageIds);

// Bulk deletions. From this count on, the administrator types the count to confirm.
constexpr qint64 typedConfirmationFrom = 25;
// Above this count the deletion runs in the background and the dialog says so.
constexpr qint64 backgroundAbove = 200;

bool needsTypedConfirmation(qint64 count);
// What must be typed: the count's plain digits, without grouping. Empty when none is asked.
QString confirmationText(qint64 count);
// Whether the typed text confirms: the trimmed input equals the expected text exactly.
bool confirmationMatches(const QString &input, const QString &expected);
// " This many are deleted in the background; you can keep working while it runs." above 200,
// else empty.
QString backgroundSentence(qint64 count);

} // namespace list_page

// The rules above for QML (singleton `ListPage`), in the application's locale.
class ListPageRules : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ListPage)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static int pageCount(double total, int size);
    Q_INVOKABLE static bool navigatorShown(double total, int size);
    // [{kind: "page", page, current}, {kind: "gap"}, …]
    Q_INVOKABLE static QVariantList pageItems(int current, int pages);
    Q_INVOKABLE static bool canChoose(int target, int current, int pages, bool busy);
    Q_INVOKABLE static QString rangeText(int page, int size, double total, const QString &noun);

    Q_INVOKABLE static QString countedNoun(double count, const QString &singular);
    Q_INVOKABLE static QString selectionText(double count, const QString &singular);
    // formatBytes of a byte count.
    Q_INVOKABLE static QString bytesText(double bytes);

    // Qt.Unchecked, Qt.PartiallyChecked or Qt.Checked.
    Q_INVOKABLE static int selectAllState(const QStringList &selected, const QStringList &pageIds);
    Q_INVOKABLE static QStringList toggleAll(const QStringList &selected,
                                             const QStringList &pageIds);

    Q_INVOKABLE static bool needsTypedConfirmation(double count);
    Q_INVOKABLE static QString confirmationText(double count);
    Q_INVOKABLE static bool confirmationMatches(const QString &input, const QString &expected);
    Q_INVOKABLE static QString backgroundSentence(double count);
};
