#include "live_tile_controller.h"

#include "api_client.h"
#include "live_tile_session.h"

#include <QDateTime>

LiveTileController::LiveTileController(QObject *parent)
    : QObject(parent)
    , m_api(ApiClient::instance())
{
    m_statsTimer.setInterval(statsIntervalMs);
    connect(&m_statsTimer, &QTimer::timeout, this, [this] { sampleStatistics(); });
}

LiveTileController::~LiveTileController()
{
    // The tile left the page, the view or the section: its session ends with it.
    if (m_session) {
        LiveTileSession *session = m_session;
        m_session = nullptr;
        disconnect(session, nullptr, this, nullptr);
        session->end();
    }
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
    if (m_vmStatus != u"connected")
        stopViewing();
}

void LiveTileController::setCaptureState(const QString &state)
{
    if (m_captureState == state)
        return;
    m_captureState = state;
    emit captureStateChanged();
    emit statisticsChanged();
}

void LiveTileController::setVideoSink(QVideoSink *sink)
{
    if (m_sink == sink)
        return;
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

QString LiveTileController::mediaState() const
{
    switch (m_media) {
    case MediaState::Connecting:
        return QStringLiteral("connecting");
    case MediaState::Connected:
        return QStringLiteral("connected");
    case MediaState::Failed:
        return QStringLiteral("failed");
    case MediaState::Idle:
        break;
    }
    return QStringLiteral("idle");
}

QString LiveTileController::sessionId() const
{
    return m_session ? m_session->sessionId() : QString();
}

QString LiveTileController::qualityText() const
{
    return QStringLiteral("Quality ") + (m_applied ? m_applied->profile : QStringLiteral("—"));
}

QString LiveTileController::qualityHint() const
{
    if (!m_applied)
        return {};
    const QString size = m_applied->maxWidth == 0 ? QStringLiteral("native resolution")
                                                  : QString::number(m_applied->maxWidth) + u'×' +
                                                        QString::number(m_applied->maxHeight);
    return QStringLiteral("Server-applied profile: ") + size + QStringLiteral(" @ ") +
           QString::number(m_applied->targetFps) + QStringLiteral(" fps");
}

QString LiveTileController::warningText() const
{
    const std::optional<QString> capture =
        m_captureState.isEmpty() ? std::nullopt : std::optional<QString>(m_captureState);
    return viewing::warningLine(m_media == MediaState::Connected, capture, m_stats.frozen());
}

void LiveTileController::startViewing()
{
    if (m_watching || m_vmId.isEmpty() || m_vmStatus != u"connected")
        return;
    setWatching(true);
    setMedia(MediaState::Connecting);

    auto *session = new LiveTileSession(m_api, m_vmId);
    m_session = session;
    connect(session, &LiveTileSession::ticketArrived, this, [this, session] {
        m_applied = session->appliedQuality();
        emit sessionChanged();
    });
    connect(session, &LiveTileSession::streamArrived, this, [this] {
        if (m_media == MediaState::Connecting)
            setMedia(MediaState::Connected);
    });
    connect(session, &LiveTileSession::connectionLost, this, [this] {
        // While still connecting the tile keeps waiting.
        if (m_media == MediaState::Connected)
            setMedia(MediaState::Failed);
    });
    connect(session, &LiveTileSession::failed, this,
            [this](const QString &) { setMedia(MediaState::Failed); });
    connect(session, &LiveTileSession::sessionEnded, this, [this, session] {
        // The service ended it: nothing is stopped, the tile offers "Start viewing" again.
        session->forgetSession();
        stopViewing();
    });
    session->setVideoSink(m_sink);
    emit sessionChanged();
    session->start();
}

void LiveTileController::stopViewing()
{
    endSession();
    setWatching(false);
}

void LiveTileController::endSession()
{
    if (!m_session)
        return;
    LiveTileSession *session = m_session;
    m_session = nullptr;
    disconnect(session, nullptr, this, nullptr);
    session->end();
    m_applied.reset();
    setMedia(MediaState::Idle);
    emit sessionChanged();
}

void LiveTileController::setWatching(bool on)
{
    if (m_watching == on)
        return;
    m_watching = on;
    emit watchingChanged();
}

void LiveTileController::setMedia(MediaState state)
{
    if (m_media == state)
        return;
    const bool wasConnected = m_media == MediaState::Connected;
    m_media = state;
    if (wasConnected || state == MediaState::Connected) {
        // Each connected period starts from empty statistics; leaving it shows "—" again.
        ++m_connectedPeriod;
        m_stats.reset();
        if (state == MediaState::Connected)
            m_statsTimer.start();
        else
            m_statsTimer.stop();
    }
    emit mediaStateChanged();
    emit statisticsChanged();
}

QCoro::Task<> LiveTileController::sampleStatistics()
{
    if (!m_session || m_media != MediaState::Connected || m_reading)
        co_return;
    m_reading = true;
    const QPointer<LiveTileController> self(this);
    const quint64 period = m_connectedPeriod;
    QCoro::Task<std::optional<viewing::LinkStatsReading>> read = m_session->readStats();
    const std::optional<viewing::LinkStatsReading> reading = co_await std::move(read);
    if (!self)
        co_return;
    m_reading = false;
    if (!reading || period != m_connectedPeriod)
        co_return; // a failed read is skipped; a late one belongs to an earlier period
    m_stats.update(*reading, QDateTime::currentMSecsSinceEpoch());
    emit statisticsChanged();
}
