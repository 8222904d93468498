#pragma once

#include "media/media_archive_types.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
class DesktopBridge;

// Saves the service's pending recordings and screenshots into the archive folder the host
// keeps, and confirms each saved file back to the service (receipts). One per process: it
// lives as long as the process, so saving goes on while the window is hidden, and its session
// counters survive a sign-out and a new sign-in.
//
// Passes run every 60 s while started; a failed pass doubles the wait up to 10 min and a good
// one returns to 60 s. Passes never overlap: one asked for while another runs waits for it.
class MediaArchiveSync : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool started READ isStarted NOTIFY statusChanged)
    Q_PROPERTY(bool insideHost READ insideHost NOTIFY statusChanged)
    Q_PROPERTY(QString folder READ folderText NOTIFY statusChanged)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY statusChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastPassUtc READ lastPassUtc NOTIFY statusChanged)
    Q_PROPERTY(int savedThisSession READ savedThisSession NOTIFY statusChanged)
    Q_PROPERTY(qint64 savedBytesThisSession READ savedBytesThisSession NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY statusChanged)
    Q_PROPERTY(int passFiles READ passFiles NOTIFY statusChanged)
    Q_PROPERTY(qint64 passBytes READ passBytes NOTIFY statusChanged)
    Q_PROPERTY(bool hasServerStatus READ hasServerStatus NOTIFY statusChanged)
    Q_PROPERTY(qint64 pendingRecordings READ pendingRecordings NOTIFY statusChanged)
    Q_PROPERTY(qint64 pendingRecordingBytes READ pendingRecordingBytes NOTIFY statusChanged)
    Q_PROPERTY(qint64 pendingScreenshotFiles READ pendingScreenshotFiles NOTIFY statusChanged)
    Q_PROPERTY(QDateTime oldestPendingUtc READ oldestPendingUtc NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastSavedUtc READ lastSavedUtc NOTIFY statusChanged)
    Q_PROPERTY(QString lastSavedDevice READ lastSavedDevice NOTIFY statusChanged)
    Q_PROPERTY(bool intakePaused READ intakePaused NOTIFY statusChanged)
    Q_PROPERTY(qint64 serverFreeBytes READ serverFreeBytes NOTIFY statusChanged)
    Q_PROPERTY(qint64 serverTotalBytes READ serverTotalBytes NOTIFY statusChanged)

public:
    static constexpr int initialBackoffMs = 60'000;
    static constexpr int maxBackoffMs = 600'000;
    static constexpr int pageSize = 100;
    static constexpr int receiptBatchSize = 25;

    static const QString listFailure;
    static const QString downloadFailure;
    static const QString receiptsFailure;
    static const QString statusFailure;
    static const QString clearFailure;
    static const QString chooseFolderFirst;
    static const QString mismatchFailure;
    static const QString unknownDevice;

    // Tests make their own engines; the console uses instance().
    MediaArchiveSync(ApiClient *api, DesktopBridge *bridge, QObject *parent = nullptr);
    ~MediaArchiveSync() override;

    // The process's, on the process's API client (Services::instance()).
    static MediaArchiveSync *instance();
    static MediaArchiveSync *create(QQmlEngine *, QJSEngine *);

    // The zone that gives the day folders and file-name times (the computer's by default).
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

    // Once per sign-in: reads the folder and the device name, then passes at once and every
    // backoffMs after. Does nothing when already started.
    [[nodiscard]] QCoro::Task<> start();
    // No more scheduled passes; a pass in flight runs to its end.
    Q_INVOKABLE void stop();
    // Starts without waiting (for QML and the shell); failures end up in lastError.
    Q_INVOKABLE void startDetached();

    // The host's folder picker; a chosen folder starts a pass at once. Answers the folder, or
    // nothing when the picker was cancelled. Failures reach the caller.
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder();
    // Fetches the service's status; a failure keeps the old one.
    [[nodiscard]] QCoro::Task<> refreshServerStatus();
    // When started: the next pass (of every workstation) runs after `delayMs`.
    void schedule(int delayMs);
    // Saves recordings then screenshots (of one workstation when given); answers the number of
    // files saved. Waits for a pass in flight first.
    [[nodiscard]] QCoro::Task<int> runPass(std::optional<QString> vmId = std::nullopt);
    // Saves every pending file of one kind; answers how many were saved.
    [[nodiscard]] QCoro::Task<int> saveKind(QString kind, std::optional<QString> vmId);
    // Saves one workstation's files, then has the service clear what was captured until the
    // moment this was asked for and has been saved.
    [[nodiscard]] QCoro::Task<ClearAnswer> saveAndClear(QString vmId);

    bool isStarted() const { return m_started; }
    bool insideHost() const;
    std::optional<QString> folder() const { return m_folder; }
    QString folderText() const { return m_folder.value_or(QString()); }
    bool hasFolder() const { return m_folder.has_value(); }
    bool isRunning() const { return m_running; }
    QDateTime lastPassUtc() const { return m_lastPassUtc; }
    int savedThisSession() const { return m_savedThisSession; }
    qint64 savedBytesThisSession() const { return m_savedBytesThisSession; }
    QString lastError() const { return m_lastError; }
    int passFiles() const { return m_passFiles; }
    qint64 passBytes() const { return m_passBytes; }
    const std::optional<ArchiveServerStatus> &server() const { return m_server; }
    bool hasServerStatus() const { return m_server.has_value(); }
    qint64 pendingRecordings() const
    {
        return serverValue(&ArchiveServerStatus::pendingRecordings);
    }
    qint64 pendingRecordingBytes() const
    {
        return serverValue(&ArchiveServerStatus::pendingRecordingBytes);
    }
    qint64 pendingScreenshotFiles() const
    {
        return serverValue(&ArchiveServerStatus::pendingScreenshotFiles);
    }
    QDateTime oldestPendingUtc() const
    {
        return serverValue(&ArchiveServerStatus::oldestPendingUtc);
    }
    QDateTime lastSavedUtc() const { return serverValue(&ArchiveServerStatus::lastSavedUtc); }
    QString lastSavedDevice() const { return serverValue(&ArchiveServerStatus::lastSavedDevice); }
    bool intakePaused() const { return serverValue(&ArchiveServerStatus::intakePaused); }
    qint64 serverFreeBytes() const { return serverValue(&ArchiveServerStatus::serverFreeBytes); }
    qint64 serverTotalBytes() const { return serverValue(&ArchiveServerStatus::serverTotalBytes); }

    int backoffMs() const { return m_backoffMs; }
    // The delay the pending timer was set with, or -1 when no pass is scheduled.
    int scheduledDelayMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }
    bool isPassing() const { return m_passing; }

signals:
    // Any member of the status changed.
    void statusChanged();
    // A pass (scheduled or asked for) has ended, well or not.
    void passFinished();

private:
    template<typename T> T serverValue(T ArchiveServerStatus::*member) const
    {
        return m_server ? (*m_server).*member : T();
    }

    [[nodiscard]] QCoro::Task<int> passBody(std::optional<QString> vmId);
    [[nodiscard]] QCoro::Task<PendingPage> listPending(QString kind, QString cursor);
    // The file's bytes; a body longer than the announced size (plus a margin, so that the
    // length check can say by how much) is refused while it arrives.
    [[nodiscard]] QCoro::Task<QByteArray> download(QString path, std::optional<qint64> sizeBytes);
    [[nodiscard]] QCoro::Task<> postReceipts(QList<ReceiptItem> batch);
    [[nodiscard]] QCoro::Task<> runScheduledPass();
    void setLastError(const QString &message);
    void changed() { emit statusChanged(); }

    QPointer<ApiClient> m_api;
    QPointer<DesktopBridge> m_bridge;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QTimer m_timer;

    bool m_started = false;
    // Counts starts and stops (sign-ins and sign-outs): a pass that began under one sign-in ends
    // at its next step once it changes, so it never goes on with the next administrator's token.
    quint64 m_signIn = 0;
    int m_backoffMs = initialBackoffMs;
    bool m_passing = false;
    bool m_askedDuringPass = false; // schedule() was called while a pass ran
    std::optional<QString> m_device;

    std::optional<QString> m_folder;
    bool m_running = false;
    QDateTime m_lastPassUtc;
    int m_savedThisSession = 0;
    qint64 m_savedBytesThisSession = 0;
    QString m_lastError;
    std::optional<ArchiveServerStatus> m_server;
    int m_passFiles = 0;
    qint64 m_passBytes = 0;
};
