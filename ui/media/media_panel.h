#pragma once

#include "core/services.h"
#include "core/tasks.h"
#include "media/media_archive_types.h"
#include "media/media_browser_api.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

class ApiClient;

// What the recordings and screenshots panels share: one workstation's media, a page at a time,
// with its selection, the notice, the deletion dialog and its two-phase bulk deletion, the one
// background job followed, the retention chip and "Save & Clear".
//
// A panel belongs to one workstation: a view makes a new one when the workstation changes.
//
// The deletion dialog is the controller's: open()/close() follow `dialogOpen`; the view's
// confirmation calls confirmDialog() and shows dialogFailed()'s message.
//
//     DeletionConfirmDialog {
//         title: panel.dialogTitle; facts: panel.dialogFacts; text: panel.dialogText
//         confirmText: panel.dialogConfirmText; typedConfirmation: panel.dialogTypedConfirmation
//         onConfirmed: panel.confirmDialog()
//     }
class MediaPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A recordings or screenshots panel")

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(
        QString employeeName READ employeeName WRITE setEmployeeName NOTIFY employeeNameChanged)
    // The deleting capability of this kind, bound by the view to the capability set as it loads.
    Q_PROPERTY(bool canDelete READ canDelete WRITE setCanDelete NOTIFY canDeleteChanged)
    // Bulk deletion may start: allowed, and no background job is being followed (a second job
    // would take the first one's place and its end would never be reported).
    Q_PROPERTY(bool bulkDeletionAllowed READ bulkDeletionAllowed NOTIFY bulkDeletionChanged)

    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(double totalCount READ totalCount NOTIFY loadChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadChanged)
    Q_PROPERTY(int pageSize READ pageSize CONSTANT)
    // The ids of the loaded page, in its order.
    Q_PROPERTY(QStringList pageIds READ pageIds NOTIFY loadChanged)

    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // Qt.Unchecked, Qt.PartiallyChecked or Qt.Checked for the loaded page.
    Q_PROPERTY(int selectAllState READ selectAllState NOTIFY selectionChanged)

    // "success", "error", "info" or empty.
    Q_PROPERTY(QString noticeTone READ noticeTone NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)

    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QVariantList dialogFacts READ dialogFacts NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogConfirmText READ dialogConfirmText NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTypedConfirmation READ dialogTypedConfirmation NOTIFY dialogChanged)
    // "delete" for deletions, "save" for Save & Clear.
    Q_PROPERTY(QString dialogIcon READ dialogIcon NOTIFY dialogChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY countingChanged)

    // The background deletion job being followed, empty when none.
    Q_PROPERTY(QString jobId READ jobId NOTIFY bulkDeletionChanged)

    Q_PROPERTY(QString retentionText READ retentionText NOTIFY retentionChanged)
    Q_PROPERTY(QString retentionError READ retentionError NOTIFY retentionChanged)
    // The retention dialog the chip opens (see registerRetentionDialog); empty when none.
    Q_PROPERTY(QUrl retentionDialogSource READ retentionDialogSource CONSTANT)
    Q_PROPERTY(bool hasRetentionDialog READ hasRetentionDialog CONSTANT)
    // "recordings" or "screenshots": the kind the retention dialog is opened on.
    Q_PROPERTY(QString kindKey READ kindKey CONSTANT)

    // The archive's state, bound by the view to MediaArchiveSync.
    Q_PROPERTY(bool archiveInsideHost READ archiveInsideHost WRITE setArchiveInsideHost NOTIFY
                   archiveChanged)
    Q_PROPERTY(
        bool archiveHasFolder READ archiveHasFolder WRITE setArchiveHasFolder NOTIFY archiveChanged)
    Q_PROPERTY(
        bool archiveRunning READ archiveRunning WRITE setArchiveRunning NOTIFY archiveChanged)
    Q_PROPERTY(
        QString archiveFolder READ archiveFolder WRITE setArchiveFolder NOTIFY archiveChanged)
    Q_PROPERTY(bool saveClearEnabled READ saveClearEnabled NOTIFY archiveChanged)
    // Why "Save & Clear" is disabled (its tooltip); empty when it is not, or only while a pass
    // runs.
    Q_PROPERTY(QString saveClearHint READ saveClearHint NOTIFY archiveChanged)

public:
    using Kind = media_browser::MediaKind;
    using SaveAndClear = std::function<QCoro::Task<ClearAnswer>(QString vmId)>;

    explicit MediaPanel(Kind kind, QObject *parent = nullptr);
    ~MediaPanel() override;

    // The services of the calls: those given here (tests), else the engine's (Services::of).
    void setServices(Services *services) { m_services = services; }
    Services *services() const;
    ApiClient *api() const;
    // The save-and-clear of the archive; by default the process's MediaArchiveSync.
    void setSaveAndClear(SaveAndClear run) { m_saveAndClear = std::move(run); }

    Kind kind() const { return m_kind; }
    QString kindKey() const;

    // The view the retention chip opens, made with the property `kind` ("recordings" or
    // "screenshots"), opened with open(), and telling `saved()` after a policy was stored. Call
    // before a browser is made.
    static void registerRetentionDialog(const QUrl &source);
    static QUrl retentionDialogSource();
    static bool hasRetentionDialog() { return !retentionDialogSource().isEmpty(); }
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString employeeName() const { return m_employeeName; }
    void setEmployeeName(const QString &name);
    // The employee's name, or "this employee".
    QString employeeText() const;
    bool canDelete() const { return m_canDelete; }
    void setCanDelete(bool can);
    bool bulkDeletionAllowed() const { return m_canDelete && m_jobId.isEmpty(); }

    int page() const { return m_page; }
    void setPage(int page);
    double totalCount() const { return double(m_totalCount); }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool loadFailed() const { return m_loadFailed; }
    QString errorText() const { return m_errorText; }
    int pageSize() const { return media_browser::pageSize; }
    QStringList pageIds() const { return m_pageIds; }

    QStringList selectedIds() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    int selectAllState() const;
    Q_INVOKABLE bool isSelected(const QString &id) const { return m_selected.contains(id); }
    Q_INVOKABLE void setSelected(const QString &id, bool selected);
    Q_INVOKABLE void setSelection(const QStringList &ids);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void clearSelection();

    QString noticeTone() const { return m_noticeTone; }
    QString noticeText() const { return m_noticeText; }
    Q_INVOKABLE void dismissNotice();

    bool dialogOpen() const { return m_dialog.open; }
    QString dialogTitle() const { return m_dialog.title; }
    QVariantList dialogFacts() const { return m_dialog.facts; }
    QString dialogText() const { return m_dialog.text; }
    QString dialogConfirmText() const { return m_dialog.confirmText; }
    QString dialogTypedConfirmation() const { return m_dialog.typed; }
    QString dialogIcon() const { return m_dialog.icon; }
    bool counting() const { return m_counting; }
    // Runs the open dialog's action; its failure comes back as dialogFailed().
    Q_INVOKABLE void confirmDialog();
    // Cancel, Escape, the close button (the view keeps them from closing while busy).
    Q_INVOKABLE void closeDialog();

    QString jobId() const { return m_jobId; }
    // The followed job ended: its fields as the service sent them.
    Q_INVOKABLE void jobFinished(const QVariantMap &job);

    QString retentionText() const;
    QString retentionError() const { return m_retentionError; }
    Q_INVOKABLE void reloadRetention();

    bool archiveInsideHost() const { return m_archive.insideHost; }
    void setArchiveInsideHost(bool inside);
    bool archiveHasFolder() const { return m_archive.hasFolder; }
    void setArchiveHasFolder(bool has);
    bool archiveRunning() const { return m_archive.running; }
    void setArchiveRunning(bool running);
    QString archiveFolder() const { return m_archive.folder; }
    void setArchiveFolder(const QString &folder);
    bool saveClearEnabled() const;
    QString saveClearHint() const;
    // Opens the Save & Clear confirmation (when enabled).
    Q_INVOKABLE void openSaveAndClear();

    // Loads the current page again (and whatever the kind loads with it).
    Q_INVOKABLE void reload();
    // The load under way, for tests: it ends when the newest load's answer is in.
    [[nodiscard]] QCoro::Task<> loadNow();
    // The dialog's action, for tests; throws what the dialog would show.
    [[nodiscard]] QCoro::Task<> confirmNow();

    // The Save & Clear report of an answer.
    static QString clearReport(const ClearAnswer &answer, const QString &folder);
    // "Auto delete after 30 days · 1.2 GB": the chip of a loaded overview.
    static QString retentionChipText(const media_browser::RetentionPolicy &policy, qint64 bytes);
    // "{n} hour(s)" up to 48 hours or when not whole days, else "{d} day(s)".
    static QString retentionPeriod(double hours);

signals:
    void vmIdChanged();
    void employeeNameChanged();
    void canDeleteChanged();
    void bulkDeletionChanged();
    void pageChanged();
    void loadChanged();
    void selectionChanged();
    void noticeChanged();
    void dialogChanged();
    void countingChanged();
    void retentionChanged();
    void archiveChanged();
    // The dialog's action failed; the dialog stays open and shows the message.
    void dialogFailed(const QString &message);

protected:
    // The kind's own loading: fetch what the page shows and apply it with applyPage (or fail
    // with failLoad) unless `generation` is no longer loadGeneration().
    [[nodiscard]] virtual QCoro::Task<> fetchPage(quint64 generation) = 0;
    // The ids of a newly loaded page: prunes the selection, ends the loading.
    void applyPage(quint64 generation, QStringList ids, qint64 totalCount);
    void failLoad(quint64 generation, const QString &message);
    // A message in the panel's red box that is not a load failure (empty clears it).
    void showError(const QString &message);
    // The last page for the total, when the page came back empty past the end: true when the
    // page moved (a new load has started).
    bool moveToLastPageIfPast(qint64 totalCount, int itemsOnPage);
    quint64 loadGeneration() const { return m_loadGeneration; }

    void setNotice(const QString &tone, const QString &text);

    // The dialog's content and what confirming does; the action throws what the dialog shows.
    struct Dialog
    {
        bool open = false;
        QString title;
        QVariantList facts; // {label, value}
        QString text;
        QString confirmText;
        QString typed;
        QString icon = QStringLiteral("delete");
    };
    using Action = std::function<QCoro::Task<>()>;
    void openDialog(Dialog dialog, Action action);
    static QVariantMap fact(const QString &label, const QString &value);

    // A bulk deletion: the texts of the kind once the count is known.
    struct BulkTexts
    {
        QString countFailure; // when the failure carries no message
        QString nothingThere; // info notice when the count is 0
        // What reloads after a count of 0; the page alone when unset.
        std::function<void()> reloadAfterNothing = {};
    };
    using DialogForPreview = std::function<Dialog(const media_browser::DeletionPreview &)>;
    using OutcomeHandler = std::function<void(const media_browser::BulkResult &,
                                              const media_browser::DeletionSelection &)>;
    // Counts the selection, then opens the dialog made for the count; confirming sends the
    // deletion with the count's instant and count and hands the outcome to `handled` (which
    // closes the dialog); SelectionChanged fails the confirmation with the service's message
    // after `onChanged`.
    [[nodiscard]] QCoro::Task<> startBulkDeletion(media_browser::DeletionSelection selection,
                                                  BulkTexts texts, DialogForPreview dialogFor,
                                                  std::function<void()> onChanged,
                                                  OutcomeHandler handled);
    void startDetached(QCoro::Task<> task, const char *what);
    // Follow a queued job (bulk deletion is then disabled until it ends).
    void followJob(const QString &jobId);
    // The kind's texts and steps when the followed job ended.
    virtual void onJobFinished(const QVariantMap &job) = 0;
    // After Save & Clear reported: the page and the retention overview again.
    virtual void afterSaveAndClear();

    void closeDialogNow();
    // Holds while the panel stands (for tasks that no generation replaces).
    tasks::Guard lifeGuard() const { return tasks::Guard(this, m_life); }

private:
    [[nodiscard]] QCoro::Task<> loadRetention();
    [[nodiscard]] QCoro::Task<> runSaveAndClear();

    Kind m_kind;
    QPointer<Services> m_services;
    SaveAndClear m_saveAndClear;
    quint64 m_life = 0;

    QString m_vmId;
    QString m_employeeName;
    bool m_canDelete = false;

    int m_page = 1;
    qint64 m_totalCount = 0;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_loadFailed = false;
    QString m_errorText;
    QStringList m_pageIds;
    quint64 m_loadGeneration = 0;

    QStringList m_selected;
    QString m_noticeTone;
    QString m_noticeText;

    Dialog m_dialog;
    Action m_action;
    quint64 m_dialogGeneration = 0;
    bool m_counting = false;

    QString m_jobId;

    bool m_retentionLoading = true;
    std::optional<media_browser::RetentionOverview> m_retention;
    QString m_retentionError;
    quint64 m_retentionGeneration = 0;

    struct Archive
    {
        bool insideHost = false;
        bool hasFolder = false;
        bool running = false;
        QString folder;
    } m_archive;
};
