/*
 * Backs the task-screenshots browser of one workstation. Each load fetches the page, filtered by
 * the DateRange when one is set, together with the per-day counts, then groups the items by local
 * day and feeds ScreenshotRows, which lays each day out in grid rows of m_columns shots. m_items
 * is the shared page: ScreenshotRows reads it directly, and the day states, selection, viewer and
 * deletions all index into it. The viewer walks items with screenshot_rules steps; crossing a page
 * edge stores a wish, which fetchPage fulfils once the new page is in. Deletions go through a
 * confirmation dialog and end by reloading the page and retention.
 */
#include "media/screenshots_panel.h"

#include "core/errors.h"
#include "shell/design/format_bytes.h"
#include "shell/design/list_page_rules.h"

#include <QLocale>

#include <variant>

using media_browser::BulkResult;
using media_browser::DayCount;
using media_browser::DeletionPreview;
using media_browser::DeletionSelection;
using media_browser::Screenshot;
using media_browser::ScreenshotsPage;
namespace rules = screenshot_rules;

namespace {

const QString loadFailure = QStringLiteral("Failed to load screenshots.");
const QString titleBase = QStringLiteral("TASK SCREENSHOTS");
const QString noun = QStringLiteral("screenshot");
const QString pictureScheme = QStringLiteral("image://service/");

const QString oneDeletedTitle = QStringLiteral("Delete screenshot");
const QString oneDeletedText = QStringLiteral("The screenshot image is permanently deleted; the "
                                              "activity record is kept. This cannot be undone.");
const QString oneDeletedNotice = QStringLiteral("Screenshot deleted.");

const QString bulkTextBase =
    QStringLiteral("The screenshot images are permanently deleted. The activity records they "
                   "belonged to (application, time, category) are kept. This cannot be undone. "
                   "Screenshots uploaded after you opened this dialog are not included.");
// Appended by bulkText only when the count is above list_page::backgroundAbove.
const QString bulkBackground =
    QStringLiteral(" This many are deleted in the background with progress shown here.");
const QString countFailure = QStringLiteral("Could not count the screenshots.");
const QString nothingThere = QStringLiteral("There are no screenshots to delete there.");
const QString nothingLeft = QStringLiteral("There was nothing left to delete.");
const QString rangeDash = QStringLiteral(" – ");

// The ISO text is the key shared by the grid rows' day, m_dayStates, toggleDay and deleteDay; an
// invalid date gives an empty key.
QString isoOf(QDate day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

// A page or day-count answer, or the failure's text.
template<typename T> using Answer = std::variant<T, QString>;

// Turns a UserError into its message, so fetchPage can await both requests without one throw
// skipping the other await. Other exception types still propagate.
template<typename T> QCoro::Task<Answer<T>> attempt(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const UserError &e) {
        co_return e.message();
    }
}

} // namespace

// Parented to the panel. rebuild reads the panel's m_items, so the model has to be rebuilt
// whenever they change.
ScreenshotRows::ScreenshotRows(ScreenshotsPanel *panel)
    : QAbstractListModel(panel)
    , m_panel(panel)
{}

int ScreenshotRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ScreenshotRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case DayRole:
        return row.day;
    case ShotsRole:
        return row.shots;
    default:
        return {};
    }
}

QHash<int, QByteArray> ScreenshotRows::roleNames() const
{
    return {{DayRole, "day"}, {ShotsRole, "shots"}};
}

void ScreenshotRows::setColumns(int columns)
{
    // A count below 1 is raised to 1, which keeps rebuild's stride above zero; an unchanged count
    // skips the reset.
    columns = qMax(1, columns);
    if (m_columns == columns)
        return;
    m_columns = columns;
    rebuild();
}

void ScreenshotRows::setSections(const QList<rules::DaySection> &sections)
{
    m_sections = sections;
    rebuild();
}

// Each section is cut into rows of m_columns shots; a day of 7 shots at 3 columns gives rows of 3,
// 3 and 1, each tagged with the day's ISO text. Each shot is a QVariantMap that QML reads by key,
// and its index points back into m_items for the viewer.
void ScreenshotRows::rebuild()
{
    // Section indexes are positions in this list, so the sections must have been built from the
    // current m_items.
    const QList<Screenshot> &items = m_panel->m_items;
    const QLocale locale;
    QList<Row> rows;
    for (const rules::DaySection &section : std::as_const(m_sections)) {
        const QString day = isoOf(section.day);
        for (qsizetype start = 0; start < section.indexes.size(); start += m_columns) {
            Row row{day, {}};
            for (qsizetype i = start; i < qMin(start + m_columns, section.indexes.size()); ++i) {
                const int index = section.indexes.at(i);
                const Screenshot &shot = items.at(index);
                // A shot without a screenshotRef gets an empty picture instead of a URL.
                row.shots.append(QVariantMap{
                    {QStringLiteral("shotId"), shot.id},
                    {QStringLiteral("index"), index},
                    {QStringLiteral("picture"),
                     shot.screenshotRef.isEmpty()
                         ? QString()
                         : pictureScheme +
                               media_browser::screenshotPicturePath(shot.screenshotRef)},
                    {QStringLiteral("caption"), shot.caption()},
                    {QStringLiteral("category"), shot.category},
                    {QStringLiteral("tone"), rules::categoryTone(shot.category)},
                    {QStringLiteral("timeText"), rules::localDateTime(shot.capturedUtc, locale)},
                    {QStringLiteral("shortTime"), rules::localTime(shot.capturedUtc, locale)},
                });
            }
            rows.append(std::move(row));
        }
    }
    // The rows are built aside and swapped inside one reset, so views never see a half-built list.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

ScreenshotsPanel::ScreenshotsPanel(QObject *parent)
    : MediaPanel(Kind::Screenshots, parent)
    , m_rows(new ScreenshotRows(this))
    , m_range(new DateRange(this))
    , m_now([] { return QDateTime::currentDateTime(); })
{
    // Range edits refilter the page, selection changes recompute each day's select-all state, and
    // delete permission feeds the viewer.
    connect(m_range, &DateRange::changed, this, &ScreenshotsPanel::onRangeChanged);
    connect(this, &MediaPanel::selectionChanged, this, &ScreenshotsPanel::rebuildDayStates);
    connect(this, &MediaPanel::canDeleteChanged, this, &ScreenshotsPanel::viewerChanged);
    // Previous and Next wait while a page loads.
    connect(this, &MediaPanel::loadChanged, this, &ScreenshotsPanel::viewerChanged);
}

ScreenshotsPanel::~ScreenshotsPanel() = default;

void ScreenshotsPanel::setColumns(int columns)
{
    // Compared with the same clamp that setColumns applies, so setting 0 while at 1 emits nothing.
    if (m_rows->columns() == qMax(1, columns))
        return;
    m_rows->setColumns(columns);
    emit columnsChanged();
}

QString ScreenshotsPanel::titleText() const
{
    if (!loaded() || loadFailed())
        return titleBase;
    // With a date filter active, the filtered page total is shown; otherwise the sum from the days
    // call is shown.
    const qint64 n = rangeActive() ? qint64(totalCount()) : m_daysTotal;
    return titleBase + QStringLiteral(" · ") + QLocale().toString(n);
}

void ScreenshotsPanel::refresh()
{
    reloadAll();
}

void ScreenshotsPanel::reloadAll()
{
    reload();
    reloadRetention();
}

void ScreenshotsPanel::onRangeChanged()
{
    // rangeChanged goes out on every edit, but the page reloads only when the UTC bounds to send
    // differ from the last ones loaded.
    emit rangeChanged();
    const rules::UtcRange now = rules::dayBounds(m_range->from(), m_range->to());
    if (now.fromUtc == m_loadedRange.fromUtc && now.toUtc == m_loadedRange.toUtc)
        return; // the filter sent is the same (a lone From or To changed)
    m_loadedRange = now;
    // The current page number may not exist under the new filter, so the view returns to page 1.
    if (page() != 1)
        setPage(1); // loads
    else
        reload();
}

void ScreenshotsPanel::clearRange()
{
    m_range->clear();
}

QCoro::Task<> ScreenshotsPanel::fetchPage(quint64 generation)
{
    const tasks::Guard guard = lifeGuard();
    // The loaded page goes first: the spinner stands in its place.
    m_items.clear();
    m_rows->setSections({});
    const rules::UtcRange bounds = rules::dayBounds(m_range->from(), m_range->to());
    // Recorded before the await, so a range edit made during the load is compared against what
    // this request sent.
    m_loadedRange = bounds;
    // Both asked at once; both answers awaited, so neither runs on unobserved.
    QCoro::Task<Answer<ScreenshotsPage>> pageTask = attempt(
        media_browser::listScreenshots(api(), vmId(), page(), bounds.fromUtc, bounds.toUtc));
    // The day counts are asked without the range and grouped by the local UTC offset at this
    // moment.
    QCoro::Task<Answer<QList<DayCount>>> daysTask =
        attempt(media_browser::screenshotDays(api(), vmId(), rules::utcOffsetMinutes(m_now())));
    // Both answers are awaited before the guard check, even when the first one failed.
    const Answer<ScreenshotsPage> pageAnswer = co_await std::move(pageTask);
    const Answer<QList<DayCount>> daysAnswer = co_await std::move(daysTask);
    if (!guard || generation != loadGeneration())
        co_return;

    // Either failure fails the whole load. The page's message wins when both fail, and a blank
    // message falls back to the generic text.
    if (std::holds_alternative<QString>(pageAnswer) ||
        std::holds_alternative<QString>(daysAnswer)) {
        QString failure = std::holds_alternative<QString>(pageAnswer)
                              ? std::get<QString>(pageAnswer)
                              : std::get<QString>(daysAnswer);
        if (failure.trimmed().isEmpty())
            failure = loadFailure;
        // The counts are cleared and the day states rebuilt from the already emptied m_items, so
        // no stale headers remain.
        m_dayCounts.clear();
        m_daysTotal = 0;
        rebuildDayStates();
        failLoad(generation, failure);
        co_return;
    }
    const ScreenshotsPage &answer = std::get<ScreenshotsPage>(pageAnswer);
    // The page vanished (deletions): the last page that has items loads instead.
    if (moveToLastPageIfPast(answer.totalCount, int(answer.items.size())))
        co_return;

    m_dayCounts.clear();
    m_daysTotal = 0;
    // Counts are summed per date with +=, so a date that appears twice in the answer adds up
    // instead of being overwritten.
    for (const DayCount &day : std::get<QList<DayCount>>(daysAnswer)) {
        m_dayCounts[day.date] += day.count;
        m_daysTotal += day.count;
    }
    // m_items must be set before setSections, because rebuild reads it through the sections'
    // indexes.
    m_items = answer.items;
    QList<QDateTime> times;
    QStringList ids;
    times.reserve(m_items.size());
    ids.reserve(m_items.size());
    for (const Screenshot &shot : std::as_const(m_items)) {
        times.append(shot.capturedUtc);
        ids.append(shot.id);
    }
    m_rows->setSections(rules::groupByDay(times));
    applyPage(generation, ids, answer.totalCount); // prunes the selection, rebuilds the days

    // The viewer crossed a page edge: open the first or last item of the new page.
    if (m_wish != rules::Wish::None) {
        // The wish is cleared before it is used, so a later unrelated load does not reopen an
        // item; an empty page closes the viewer.
        const int index = rules::wishedIndex(m_wish, int(m_items.size()));
        m_wish = rules::Wish::None;
        if (index < 0)
            closeViewer();
        else
            showInViewer(index);
    } else if (m_viewing) {
        // The shot shown may have gone or moved on this page.
        const int index = indexOf(m_viewing->id);
        if (index < 0)
            closeViewer();
        else
            showInViewer(index);
    }
}

// Built from m_items in the order days first appear, keyed by ISO day. Each entry carries the long
// label, the header count text, the select-all state against the current selection, and the ids
// toggleDay uses.
void ScreenshotsPanel::rebuildDayStates()
{
    QVariantMap states;
    QHash<QDate, QStringList> idsByDay;
    QList<QDate> order;
    for (const Screenshot &shot : std::as_const(m_items)) {
        // Grouped in the system zone, the same default that groupByDay uses for the grid sections.
        const QDate day = rules::localDay(shot.capturedUtc);
        if (!idsByDay.contains(day))
            order.append(day);
        idsByDay[day].append(shot.id);
    }
    const QLocale locale;
    const QStringList selected = selectedIds();
    for (const QDate &day : std::as_const(order)) {
        const QStringList ids = idsByDay.value(day);
        // A day missing from the days answer gets nullopt, so its header counts the shown items
        // instead.
        const auto count = m_dayCounts.constFind(day);
        const std::optional<qint64> dayCount =
            count == m_dayCounts.constEnd() ? std::nullopt : std::optional<qint64>(*count);
        states.insert(
            isoOf(day),
            QVariantMap{
                {QStringLiteral("label"), rules::longDay(day, locale)},
                {QStringLiteral("countText"), rules::dayHeaderText(dayCount, int(ids.size()))},
                {QStringLiteral("selectState"), int(list_page::selectAllState(selected, ids))},
                {QStringLiteral("shotIds"), ids},
            });
    }
    // Replaced whole and announced with one daysChanged.
    m_dayStates = states;
    emit daysChanged();
}

std::optional<Screenshot> ScreenshotsPanel::find(const QString &id) const
{
    const int index = indexOf(id);
    return index < 0 ? std::nullopt : std::optional<Screenshot>(m_items.at(index));
}

// A linear search of the page; −1 for an id that is not on it.
int ScreenshotsPanel::indexOf(const QString &id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return i;
    return -1;
}

void ScreenshotsPanel::toggleDay(const QString &isoDay)
{
    // The ids come from m_dayStates, so they are this page's shots for that day; an unknown or
    // empty day does nothing.
    const QStringList ids =
        m_dayStates.value(isoDay).toMap().value(QStringLiteral("shotIds")).toStringList();
    if (ids.isEmpty())
        return;
    setSelection(list_page::toggleAll(selectedIds(), ids));
}

// The viewer.

QString ScreenshotsPanel::viewerTimeText() const
{
    return m_viewing ? rules::localDateTime(m_viewing->capturedUtc) : QString();
}

QString ScreenshotsPanel::viewerPositionText() const
{
    if (!m_viewing)
        return {};
    // Uses the page the shot was opened on, not page(), so the position stays put while a
    // page-crossing step loads the next page.
    return rules::positionText(m_viewingPage, m_viewingIndex, qint64(totalCount()));
}

QString ScreenshotsPanel::viewerPicture() const
{
    if (!m_viewing || m_viewing->screenshotRef.isEmpty())
        return {};
    return pictureScheme + media_browser::screenshotPicturePath(m_viewing->screenshotRef);
}

bool ScreenshotsPanel::canPrevious() const
{
    // False while any page loads, so a second step cannot start before the first one lands.
    return m_viewing && !loading() &&
           rules::previousStep(page(), m_viewingIndex, int(m_items.size()), qint64(totalCount()))
               .available;
}

bool ScreenshotsPanel::canNext() const
{
    return m_viewing && !loading() &&
           rules::nextStep(page(), m_viewingIndex, int(m_items.size()), qint64(totalCount()))
               .available;
}

void ScreenshotsPanel::openViewer(const QString &shotId)
{
    // An id that is not on this page is ignored.
    const int index = indexOf(shotId);
    if (index >= 0)
        showInViewer(index);
}

void ScreenshotsPanel::showInViewer(int index)
{
    // index must be within m_items. The page is recorded so the position text stays tied to where
    // the shot came from.
    m_viewing = m_items.at(index);
    m_viewingIndex = index;
    m_viewingPage = page();
    emit viewerChanged();
}

void ScreenshotsPanel::closeViewer()
{
    // Cleared even when nothing is shown, so a pending page-edge wish cannot reopen the viewer
    // after a close.
    m_wish = rules::Wish::None;
    if (!m_viewing)
        return;
    m_viewing.reset();
    m_viewingIndex = -1;
    emit viewerChanged();
}

void ScreenshotsPanel::previous()
{
    if (canPrevious())
        step(
            rules::previousStep(page(), m_viewingIndex, int(m_items.size()), qint64(totalCount())));
}

void ScreenshotsPanel::next()
{
    if (canNext())
        step(rules::nextStep(page(), m_viewingIndex, int(m_items.size()), qint64(totalCount())));
}

void ScreenshotsPanel::step(const rules::Step &step)
{
    if (!step.available)
        return;
    // A step within the page shows its item at once. A cross-page step, with index −1, stores its
    // wish and changes page, and fetchPage opens the wished item when the page arrives.
    if (step.index >= 0 && step.page == page()) {
        showInViewer(step.index);
        return;
    }
    // The viewer keeps the shot shown until the other page is in.
    m_wish = step.wish;
    setPage(step.page);
    // Emitted so the viewer re-reads its buttons and position for the step in progress.
    emit viewerChanged();
}

// Deleting.

void ScreenshotsPanel::deleteOne(const QString &shotId)
{
    // Without delete permission, nothing opens.
    if (!canDelete())
        return;
    const std::optional<Screenshot> shot = find(shotId);
    if (!shot)
        return;
    // The label falls back from the task label to the application name and then to a dash, so the
    // fact never shows empty.
    QString application = shot->taskLabel;
    if (application.isEmpty())
        application = shot->applicationName;
    if (application.isEmpty())
        application = QStringLiteral("—");
    Dialog dialog;
    dialog.title = oneDeletedTitle;
    dialog.facts = {fact(QStringLiteral("Captured"), rules::localDateTime(shot->capturedUtc)),
                    fact(QStringLiteral("Employee"), employeeText()),
                    fact(QStringLiteral("Application"), application)};
    dialog.text = oneDeletedText;
    dialog.confirmText = QStringLiteral("Delete screenshot");
    // Only the id and the workstation are copied into the lambda; the shot may be gone from
    // m_items by the time it runs.
    const QString id = shot->id;
    const QString workstation = vmId();
    openDialog(std::move(dialog), [this, id, workstation]() -> QCoro::Task<> {
        const tasks::Guard alive = lifeGuard();
        QCoro::Task<> deleting = media_browser::deleteScreenshot(api(), workstation, id);
        co_await std::move(deleting);
        if (!alive)
            co_return;
        // The viewer closes whichever shot it showed, then the page and retention reload.
        closeDialogNow();
        closeViewer();
        setNotice(QStringLiteral("success"), oneDeletedNotice);
        reloadAll();
    });
}

void ScreenshotsPanel::deleteAll()
{
    startDetached(deleteAllNow(), "count the screenshots to delete");
}

void ScreenshotsPanel::deleteDay(const QString &isoDay)
{
    // Unparsable ISO text gives an invalid QDate; deleteDayNow turns that into invalid bounds and
    // returns without a dialog.
    startDetached(deleteDayNow(QDate::fromString(isoDay, Qt::ISODate)),
                  "count a day's screenshots");
}

void ScreenshotsPanel::deleteRange()
{
    startDetached(deleteRangeNow(), "count the screenshots of a date range");
}

void ScreenshotsPanel::deleteSelected()
{
    startDetached(deleteSelectedNow(), "count the selected screenshots");
}

QCoro::Task<> ScreenshotsPanel::deleteAllNow()
{
    const QString employee = employeeText();
    // With empty ids and no time bounds, the selection covers every screenshot of the workstation,
    // as its scope says.
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.scope = QStringLiteral("all screenshots for ") + employee;
    QCoro::Task<> running =
        bulk(selection, QStringLiteral("Delete all screenshots for ") + employee,
             fact(QStringLiteral("Scope"), QStringLiteral("Every screenshot")));
    co_await std::move(running);
}

QCoro::Task<> ScreenshotsPanel::deleteDayNow(QDate day)
{
    // One local day in UTC, which is 23 or 25 hours long across a daylight-saving change.
    const rules::UtcRange bounds = rules::dayBounds(day);
    if (!bounds.isValid())
        co_return;
    const QString label = rules::longDay(day);
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.fromUtc = bounds.fromUtc;
    selection.toUtc = bounds.toUtc;
    selection.scope = label;
    QCoro::Task<> running = bulk(selection, QStringLiteral("Delete all screenshots from ") + label,
                                 fact(QStringLiteral("Day"), label));
    co_await std::move(running);
}

QCoro::Task<> ScreenshotsPanel::deleteRangeNow()
{
    const QDate from = m_range->from();
    const QDate to = m_range->to();
    const rules::UtcRange bounds = rules::dayBounds(from, to);
    // An incomplete range, or From after To, gives no bounds, so nothing opens.
    if (!bounds.isValid())
        co_return;
    // From 1 March to 3 March gives the two long labels joined by an en dash; when both are the
    // same day, the Dates fact shows just one of them.
    const QString both = rules::longDay(from) + rangeDash + rules::longDay(to);
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.fromUtc = bounds.fromUtc;
    selection.toUtc = bounds.toUtc;
    selection.scope = both;
    QCoro::Task<> running =
        bulk(selection, QStringLiteral("Delete screenshots in this date range"),
             fact(QStringLiteral("Dates"), from == to ? rules::longDay(from) : both));
    co_await std::move(running);
}

QCoro::Task<> ScreenshotsPanel::deleteSelectedNow()
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        co_return;
    const qint64 n = ids.size();
    const QString scope = QStringLiteral("%1 selected").arg(n);
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.ids = ids;
    selection.scope = scope;
    QCoro::Task<> running =
        bulk(selection,
             QStringLiteral("Delete %1 selected %2").arg(n).arg(list_page::countedNoun(n, noun)),
             fact(QStringLiteral("Scope"), scope));
    co_await std::move(running);
}

QString ScreenshotsPanel::bulkText(qint64 count)
{
    // A count above backgroundAbove adds the background sentence; at or below it, the base text
    // stands alone.
    return bulkTextBase + (count > list_page::backgroundAbove ? bulkBackground : QString());
}

QString ScreenshotsPanel::deletedNotice(qint64 count, qint64 bytes)
{
    // A count of 3 with 2048 bytes gives "Deleted 3 ", then countedNoun's word, then " · <size>
    // freed."; with 0 bytes the freed part is dropped.
    QString text =
        QStringLiteral("Deleted %1 %2").arg(count).arg(list_page::countedNoun(count, noun));
    if (bytes > 0)
        text += QStringLiteral(" · %1 freed").arg(formatBytes(double(bytes)));
    return text + QLatin1Char('.');
}

// firstFact is the scope-specific line, either Scope, Day or Dates, placed before Employee in the
// dialog.
QCoro::Task<> ScreenshotsPanel::bulk(DeletionSelection selection, QString title,
                                     QVariantMap firstFact)
{
    const QString employee = employeeText();
    auto dialogFor = [title, employee, firstFact](const DeletionPreview &preview) {
        Dialog dialog;
        dialog.title = title;
        // A preview that only estimates the size gets a ≈ prefix.
        const QString bytes = (preview.bytesEstimated ? QStringLiteral("≈ ") : QString()) +
                              formatBytes(double(preview.bytes));
        dialog.facts = {firstFact, fact(QStringLiteral("Employee"), employee),
                        fact(QStringLiteral("Screenshots"), QString::number(preview.count)),
                        fact(QStringLiteral("Storage freed"), bytes)};
        dialog.text = bulkText(preview.count);
        dialog.confirmText = QStringLiteral("Delete %1 %2")
                                 .arg(preview.count)
                                 .arg(list_page::countedNoun(preview.count, noun));
        dialog.typed = list_page::confirmationText(preview.count);
        return dialog;
    };
    // The dialog and the selection are cleared for every outcome. A queued job returns early and
    // leaves reloading to onJobFinished; the other outcomes close the viewer and reload.
    auto handled = [this](const BulkResult &result, const DeletionSelection &) {
        closeDialogNow();
        clearSelection();
        switch (result.outcome) {
        case BulkResult::Outcome::Queued:
            followJob(result.jobId);
            return;
        case BulkResult::Outcome::Deleted:
            setNotice(QStringLiteral("success"), deletedNotice(result.count, result.bytes));
            break;
        default:
            setNotice(QStringLiteral("success"), nothingLeft);
            break;
        }
        closeViewer();
        reloadAll();
    };
    QCoro::Task<> running = startBulkDeletion(
        std::move(selection), {countFailure, nothingThere, [this] { reloadAll(); }}, dialogFor,
        [this] { reloadAll(); }, handled);
    co_await std::move(running);
}

// tone may be null when only the text is needed. Status Completed gives success; anything else
// gives an error with the stopped count.
QString ScreenshotsPanel::jobNotice(const QVariantMap &job, QString *tone)
{
    // A missing processedItems reads as 0.
    const qint64 processed = qint64(job.value(QStringLiteral("processedItems")).toDouble());
    if (job.value(QStringLiteral("status")).toString() == QLatin1String("Completed")) {
        if (tone)
            *tone = QStringLiteral("success");
        return QStringLiteral("Deleted %1 screenshots · %2 freed.")
            .arg(processed)
            .arg(formatBytes(job.value(QStringLiteral("bytesFreed")).toDouble()));
    }
    QString error = job.value(QStringLiteral("error")).toString().trimmed();
    // Blank error text is replaced, so the sentence never has an empty gap after the colon.
    if (error.isEmpty())
        error = QStringLiteral("unknown error");
    if (tone)
        *tone = QStringLiteral("error");
    return QStringLiteral("The background deletion stopped after %1 screenshots: %2. You can run "
                          "it again.")
        .arg(processed)
        .arg(error);
}

void ScreenshotsPanel::onJobFinished(const QVariantMap &job)
{
    QString tone;
    const QString text = jobNotice(job, &tone);
    setNotice(tone, text);
    // A job's deleted ids are not known here, so the whole page and retention reload.
    reloadAll();
}
