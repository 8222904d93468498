#pragma once

#include "activity/audit_api.h"
#include "core/services.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>

class ApiClient;

// The Audit Trail tab of the Activity Logs page: the applied query (page, applied search,
// event type) and the search being typed, the loaded page of events with the names of their
// administrators and workstations, whether the signed-in administrator may export, and the
// export itself.
//
// Every change of the query loads again; a newer load supersedes an older one's answer, and a
// page past the last one (the total shrank) loads the last page instead. `start()` (once the
// view stands) reads the names and the own account and loads page 1.
class AuditTrailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int page READ page NOTIFY queryChanged)
    Q_PROPERTY(int pages READ pages NOTIFY loaded)
    Q_PROPERTY(qint64 total READ total NOTIFY loaded)
    Q_PROPERTY(QString footerText READ footerText NOTIFY loaded)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY loaded)
    Q_PROPERTY(bool canGoOn READ canGoOn NOTIFY loaded)
    Q_PROPERTY(QString draftSearch READ draftSearch WRITE setDraftSearch NOTIFY draftSearchChanged)
    Q_PROPERTY(QString appliedSearch READ appliedSearch NOTIFY queryChanged)
    Q_PROPERTY(QString eventType READ eventType NOTIFY queryChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY queryChanged)
    // [{value, label}]: "All Event Types" and the known types by their labels.
    Q_PROPERTY(QVariantList eventTypeOptions READ eventTypeOptions CONSTANT)
    // [{id, time, event, administrator, vm, source, result, resultTone}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY loaded)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loaded)
    Q_PROPERTY(bool namesFailed READ namesFailed NOTIFY namesChanged)
    Q_PROPERTY(QString namesNote READ namesNote CONSTANT)
    Q_PROPERTY(bool mayExport READ mayExport NOTIFY mayExportChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportChanged)
    // Where the last export was saved (empty until one succeeds).
    Q_PROPERTY(QString exportedFile READ exportedFile NOTIFY exportChanged)
    // "veltrapro-audit-logs-{UTC date}.csv", for the save dialog.
    Q_PROPERTY(QString exportFileName READ exportFileName NOTIFY exportChanged)

public:
    // The amber note shown while the names could not be loaded.
    static const QString namesNoteText;

    explicit AuditTrailController(QObject *parent = nullptr);
    ~AuditTrailController() override;

    // The services of the calls: those given here (tests), else the engine's (Services::of).
    void setServices(Services *services) { m_services = services; }
    // "Now" for the export's file name (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    int page() const { return m_page; }
    int pages() const;
    qint64 total() const { return m_total; }
    QString footerText() const;
    bool canGoBack() const { return m_page > 1; }
    bool canGoOn() const { return m_page < pages(); }
    QString draftSearch() const { return m_draft; }
    void setDraftSearch(const QString &text);
    QString appliedSearch() const { return m_search; }
    QString eventType() const { return m_eventType; }
    bool filtered() const { return !m_search.isEmpty() || !m_eventType.isEmpty(); }
    QVariantList eventTypeOptions() const;
    QVariantList rows() const;
    bool loading() const { return m_loading; }
    QString loadError() const { return m_loadError; }
    bool namesFailed() const { return m_namesFailed; }
    QString namesNote() const { return namesNoteText; }
    bool mayExport() const { return m_mayExport; }
    bool exporting() const { return m_exporting; }
    QString exportError() const { return m_exportError; }
    QString exportedFile() const { return m_exportedFile; }
    QString exportFileName() const;

    // Reads the names and the own account, and loads the first page. Once.
    Q_INVOKABLE void start();
    // Enter in the search box: the trimmed draft becomes the search, page 1.
    Q_INVOKABLE void applySearch();
    // A result chip: its term becomes both the draft and the search, page 1.
    Q_INVOKABLE void chooseResult(const QString &term);
    // An event type (empty for all), page 1.
    Q_INVOKABLE void chooseEventType(const QString &type);
    // Empties the search, the draft and the type; page 1.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // The file the save dialog answered: the export is written there as it arrives.
    Q_INVOKABLE void exportTo(const QUrl &file);

    // The export of the applied search and type into the file at `path` (the view's export,
    // awaitable for tests and the benchmark).
    [[nodiscard]] QCoro::Task<> exportToPath(QString path);

signals:
    void queryChanged();
    void draftSearchChanged();
    void loaded();
    void loadingChanged();
    void namesChanged();
    void mayExportChanged();
    void exportChanged();

private:
    ApiClient *api() const;
    void setQuery(int page, QString search, QString eventType);
    void reload();
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> loadNames();
    [[nodiscard]] QCoro::Task<> loadAccount();
    void setLoading(bool loading);

    QPointer<Services> m_services;
    std::function<QDateTime()> m_clock;
    bool m_started = false;

    int m_page = 1;
    QString m_draft;
    QString m_search;
    QString m_eventType;

    quint64 m_loadGeneration = 0;
    quint64 m_lifeGeneration = 0; // for the tasks that only need the object to stand
    bool m_loading = false;
    QString m_loadError;
    qint64 m_total = 0;
    QList<audit::Event> m_events; // as the service gave them; rows() names them

    QHash<QString, QString> m_adminNames;
    QHash<QString, QString> m_vmNames;
    bool m_namesFailed = false;

    bool m_mayExport = false;
    bool m_exporting = false;
    QString m_exportError;
    QString m_exportedFile;
};
