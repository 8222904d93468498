/*
 * Implements the panel state shared by the recordings and screenshots pages. Page loads are
 * numbered by a generation: loadNow bumps it and starts the subclass's fetchPage, and applyPage or
 * failLoad drop any answer whose generation is no longer current. The selection only holds ids of
 * the loaded page and only while deleting is allowed. One confirmation dialog at a time carries an
 * Action that confirmDialog runs; bulk deletion first counts, then opens a dialog whose action
 * deletes. Retention loading and Save & Clear run detached and check a guard after each await
 * before touching the panel.
 */
#include "media/media_panel.h"

#include "core/api_error.h"
#include "core/errors.h"
#include "media/media_archive_sync.h"
#include "media/media_log.h"
#include "shell/design/format_bytes.h"
#include "shell/design/list_page_rules.h"

#include <QLocale>
#include <cmath>

using media_browser::BulkResult;
using media_browser::DeletionPreview;
using media_browser::DeletionSelection;

MediaPanel::MediaPanel(Kind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{}

MediaPanel::~MediaPanel() = default;

Services *MediaPanel::services() const
{
    // m_services is a QPointer, so if the given Services object is destroyed this falls back to
    // the engine lookup.
    return m_services ? m_services.data() : Services::of(this);
}

ApiClient *MediaPanel::api() const
{
    Services *given = services();
    // Null when no Services can be found; callers pass that null on to the media_browser calls.
    return given ? given->api() : nullptr;
}

void MediaPanel::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    emit vmIdChanged();
}

void MediaPanel::setEmployeeName(const QString &name)
{
    if (m_employeeName == name)
        return;
    m_employeeName = name;
    emit employeeNameChanged();
}

QString MediaPanel::employeeText() const
{
    const QString name = m_employeeName.trimmed();
    // A blank or whitespace-only name also gives "this employee".
    return name.isEmpty() ? QStringLiteral("this employee") : name;
}

void MediaPanel::setCanDelete(bool can)
{
    if (m_canDelete == can)
        return;
    m_canDelete = can;
    emit canDeleteChanged();
    // bulkDeletionAllowed is derived from m_canDelete, so it changes too.
    emit bulkDeletionChanged();
    // Selection requires canDelete, so losing the capability drops any selection.
    if (!can)
        clearSelection();
}

void MediaPanel::setPage(int page)
{
    // Clamped below only, so 0 or -3 becomes 1; a page past the end is handled by
    // moveToLastPageIfPast once its answer comes.
    page = qMax(1, page);
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
    reload();
}

void MediaPanel::reload()
{
    startDetached(loadNow(), "load a page of media");
}

QCoro::Task<> MediaPanel::loadNow()
{
    // If page 2 is requested and then page 3, the page-2 answer still carries the older generation
    // and applyPage ignores it.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_loadFailed = false;
    m_errorText.clear();
    emit loadChanged();
    QCoro::Task<> fetching = fetchPage(generation);
    // Tests await this; it ends when this fetch ends, even if a newer load has replaced its
    // answer.
    co_await std::move(fetching);
}

void MediaPanel::applyPage(quint64 generation, QStringList ids, qint64 totalCount)
{
    if (generation != m_loadGeneration)
        return;
    m_pageIds = std::move(ids);
    // A negative total from the service is shown as 0.
    m_totalCount = qMax<qint64>(0, totalCount);
    m_loading = false;
    m_loaded = true;
    m_loadFailed = false;
    m_errorText.clear();
    // A selection never spans pages.
    QStringList kept;
    // For example, selected [a, b] with a new page [b, c] keeps [b].
    for (const QString &id : std::as_const(m_selected))
        if (m_pageIds.contains(id))
            kept.append(id);
    m_selected = kept;
    emit loadChanged();
    // Also when nothing was pruned: the select-all state follows the page's ids.
    emit selectionChanged();
}

void MediaPanel::failLoad(quint64 generation, const QString &message)
{
    if (generation != m_loadGeneration)
        return;
    m_pageIds.clear();
    m_totalCount = 0;
    m_loading = false;
    m_loaded = true;
    m_loadFailed = true;
    m_errorText = message;
    emit loadChanged();
    // The page was emptied, so selectAllState changes even though m_selected is not touched here.
    emit selectionChanged();
}

void MediaPanel::showError(const QString &message)
{
    // An identical message emits nothing.
    if (m_errorText == message)
        return;
    m_errorText = message;
    emit loadChanged();
}

bool MediaPanel::moveToLastPageIfPast(qint64 totalCount, int itemsOnPage)
{
    // Acts only when the page came back empty, the total is positive and this is not the first
    // page.
    if (itemsOnPage > 0 || totalCount <= 0 || m_page <= 1)
        return false;
    const int last = list_page::pageCount(totalCount, media_browser::pageSize);
    // Already on the computed last page: nothing moves, so an empty last page cannot start an
    // endless reload loop.
    if (last == m_page)
        return false;
    m_page = last;
    emit pageChanged();
    reload();
    return true;
}

int MediaPanel::selectAllState() const
{
    return list_page::selectAllState(m_selected, m_pageIds);
}

void MediaPanel::setSelected(const QString &id, bool selected)
{
    // Rejects ids not on the page and no-op changes, so selectionChanged fires only on a real
    // change.
    if (!m_canDelete || !m_pageIds.contains(id) || m_selected.contains(id) == selected)
        return;
    if (selected)
        m_selected.append(id);
    else
        m_selected.removeAll(id);
    emit selectionChanged();
}

void MediaPanel::setSelection(const QStringList &ids)
{
    QStringList kept;
    // Filters to the page, drops duplicates and keeps the order of `ids`.
    for (const QString &id : ids)
        if (m_canDelete && m_pageIds.contains(id) && !kept.contains(id))
            kept.append(id);
    // The comparison is order-sensitive, so the same ids in a new order still emit.
    if (kept == m_selected)
        return;
    m_selected = kept;
    emit selectionChanged();
}

void MediaPanel::toggleAll()
{
    // The toggled list goes through setSelection, so the page and canDelete filters apply to it
    // too.
    setSelection(list_page::toggleAll(m_selected, m_pageIds));
}

void MediaPanel::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    emit selectionChanged();
}

void MediaPanel::setNotice(const QString &tone, const QString &text)
{
    // Empty text also clears the tone, so a tone never shows without a text.
    m_noticeTone = text.isEmpty() ? QString() : tone;
    m_noticeText = text;
    emit noticeChanged();
}

void MediaPanel::dismissNotice()
{
    setNotice({}, {});
}

QVariantMap MediaPanel::fact(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

void MediaPanel::openDialog(Dialog dialog, Action action)
{
    // Bumping the generation makes any confirmation still running for an earlier dialog unable to
    // report its failure onto this one.
    ++m_dialogGeneration;
    m_dialog = std::move(dialog);
    m_dialog.open = true;
    m_action = std::move(action);
    emit dialogChanged();
}

void MediaPanel::closeDialogNow()
{
    // Bumped even when already closed, so a running confirmation's late failure is never shown;
    // the action is dropped too.
    ++m_dialogGeneration;
    m_action = {};
    if (!m_dialog.open)
        return;
    m_dialog.open = false;
    emit dialogChanged();
}

void MediaPanel::closeDialog()
{
    closeDialogNow();
}

void MediaPanel::confirmDialog()
{
    // A failure the dialog can show comes back as dialogFailed; anything else is logged.
    startDetached(
        [](MediaPanel *self) -> QCoro::Task<> {
            // Tied to the dialog generation: if the dialog was closed or replaced during the
            // action, the failure is not emitted.
            const tasks::Guard guard(self, self->m_dialogGeneration);
            QString failure;
            try {
                QCoro::Task<> running = self->confirmNow();
                co_await std::move(running);
                // Success emits nothing; the action closes the dialog itself.
                co_return;
            } catch (const UserError &e) {
                failure = e.message();
            }
            if (guard)
                emit self->dialogFailed(failure);
        }(this),
        "confirm the dialog");
}

QCoro::Task<> MediaPanel::confirmNow()
{
    // Nothing runs when the dialog is closed or has no action.
    if (!m_dialog.open || !m_action)
        co_return;
    // The action may close the dialog (and so drop itself): run a copy.
    const Action action = m_action;
    QCoro::Task<> running = action();
    co_await std::move(running);
}

void MediaPanel::startDetached(QCoro::Task<> task, const char *what)
{
    // tasks::start keeps the task running with this panel, reporting failures under lcMedia with
    // `what`.
    tasks::start(this, std::move(task), lcMedia(), what);
}

QCoro::Task<> MediaPanel::startBulkDeletion(DeletionSelection selection, BulkTexts texts,
                                            DialogForPreview dialogFor,
                                            std::function<void()> onChanged, OutcomeHandler handled)
{
    // A second start while a count is running, or while a job is followed, is ignored.
    if (!bulkDeletionAllowed() || m_counting)
        co_return;
    // The count is awaited, so the panel may be gone by the time it returns.
    const tasks::Guard guard = lifeGuard();
    dismissNotice();
    m_counting = true;
    emit countingChanged();
    DeletionPreview preview;
    QString failure;
    try {
        QCoro::Task<DeletionPreview> counting =
            media_browser::previewDeletion(api(), m_kind, selection);
        preview = co_await std::move(counting);
    } catch (const UserError &e) {
        // A blank service message is replaced by the kind's countFailure text.
        failure = e.message().trimmed().isEmpty() ? texts.countFailure : e.message();
    }
    // Panel gone: return without touching any member.
    if (!guard)
        co_return;
    m_counting = false;
    emit countingChanged();
    if (!failure.isEmpty()) {
        setNotice(QStringLiteral("error"), failure);
        co_return;
    }
    // Nothing to delete, likely because the list is out of date, so the notice is paired with a
    // reload.
    if (preview.count <= 0) {
        setNotice(QStringLiteral("info"), texts.nothingThere);
        if (texts.reloadAfterNothing)
            texts.reloadAfterNothing();
        else
            reload();
        co_return;
    }
    Dialog dialog = dialogFor(preview);
    openDialog(std::move(dialog),
               [this, selection, preview, onChanged, handled]() -> QCoro::Task<> {
                   const tasks::Guard alive = lifeGuard();
                   QCoro::Task<BulkResult> deleting =
                       media_browser::bulkDelete(api(), m_kind, selection, preview);
                   const BulkResult result = co_await std::move(deleting);
                   if (!alive)
                       co_return;
                   // The service saw different items than were counted: onChanged runs, then the
                   // throw makes confirmDialog emit dialogFailed while the dialog stays open.
                   if (result.outcome == BulkResult::Outcome::SelectionChanged) {
                       if (onChanged)
                           onChanged();
                       throw UserError(result.message);
                   }
                   handled(result, selection);
               });
}

void MediaPanel::followJob(const QString &jobId)
{
    if (m_jobId == jobId)
        return;
    m_jobId = jobId;
    emit bulkDeletionChanged();
}

void MediaPanel::jobFinished(const QVariantMap &job)
{
    // Ignores reports when no job is followed, e.g. a second report of the same end.
    if (m_jobId.isEmpty())
        return;
    // Cleared before onJobFinished, so bulk deletion is allowed again while the subclass reacts.
    m_jobId.clear();
    emit bulkDeletionChanged();
    onJobFinished(job);
}

namespace {

QUrl &registeredRetentionDialog()
{
    // Function-local static: one source for the whole process, shared by every panel.
    static QUrl source;
    return source;
}

} // namespace

void MediaPanel::registerRetentionDialog(const QUrl &source)
{
    registeredRetentionDialog() = source;
}

QUrl MediaPanel::retentionDialogSource()
{
    return registeredRetentionDialog();
}

QString MediaPanel::kindKey() const
{
    // Any kind other than Recordings maps to "screenshots".
    return m_kind == Kind::Recordings ? QStringLiteral("recordings")
                                      : QStringLiteral("screenshots");
}

QString MediaPanel::retentionPeriod(double hours)
{
    const qint64 whole = qint64(std::llround(hours));
    const bool wholeHours = std::abs(hours - double(whole)) < 1e-9;
    // Examples: 1 gives "1 hour", 24 "24 hours" (≤ 48), 60 "60 hours" (not a multiple of 24), 1.5
    // "1.5 hours", 72 "3 days".
    if (hours <= 48 || !wholeHours || whole % 24 != 0) {
        const QString n =
            wholeHours ? QString::number(whole) : QLocale::c().toString(hours, 'g', 6);
        return n + (wholeHours && whole == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours"));
    }
    const qint64 days = whole / 24;
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString MediaPanel::retentionChipText(const media_browser::RetentionPolicy &policy, qint64 bytes)
{
    const QString rule = policy.enabled
                             ? QStringLiteral("Auto delete after ") + retentionPeriod(policy.hours)
                             : QStringLiteral("Auto delete off");
    // The stored size is shown even when auto delete is off.
    return rule + QStringLiteral(" · ") + formatBytes(double(bytes));
}

QString MediaPanel::retentionText() const
{
    // A loaded overview is shown even if a later reload failed.
    if (m_retention)
        return retentionChipText(m_retention->policy(m_kind), m_retention->storedBytes(m_kind));
    if (!m_retentionError.isEmpty())
        return QStringLiteral("Retention unavailable");
    return QStringLiteral("Retention…");
}

void MediaPanel::reloadRetention()
{
    startDetached(loadRetention(), "load the retention overview");
}

QCoro::Task<> MediaPanel::loadRetention()
{
    // Each reload bumps the generation, so only the newest read applies its answer or error.
    const tasks::Guard guard(this, ++m_retentionGeneration);
    m_retentionLoading = true;
    emit retentionChanged();
    try {
        QCoro::Task<media_browser::RetentionOverview> reading =
            media_browser::retentionOverview(api());
        const media_browser::RetentionOverview overview = co_await std::move(reading);
        if (!guard)
            co_return;
        m_retention = overview;
        m_retentionError.clear();
    } catch (const UserError &e) {
        if (!guard)
            co_return;
        // The last overview read stays; with none the chip says it is unknown.
        m_retentionError = e.message();
    }
    // Stale runs return early without clearing the loading flag; the newest run clears it.
    m_retentionLoading = false;
    emit retentionChanged();
}

void MediaPanel::setArchiveInsideHost(bool inside)
{
    if (m_archive.insideHost == inside)
        return;
    m_archive.insideHost = inside;
    emit archiveChanged();
}

void MediaPanel::setArchiveHasFolder(bool has)
{
    if (m_archive.hasFolder == has)
        return;
    m_archive.hasFolder = has;
    emit archiveChanged();
}

void MediaPanel::setArchiveRunning(bool running)
{
    if (m_archive.running == running)
        return;
    m_archive.running = running;
    emit archiveChanged();
}

void MediaPanel::setArchiveFolder(const QString &folder)
{
    if (m_archive.folder == folder)
        return;
    m_archive.folder = folder;
    emit archiveChanged();
}

bool MediaPanel::saveClearEnabled() const
{
    // Disabled while a pass runs, even when host and folder are set.
    return m_canDelete && m_archive.insideHost && m_archive.hasFolder && !m_archive.running;
}

QString MediaPanel::saveClearHint() const
{
    // Host is checked first, then folder; while a pass runs the hint is empty.
    if (!m_archive.insideHost)
        return QStringLiteral(
            "Open the VeltraTeam desktop app to save to your computer and clear.");
    if (!m_archive.hasFolder)
        return QStringLiteral("Choose a folder to save to first (Save to this computer, above).");
    return {};
}

QString MediaPanel::clearReport(const ClearAnswer &answer, const QString &folder)
{
    QString text =
        QStringLiteral("Saved %1 file(s) to %2. Removed %3 recording(s) and %4 screenshot(s) "
                       "from the server (%5 freed).")
            .arg(QString::number(answer.saved), folder, QString::number(answer.recordingsCleared),
                 QString::number(answer.screenshotsCleared),
                 formatBytes(double(answer.recordingBytes + answer.screenshotBytes)));
    const qint64 stayed = answer.recordingsNotSaved + answer.screenshotFilesNotSaved;
    // The count is appended only when something stayed on the server.
    if (stayed > 0)
        text += QStringLiteral(" %1 could not be saved yet and stay on the server.").arg(stayed);
    return text;
}

void MediaPanel::openSaveAndClear()
{
    // No-op when disabled or no workstation is set.
    if (!saveClearEnabled() || m_vmId.isEmpty())
        return;
    const QString employee = employeeText();
    Dialog dialog;
    dialog.title = QStringLiteral("Save & clear ") + employee;
    dialog.facts = {fact(QStringLiteral("Saves to"), m_archive.folder),
                    fact(QStringLiteral("Then removes"),
                         QStringLiteral("Only what was saved, from the server"))};
    dialog.text = QStringLiteral("Every recording and screenshot of %1 captured until now is first "
                                 "saved into your folder. Only the files that were saved are then "
                                 "removed from the server; anything that could not be saved stays "
                                 "there.")
                      .arg(employee);
    dialog.confirmText = QStringLiteral("Save & Clear");
    dialog.icon = QStringLiteral("save");
    // Exceptions from runSaveAndClear reach confirmDialog, so a UserError is shown in the dialog.
    openDialog(std::move(dialog), [this]() { return runSaveAndClear(); });
}

QCoro::Task<> MediaPanel::runSaveAndClear()
{
    const tasks::Guard guard = lifeGuard();
    // Copied before the await, so the report names the folder and workstation that were confirmed
    // even if bindings change meanwhile.
    const QString vmId = m_vmId;
    const QString folder = m_archive.folder;
    SaveAndClear run = m_saveAndClear;
    // Tests set m_saveAndClear; otherwise the process-wide archive sync does the work.
    if (!run)
        run = [](QString id) { return MediaArchiveSync::instance()->saveAndClear(std::move(id)); };
    QCoro::Task<ClearAnswer> clearing = run(vmId);
    const ClearAnswer answer = co_await std::move(clearing);
    if (!guard)
        co_return;
    // Only reached on success, since a throw skips it and the dialog stays open to show the
    // failure.
    closeDialogNow();
    // Files left on the server turn the notice into "info" instead of "success".
    const bool stayed = answer.recordingsNotSaved + answer.screenshotFilesNotSaved > 0;
    setNotice(stayed ? QStringLiteral("info") : QStringLiteral("success"),
              clearReport(answer, folder));
    afterSaveAndClear();
}

void MediaPanel::afterSaveAndClear()
{
    // Virtual: subclasses may reload more after a Save & Clear.
    reload();
    reloadRetention();
}
