/*
 * Backs the screen-recordings list of one workstation. RecordingsPanel fetches a page through
 * media_browser and hands its items to RecordingRows, while MediaPanel supplies paging, selection,
 * dialogs and notices. RecordingRows owns the page's recordings but asks the panel for each row's
 * detail text and its selected and playing marks, so selectionChanged and playingChanged both make
 * it re-emit dataChanged over every row. Playback goes through ClipPlayer, and a generation
 * counter lets a newer play or a close drop a download that arrives late. Every deletion, single
 * or bulk, ends in afterDeletion, which closes the player if its clip went, clears the selection
 * and reloads the page and retention.
 */
#include "media/recordings_panel.h"

#include "core/errors.h"
#include "media/screenshot_rules.h"
#include "shell/design/format_bytes.h"
#include "shell/design/list_page_rules.h"
#include "shell/design/short_duration.h"

#include <QLocale>
#include <cmath>

using media_browser::BulkResult;
using media_browser::DeletionPreview;
using media_browser::DeletionSelection;
using media_browser::Recording;

namespace {

// Plain digits with no locale grouping, so dialog counts read like 1234, while titleText goes
// through QLocale and can show grouped digits.
QString countText(qint64 n)
{
    return QString::number(n);
}

} // namespace

// Parented to the panel, so Qt deletes the model with it; m_panel is read for per-row texts and
// marks, so the model must not outlive the panel.
RecordingRows::RecordingRows(RecordingsPanel *panel)
    : QAbstractListModel(panel)
    , m_panel(panel)
{}

// A flat list: only the invisible root has children, one per recording on the loaded page.
int RecordingRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_recordings.size());
}

QVariant RecordingRows::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes from another model, rows out of range and child indexes, so the
    // at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Recording &r = m_recordings.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case StartTextRole:
        // Texts are built at read time; only the raw Recording is stored per row.
        return RecordingsPanel::localTimeText(r.startedUtc);
    case DetailTextRole:
        return m_panel->detailText(r);
    case OnDemandRole:
        return r.onDemand;
    // Selection and playing are not stored in the model; they are asked of the panel, which is why
    // marksChanged has to re-announce them whenever either changes.
    case SelectedRole:
        return m_panel->isSelected(r.id);
    case PlayingRole:
        return m_panel->playingId() == r.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordingRows::roleNames() const
{
    // These are the names QML delegates bind to, such as recordingId; renaming one breaks the
    // bindings that use it.
    return {{IdRole, "recordingId"},        {StartTextRole, "startText"},
            {DetailTextRole, "detailText"}, {OnDemandRole, "onDemand"},
            {SelectedRole, "selected"},     {PlayingRole, "playing"}};
}

void RecordingRows::setRecordings(QList<Recording> recordings)
{
    // A full reset rather than inserts and removals, because a page load replaces every row and
    // views must drop any index they hold.
    beginResetModel();
    m_recordings = std::move(recordings);
    endResetModel();
}

void RecordingRows::marksChanged()
{
    // An empty page has no index(0), so nothing is emitted. Only the two mark roles are named, so
    // views need not re-read the start and detail texts.
    if (!m_recordings.isEmpty())
        emit dataChanged(index(0), index(int(m_recordings.size()) - 1),
                         {SelectedRole, PlayingRole});
}

RecordingsPanel::RecordingsPanel(QObject *parent)
    : MediaPanel(Kind::Recordings, parent)
    , m_rows(new RecordingRows(this))
    , m_player(new ClipPlayer(this))
{
    // Both marks live on the panel, so the model is told to refresh them when either one changes.
    connect(this, &MediaPanel::selectionChanged, m_rows, &RecordingRows::marksChanged);
    connect(this, &RecordingsPanel::playingChanged, m_rows, &RecordingRows::marksChanged);
}

RecordingsPanel::~RecordingsPanel()
{
    // Leaving the panel releases the clip.
    m_player->release();
}

QString RecordingsPanel::shortDuration(double seconds)
{
    return formatShortDuration(seconds);
}

QString RecordingsPanel::localTimeText(const QDateTime &utc)
{
    // Written as the screenshots' times are.
    return screenshot_rules::localDateTime(utc);
}

// Duration, a middle dot, then the size; for example, 125 seconds gives "2m 5s · " followed by
// formatBytes' text for sizeBytes.
QString RecordingsPanel::detailText(const Recording &r) const
{
    return shortDuration(r.durationSeconds) + QStringLiteral(" · ") +
           formatBytes(double(r.sizeBytes));
}

// A linear scan of the loaded page only. It returns a copy, so callers keep it after the rows are
// replaced, and nullopt for an id that is not on this page, such as a stale click after a reload.
std::optional<Recording> RecordingsPanel::find(const QString &id) const
{
    for (const Recording &r : m_rows->recordings())
        if (r.id == id)
            return r;
    return std::nullopt;
}

QString RecordingsPanel::titleText() const
{
    // The title grows in steps: bare until a successful load with items, then the grand total,
    // then the bytes of the rows held here.
    QString title = QStringLiteral("SCREEN RECORDINGS");
    const qint64 total = qint64(totalCount());
    // Before a load, after a failed load or with zero recordings, no counts are shown.
    if (!loaded() || loadFailed() || total <= 0)
        return title;
    // Bytes are summed over the loaded page only; no byte total for all pages is available here.
    qint64 bytes = 0;
    for (const Recording &r : m_rows->recordings())
        bytes += r.sizeBytes;
    title += QStringLiteral(" · ") + QLocale().toString(total);
    // With a total of 250 and 100 rows loaded, the text is "SCREEN RECORDINGS · 250 · <size> on
    // this page". With 40 in total and all 40 loaded, the suffix is dropped, because the sum then
    // covers everything.
    if (total > m_rows->recordings().size())
        title +=
            QStringLiteral(" · ") + formatBytes(double(bytes)) + QStringLiteral(" on this page");
    else
        title += QStringLiteral(" · ") + formatBytes(double(bytes));
    return title;
}

double RecordingsPanel::selectedBytes() const
{
    // Only selected ids that are among the current rows add bytes; a selected id that is not on
    // this page adds nothing.
    qint64 bytes = 0;
    for (const Recording &r : m_rows->recordings())
        if (isSelected(r.id))
            bytes += r.sizeBytes;
    return double(bytes);
}

// Runs for one load generation. A UserError from listRecordings is captured into failure instead
// of escaping, so the guard and generation checks below run on both paths.
QCoro::Task<> RecordingsPanel::fetchPage(quint64 generation)
{
    // Checked after the await; if it no longer holds, the coroutine returns without touching the
    // panel.
    const tasks::Guard guard = lifeGuard();
    media_browser::RecordingsPage answer;
    QString failure;
    try {
        QCoro::Task<media_browser::RecordingsPage> reading =
            media_browser::listRecordings(api(), vmId(), page());
        answer = co_await std::move(reading);
    } catch (const UserError &e) {
        failure = e.message();
    }
    // A newer load bumps loadGeneration, so an older answer that arrives late is dropped instead
    // of overwriting the newer page.
    if (!guard || generation != loadGeneration())
        co_return;
    if (!failure.isEmpty()) {
        // The rows are emptied before failLoad, so the list does not keep showing the previous
        // page under the error.
        m_rows->setRecordings({});
        failLoad(generation, failure);
        co_return;
    }
    // The page vanished (deletions elsewhere): the last page that has items.
    if (moveToLastPageIfPast(answer.totalCount, int(answer.items.size())))
        co_return;
    // The ids are collected before the items are moved into the model, because answer.items is not
    // usable after the move.
    QStringList ids;
    ids.reserve(answer.items.size());
    for (const Recording &r : std::as_const(answer.items))
        ids.append(r.id);
    m_rows->setRecordings(std::move(answer.items));
    // The rows are in place before applyPage runs, so any title or byte total read after it sums
    // the new page.
    applyPage(generation, std::move(ids), answer.totalCount);
}

void RecordingsPanel::refresh()
{
    reload();
    reloadRetention();
}

QString RecordingsPanel::playerStartText() const
{
    // Empty when nothing is open. While the clip downloads, m_playing is already set, so the start
    // time shows during loading.
    return m_playing ? localTimeText(m_playing->startedUtc) : QString();
}

QString RecordingsPanel::playerDetailText() const
{
    if (!m_playing)
        return {};
    // For example, a 65-second on-demand recording reads "1m 5s · <size> · On-demand".
    return detailText(*m_playing) +
           (m_playing->onDemand ? QStringLiteral(" · On-demand") : QString());
}

// QML cannot await, so the task is handed to startDetached together with a label of what it was
// doing.
void RecordingsPanel::play(const QString &recordingId)
{
    startDetached(playNow(recordingId), "play a recording");
}

// The id is taken by value because the coroutine can outlive the caller's argument.
QCoro::Task<> RecordingsPanel::playNow(QString recordingId)
{
    const std::optional<Recording> recording = find(recordingId);
    // An id that is not on the loaded page is ignored, and the player state stays as it was.
    if (!recording)
        co_return;
    // The clip played before goes first; an answer for it that comes late is dropped.
    m_player->release();
    // Each play takes a new generation. A later play or closePlayer bumps it again, which makes
    // this guard fail and drops this download.
    const tasks::Guard guard(this, ++m_playGeneration);
    // Set before the download, so the player opens at once in its loading state with this
    // recording's texts.
    m_playing = recording;
    m_playerLoading = true;
    // Clears an earlier play error from the panel.
    showError({});
    emit playingChanged();
    QByteArray bytes;
    QString failure;
    try {
        QCoro::Task<QByteArray> fetching = media_browser::fetchRecording(api(), recordingId);
        bytes = co_await std::move(fetching);
    } catch (const UserError &e) {
        failure = e.message();
    }
    // The panel is gone or another play or close has happened; the player state then belongs to
    // that newer request.
    if (!guard)
        co_return;
    m_playerLoading = false;
    if (!failure.isEmpty()) {
        // The message goes to the panel's red box; the player closes.
        m_playing.reset();
        emit playingChanged();
        showError(failure);
        co_return;
    }
    // Loaded only after the guard passed, so a stale download never replaces a newer clip.
    m_player->load(std::move(bytes), QStringLiteral("recording.mp4"));
    // Emitted again because playerLoading now reads false.
    emit playingChanged();
}

void RecordingsPanel::closePlayer()
{
    // The generation is bumped first, so a playNow still in flight fails its guard and never loads
    // its bytes after the close.
    ++m_playGeneration;
    m_player->release();
    // If the player is already closed, nothing is emitted, so repeated closes, such as those from
    // afterDeletion, do not stir the view.
    if (!m_playing && !m_playerLoading)
        return;
    m_playing.reset();
    m_playerLoading = false;
    emit playingChanged();
}

void RecordingsPanel::deleteOne(const QString &recordingId)
{
    // Without delete permission, nothing opens.
    if (!canDelete())
        return;
    const std::optional<Recording> recording = find(recordingId);
    if (!recording)
        return;
    Dialog dialog;
    dialog.title = QStringLiteral("Delete recording");
    dialog.facts = {
        fact(QStringLiteral("Recording"), localTimeText(recording->startedUtc)),
        fact(QStringLiteral("Employee"), employeeText()),
        fact(QStringLiteral("Length"), shortDuration(recording->durationSeconds)),
        fact(QStringLiteral("Storage freed"), formatBytes(double(recording->sizeBytes)))};
    dialog.text =
        QStringLiteral("The recording and its video file are permanently deleted. This "
                       "cannot be undone, and the deletion is recorded in the audit log.");
    dialog.confirmText = QStringLiteral("Delete recording");
    // The recording is copied into the lambda because the rows may be replaced before it runs.
    const Recording r = *recording;
    openDialog(std::move(dialog), [this, r]() -> QCoro::Task<> {
        // Exceptions from deleteRecording are not caught here; they propagate out of this task to
        // whatever awaits it.
        const tasks::Guard alive = lifeGuard();
        QCoro::Task<> deleting = media_browser::deleteRecording(api(), r.id);
        co_await std::move(deleting);
        if (!alive)
            co_return;
        setNotice(
            QStringLiteral("success"),
            QStringLiteral("Recording deleted · %1 freed.").arg(formatBytes(double(r.sizeBytes))));
        // false: only this id counts as deleted, so the player closes only if it held this
        // recording, and the current page reloads.
        afterDeletion({r.id}, false);
    });
}

void RecordingsPanel::deleteAll()
{
    startDetached(deleteAllNow(), "count the recordings to delete");
}

void RecordingsPanel::deleteSelected()
{
    startDetached(deleteSelectedNow(), "count the selected recordings");
}

QCoro::Task<> RecordingsPanel::deleteAllNow()
{
    // With ids left empty, the selection stands for all of the workstation's recordings, as its
    // scope says; handled later treats empty ids as everything.
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.scope = QStringLiteral("all recordings for ") + employeeText();
    QCoro::Task<> running =
        bulk(selection, QStringLiteral("Delete all recordings for ") + employeeText());
    co_await std::move(running);
}

QCoro::Task<> RecordingsPanel::deleteSelectedNow()
{
    // A snapshot of the selection at the time of the call; an empty selection opens nothing.
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        co_return;
    const qint64 n = ids.size();
    DeletionSelection selection;
    selection.vmId = vmId();
    selection.ids = ids;
    // For example, 3 ids give the scope "3 selected" and a title of "Delete 3 selected" followed
    // by countedNoun's wording.
    selection.scope = QStringLiteral("%1 selected").arg(n);
    QCoro::Task<> running =
        bulk(selection, QStringLiteral("Delete %1 selected %2")
                            .arg(n)
                            .arg(list_page::countedNoun(n, QStringLiteral("recording"))));
    co_await std::move(running);
}

// Hands startBulkDeletion the selection, the failure and empty texts, a dialog builder fed with
// the preview, a reload callback and a result handler.
QCoro::Task<> RecordingsPanel::bulk(DeletionSelection selection, QString title)
{
    BulkTexts texts{QStringLiteral("Could not count the recordings."),
                    QStringLiteral("There is nothing to delete.")};
    const QString employee = employeeText();
    // title and employee are captured by value, so the builder still has them when it runs after
    // this frame has suspended.
    auto dialogFor = [title, employee](const DeletionPreview &preview) {
        Dialog dialog;
        dialog.title = title;
        dialog.facts = {fact(QStringLiteral("Recordings"), countText(preview.count)),
                        fact(QStringLiteral("Employee"), employee),
                        fact(QStringLiteral("Storage freed"), formatBytes(double(preview.bytes)))};
        // For example, a preview count of 5 gives "All 5 recordings …" followed by whatever
        // backgroundSentence adds for 5.
        dialog.text =
            QStringLiteral("All %1 recordings and their video files are permanently "
                           "deleted. This cannot be undone. Recordings uploaded after you "
                           "opened this dialog are not included.")
                .arg(countText(preview.count)) +
            list_page::backgroundSentence(preview.count);
        dialog.confirmText =
            QStringLiteral("Delete %1 %2")
                .arg(countText(preview.count),
                     list_page::countedNoun(preview.count, QStringLiteral("recording")));
        dialog.typed = list_page::confirmationText(preview.count);
        return dialog;
    };
    // sent is the selection as it was sent: its ids tell afterDeletion what went, and empty ids
    // mean the whole workstation.
    auto handled = [this](const BulkResult &result, const DeletionSelection &sent) {
        switch (result.outcome) {
        // Queued means the work continues as a background job, so nothing reloads yet;
        // onJobFinished does that when the job ends.
        case BulkResult::Outcome::Queued:
            followJob(result.jobId);
            closeDialogNow();
            clearSelection();
            return;
        case BulkResult::Outcome::Deleted:
            setNotice(QStringLiteral("success"),
                      QStringLiteral("Deleted %1 %2 · %3 freed.")
                          .arg(countText(result.count),
                               list_page::countedNoun(result.count, QStringLiteral("recording")),
                               formatBytes(double(result.bytes))));
            break;
        // Any other outcome is reported as nothing left, but afterDeletion still runs, since the
        // list may be stale.
        default:
            setNotice(QStringLiteral("success"),
                      QStringLiteral("There was nothing left to delete."));
            break;
        }
        // Deleting two selected ids passes them with all set to false; deleting everything passes
        // empty ids with all set to true, which also closes any player.
        afterDeletion(sent.ids, sent.ids.isEmpty());
    };
    QCoro::Task<> running = startBulkDeletion(
        std::move(selection), texts, dialogFor, [this] { reload(); }, handled);
    co_await std::move(running);
}

// The job map is read by key: processedItems and bytesFreed as numbers, status and error as text.
// Any status other than Completed is reported as stopped.
void RecordingsPanel::onJobFinished(const QVariantMap &job)
{
    const qint64 processed = qint64(job.value(QStringLiteral("processedItems")).toDouble());
    if (job.value(QStringLiteral("status")).toString() == QLatin1String("Completed")) {
        setNotice(QStringLiteral("success"),
                  QStringLiteral("Deleted %1 recordings · %2 freed.")
                      .arg(countText(processed),
                           formatBytes(job.value(QStringLiteral("bytesFreed")).toDouble())));
    } else {
        QString error = job.value(QStringLiteral("error")).toString().trimmed();
        // Blank error text is replaced, so the sentence never has an empty gap after the colon.
        if (error.isEmpty())
            error = QStringLiteral("unknown error");
        setNotice(QStringLiteral("error"),
                  QStringLiteral("The background deletion stopped after %1 recordings: %2. Nothing "
                                 "else was changed; you can run it again.")
                      .arg(countText(processed), error));
    }
    // A job's ids are not known here, so everything counts as deleted: any open player closes and
    // the list returns to page 1.
    afterDeletion({}, true);
}

void RecordingsPanel::afterDeletion(const QStringList &ids, bool all)
{
    // The player closes only when its recording was among the deleted ids or everything went.
    if (m_playing && (all || ids.contains(m_playing->id)))
        closePlayer();
    clearSelection();
    closeDialogNow();
    // After deleting everything, page 1 is the page to show; setPage loads it, so reload is not
    // called as well. Otherwise the current page is fetched again.
    if (all && page() != 1)
        setPage(1);
    else
        reload();
    // Retention figures change with any deletion, so they reload in every case.
    reloadRetention();
}
