#pragma once

#include "core/poll_guard.h"
#include "core/services.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

// Follows one background deletion job of the service until it ends: it reads the job at once and
// then every 2 seconds (never while the previous read waits; a failed read is ignored and the
// polling goes on). The first time the job reads `Completed` or `Failed` it emits finished() with
// the job, once, and stops. It stops when its job changes or when it goes (its view closed); the
// job itself goes on in the service.
//
//     DeletionJobFollower {
//         jobId: panel.followedJob
//         onFinished: job => panel.jobFinished(job)
//     }
//
// The job is read from `jobPath` + the job's id (percent-encoded), by default the data retention
// jobs that the recordings and screenshots browsers queue; a caller with another kind of job sets
// its own path, or (C++) a reader of its own.
class DeletionJobFollower : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString jobId READ jobId WRITE setJobId NOTIFY jobIdChanged)
    Q_PROPERTY(QString jobPath READ jobPath WRITE setJobPath NOTIFY jobPathChanged)
    // Polling (a job is set and has not finished).
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    // A read of the job has come back.
    Q_PROPERTY(bool answered READ answered NOTIFY jobChanged)
    Q_PROPERTY(QString status READ status NOTIFY jobChanged)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY jobChanged)
    Q_PROPERTY(double processedItems READ processedItems NOTIFY jobChanged)
    Q_PROPERTY(double totalItems READ totalItems NOTIFY jobChanged)
    Q_PROPERTY(double bytesFreed READ bytesFreed NOTIFY jobChanged)
    // round(100 × processed / total), 0 while the total is 0 or unknown.
    Q_PROPERTY(int percent READ percent NOTIFY jobChanged)
    // "· {scope} · {processed} of {total} · {bytes} freed", "· … · queued" before the first answer.
    Q_PROPERTY(QString detailText READ detailText NOTIFY jobChanged)

public:
    static constexpr int intervalMs = 2000;
    static const QString defaultJobPath;

    // Reads the job with that id; throws (anything) when the read fails.
    using Reader = std::function<QCoro::Task<QJsonObject>(QString jobId)>;

    explicit DeletionJobFollower(QObject *parent = nullptr);

    // The services of the reads: those given here (tests), else those of the engine that made
    // the follower (Services::of).
    void setServices(Services *services) { m_services = services; }
    Services *services() const;
    // A reader instead of the service call on jobPath.
    void setReader(Reader reader) { m_reader = std::move(reader); }
    void setInterval(int ms) { m_poll.setInterval(std::chrono::milliseconds(ms)); }

    QString jobId() const { return m_jobId; }
    // A new id starts following that job afresh; an empty one stops.
    void setJobId(const QString &id);
    QString jobPath() const { return m_jobPath; }
    void setJobPath(const QString &path);

    bool following() const { return m_poll.active(); }
    bool answered() const { return m_answered; }
    QString status() const;
    QString scopeLabel() const;
    double processedItems() const;
    double totalItems() const;
    double bytesFreed() const;
    int percent() const;
    QString detailText() const;

    // One read (the timer's go through pollGuard()).
    [[nodiscard]] QCoro::Task<> poll();
    PollGuard *pollGuard() { return &m_poll; }

signals:
    void jobIdChanged();
    void jobPathChanged();
    void followingChanged();
    void jobChanged();
    // The job ended (`Completed` or `Failed`): its fields as the service sent them.
    void finished(const QVariantMap &job);

private:
    void restart();
    [[nodiscard]] QCoro::Task<QJsonObject> readJob(QString jobId);

    QPointer<Services> m_services;
    Reader m_reader;
    PollGuard m_poll;
    QString m_jobId;
    QString m_jobPath = defaultJobPath;
    QJsonObject m_job;
    bool m_answered = false;
    quint64 m_generation = 0; // bumped when the job changes
};
