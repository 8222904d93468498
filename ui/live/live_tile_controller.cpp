/*
 * Drives one tile's view-only session: startViewing() creates a LiveTileSession for the current
 * workstation, wires its signals to the media state and hands it the video sink, and endSession()
 * detaches and ends it. The session ends when watching stops, the workstation id changes, its
 * status leaves connected, all open sessions are asked to end, or the controller is destroyed.
 * setMedia() is the only place the media state changes; it starts the StatsSampler on entering
 * Connected and stops it on leaving, so statistics exist only during a connected period.
 */
#include "live/live_tile_controller.h"

#include "core/services.h"
#include "live/fleet_entry.h"
#include "live/live_tile_session.h"
#include "live/viewing/open_sessions.h"

LiveTileController::LiveTileController(QObject *parent)
    : QObject(parent)
{
    // Sampler updates surface as statisticsChanged, which fps, bitrate, latency, frozen and
    // warningText all follow.
    connect(&m_stats, &viewing::StatsSampler::changed, this,
            &LiveTileController::statisticsChanged);
    // Sign-out and quit: the session stops while the access token is still held.
    connect(viewing::OpenSessions::instance(), &viewing::OpenSessions::endAllRequested, this,
            &LiveTileController::stopViewing);
}

LiveTileController::~LiveTileController()
{
    // The tile left the page, the view or the section: its session ends with it.
    if (m_session) {
        LiveTileSession *session = m_session;
        m_session = nullptr;
        // Disconnected before end(), so nothing the session emits while ending calls back into a
        // controller being destroyed.
        disconnect(session, nullptr, this, nullptr);
        session->end();
    }
}

Services *LiveTileController::services() const
{
    // Services set explicitly win; otherwise Services::of(this) is asked on each call.
    return m_services ? m_services.data() : Services::of(this);
}

void LiveTileController::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    // Another workstation: whatever was watched belongs to the previous one.
    stopViewing();
    m_vmId = id;
    emit vmIdChanged();
}

void LiveTileController::setVmStatus(const QString &status)
{
    if (m_vmStatus == status)
        return;
    m_vmStatus = status;
    emit vmStatusChanged();
    // Any status but connected, including an empty one, ends watching.
    if (m_vmStatus != u"connected")
        stopViewing();
}

void LiveTileController::setCaptureState(const QString &state)
{
    if (m_captureState == state)
        return;
    m_captureState = state;
    emit captureStateChanged();
    // warningText uses the capture state's label, so the statistics-bound properties refresh too.
    emit statisticsChanged();
}

void LiveTileController::setVideoSink(QVideoSink *sink)
{
    if (m_sink == sink)
        return;
    // The old sink's connections are dropped so its later destruction no longer touches the
    // session. If the new sink is destroyed first, the session's sink is cleared.
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (sink) {
        connect(sink, &QObject::destroyed, this, [this] {
            if (m_session)
                m_session->setVideoSink(nullptr);
        });
    }
    if (m_session)
        m_session->setVideoSink(sink);
    emit videoSinkChanged();
}

QString LiveTileController::sessionId() const
{
    return m_session ? m_session->sessionId() : QString();
}

QString LiveTileController::qualityText() const
{
    // Reads "Quality —" until a ticket supplies the applied profile, and again after the session
    // ends.
    return QStringLiteral("Quality ") + (m_applied ? m_applied->profile : QStringLiteral("—"));
}

QString LiveTileController::qualityHint() const
{
    if (!m_applied)
        return {};
    // A maxWidth of 0 means native resolution: 1280, 720 and 30 give "Server-applied profile:
    // 1280×720 @ 30 fps", and 0 with 30 gives "native resolution @ 30 fps".
    const QString size = m_applied->maxWidth == 0 ? QStringLiteral("native resolution")
                                                  : QString::number(m_applied->maxWidth) + u'×' +
                                                        QString::number(m_applied->maxHeight);
    return QStringLiteral("Server-applied profile: ") + size + QStringLiteral(" @ ") +
           QString::number(m_applied->targetFps) + QStringLiteral(" fps");
}

QString LiveTileController::warningText() const
{
    return viewing::warningLine(m_media == LiveMedia::State::Connected,
                                fleet::captureStateLabel(m_captureState), m_stats.frozen());
}

void LiveTileController::startViewing()
{
    // Ignored while already watching, without a workstation, or unless its status is connected.
    if (m_watching || m_vmId.isEmpty() || m_vmStatus != u"connected")
        return;
    setWatching(true);
    setMedia(LiveMedia::State::Connecting);

    auto *session = new LiveTileSession(services(), m_vmId);
    m_session = session;
    // Handlers capture this session; once endSession disconnects it, nothing more reaches the
    // tile.
    connect(session, &LiveTileSession::ticketArrived, this, [this, session] {
        m_applied = session->appliedQuality();
        emit sessionChanged();
    });
    connect(session, &LiveTileSession::streamArrived, this, [this] {
        // Only the first stream moves Connecting to Connected; a stream after a failure does not.
        if (m_media == LiveMedia::State::Connecting)
            setMedia(LiveMedia::State::Connected);
    });
    connect(session, &LiveTileSession::connectionLost, this, [this] {
        // While still connecting the tile keeps waiting.
        if (m_media == LiveMedia::State::Connected)
            setMedia(LiveMedia::State::Failed);
    });
    connect(session, &LiveTileSession::failed, this,
            [this](const QString &) { setMedia(LiveMedia::State::Failed); });
    connect(session, &LiveTileSession::sessionEnded, this, [this, session] {
        // The service ended it: nothing is stopped, the tile offers "Start viewing" again.
        session->forgetSession();
        stopViewing();
    });
    // The sink is given before start(), and a sink set later is forwarded by setVideoSink.
    session->setVideoSink(m_sink);
    emit sessionChanged();
    session->start();
}

void LiveTileController::stopViewing()
{
    // The session ends first, so watchingChanged fires with media already back at Idle.
    endSession();
    setWatching(false);
}

void LiveTileController::endSession()
{
    if (!m_session)
        return;
    LiveTileSession *session = m_session;
    m_session = nullptr;
    // The pointer is dropped and signals disconnected before end(), so the session's final failed
    // or sessionEnded cannot re-enter setMedia or stopViewing.
    disconnect(session, nullptr, this, nullptr);
    session->end();
    m_applied.reset();
    setMedia(LiveMedia::State::Idle);
    emit sessionChanged();
}

void LiveTileController::setWatching(bool on)
{
    if (m_watching == on)
        return;
    m_watching = on;
    emit watchingChanged();
}

void LiveTileController::setMedia(LiveMedia::State state)
{
    if (m_media == state)
        return;
    const bool wasConnected = m_media == LiveMedia::State::Connected;
    m_media = state;
    // The sampler reads through a guarded pointer, so a session that ends itself yields noReading
    // instead of a dangling call.
    if (state == LiveMedia::State::Connected) {
        // Each connected period starts from empty statistics; leaving it shows "—" again.
        m_stats.start([session = QPointer<LiveTileSession>(m_session)] {
            return session ? session->readStats() : viewing::noReading();
        });
    } else if (wasConnected) {
        m_stats.stop();
    }
    emit mediaStateChanged();
    emit statisticsChanged();
}
