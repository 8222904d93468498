#pragma once

#include "live/viewing/viewing_link.h"
#include "live/viewing/viewing_types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ApiClient;
class Services;
class QVideoSink;

// One watching period of a live tile: the ticket request (no display, no quality), a
// view-only, muted session link, and its ending. A tile makes one per "Start viewing" and ends
// it with end(); after that the session finishes on its own — it sends the stop (reason
// TileClosed) when it knows a session id, closes the link once that request has finished, and
// then deletes itself. It outlives the tile that made it, so the stop is sent even when the
// tile is gone.
class LiveTileSession : public QObject
{
    Q_OBJECT

public:
    // Calls go to the services' API client, the link is made by them.
    LiveTileSession(Services *services, QString vmId);
    ~LiveTileSession() override;

    // Requests the ticket and opens the link.
    void start();
    // Gives the set-up up, stops the session on the service (when one is known and the service
    // has not ended it) and closes the link; then the object deletes itself. Emits nothing
    // more.
    void end();
    // The service ended the session: no stop is sent for it.
    void forgetSession() { m_sessionId.clear(); }

    QString sessionId() const { return m_sessionId; }
    const std::optional<viewing::AppliedQuality> &appliedQuality() const { return m_applied; }
    void setVideoSink(QVideoSink *sink);

    // One statistics pass of the link (nothing without a link or when the read failed).
    [[nodiscard]] QCoro::Task<std::optional<viewing::LinkStatsReading>> readStats();

signals:
    // The ticket arrived (its session id and applied quality can be read now).
    void ticketArrived();
    void streamArrived();
    void connectionLost();
    void sessionEnded();
    // The ticket was refused, or the link could not be opened or rejoined.
    void failed(const QString &message);

    // Internal: the set-up ended; the last statistics read ended.
    void runFinished();
    void readsFinished();

private:
    [[nodiscard]] QCoro::Task<> run();
    [[nodiscard]] QCoro::Task<> finish();
    [[nodiscard]] QCoro::Task<> sendStop(QString sessionId);

    QPointer<Services> m_services;
    QPointer<ApiClient> m_api;
    QString m_vmId;
    QPointer<QVideoSink> m_sink;
    std::unique_ptr<ViewingLink> m_link;
    QString m_sessionId;
    std::optional<viewing::AppliedQuality> m_applied;
    bool m_running = false;
    bool m_ended = false;
    int m_pendingReads = 0;
};
