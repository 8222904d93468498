#include "live/live_tile_session.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/viewing/viewing_api.h"

#include <QCoro/QCoroSignal>
#include <QVideoSink>

namespace {

// Why a session could not even be set up when nothing more precise is known.
const QString setUpFailure = QStringLiteral("The live view could not be started.");

} // namespace

LiveTileSession::LiveTileSession(Services *services, QString vmId)
    : m_services(services)
    , m_api(services ? services->api() : nullptr)
    , m_vmId(std::move(vmId))
{}

LiveTileSession::~LiveTileSession()
{
    if (m_link)
        m_link->close();
}

void LiveTileSession::start()
{
    tasks::start(this, run(), lcViewing(), "set the session up");
}

void LiveTileSession::setVideoSink(QVideoSink *sink)
{
    m_sink = sink;
    if (m_link)
        m_link->setVideoSink(sink);
}

QCoro::Task<> LiveTileSession::run()
{
    m_running = true;
    try {
        if (!m_api)
            throw UserError(setUpFailure);
        QCoro::Task<viewing::StreamTicket> request =
            viewing::requestTicket(*m_api, m_vmId, std::nullopt, std::nullopt);
        const viewing::StreamTicket ticket = co_await std::move(request);
        // Kept even when the tile has stopped meanwhile: finish() stops that session too.
        m_sessionId = ticket.viewingSessionId;
        if (!m_ended) {
            m_applied = ticket.appliedQuality;
            emit ticketArrived();
            m_link = viewing::makeLink(m_services, ticket,
                                       viewing::LinkOptions{.talk = false, .muted = true});
            if (!m_link)
                throw UserError(setUpFailure);
            ViewingLink *link = m_link.get();
            connect(link, &ViewingLink::streamArrived, this, &LiveTileSession::streamArrived);
            connect(link, &ViewingLink::connectionLost, this, &LiveTileSession::connectionLost);
            connect(link, &ViewingLink::sessionEnded, this, &LiveTileSession::sessionEnded);
            connect(link, &ViewingLink::rejoinFailed, this, &LiveTileSession::failed);
            link->setAudioMuted(true);
            link->setVideoSink(m_sink);
            // The session object lives until run() has finished, so `this` outlives the question.
            QCoro::Task<bool> opening = link->open([this] { return m_ended; });
            co_await std::move(opening);
        }
    } catch (const UserError &error) {
        if (!m_ended)
            emit failed(error.message());
    } catch (const std::exception &) {
        if (!m_ended)
            emit failed(setUpFailure);
    }
    m_running = false;
    emit runFinished();
}

void LiveTileSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_link) {
        // Nothing reaches the tile from here on, and no frame reaches its picture.
        disconnect(m_link.get(), nullptr, this, nullptr);
        m_link->setVideoSink(nullptr);
    }
    m_sink = nullptr;
    tasks::start(this, finish(), lcViewing(), "end the session");
}

QCoro::Task<> LiveTileSession::sendStop(QString sessionId)
{
    QCoro::Task<> stop = viewing::stopSession(m_api, sessionId, QString(viewing::stopTileClosed));
    co_await std::move(stop);
}

QCoro::Task<> LiveTileSession::finish()
{
    // The stop goes first; the link (and with it the session's hub connection) is closed only
    // once that request has finished, whatever its outcome.
    bool stopped = false;
    if (!m_sessionId.isEmpty()) {
        stopped = true;
        QCoro::Task<> stop = sendStop(m_sessionId);
        co_await std::move(stop);
    }
    // A set-up still running sees that it was given up and dismantles what it built.
    if (m_running)
        co_await qCoro(this, &LiveTileSession::runFinished);
    // A ticket that arrived after the tile stopped still opened a session on the service.
    if (!stopped && !m_sessionId.isEmpty()) {
        QCoro::Task<> stop = sendStop(m_sessionId);
        co_await std::move(stop);
    }
    if (m_link)
        m_link->close();
    while (m_pendingReads > 0)
        co_await qCoro(this, &LiveTileSession::readsFinished);
    deleteLater();
}

QCoro::Task<std::optional<viewing::LinkStatsReading>> LiveTileSession::readStats()
{
    if (!m_link || m_ended)
        co_return std::nullopt;
    ++m_pendingReads;
    std::optional<viewing::LinkStatsReading> reading;
    try {
        QCoro::Task<std::optional<viewing::LinkStatsReading>> read = m_link->readStats();
        reading = co_await std::move(read);
    } catch (const std::exception &) {
        reading.reset(); // a failed read is skipped
    }
    if (--m_pendingReads == 0)
        emit readsFinished();
    co_return reading;
}
