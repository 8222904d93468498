#include "live/viewing/webrtc_session_link.h"

#include "core/errors.h"
#include "core/hub_connection.h"
#include "core/services.h"
#include "core/tasks.h"
#include "live/viewing/viewing_api.h"
#include "live/viewing/webrtc_peer.h"

#include <QCoro/QCoroSignal>

namespace {

const QString hubPath = QStringLiteral("/hubs/monitor");
// The services went before the link was opened (their window is going).
const QString noServices = QStringLiteral("The live connection was stopped.");

} // namespace

namespace viewing {

std::unique_ptr<ViewingLink> makeLink(const Services *services, const StreamTicket &ticket,
                                      const LinkOptions &options)
{
    if (!services)
        return nullptr;
    if (services->linkFactory())
        return services->linkFactory()(ticket, options);
    return std::make_unique<WebRtcSessionLink>(ticket, options, services);
}

} // namespace viewing

WebRtcSessionLink::WebRtcSessionLink(viewing::StreamTicket ticket, Options options,
                                     const Services *services, QObject *parent)
    : ViewingLink(parent)
    , m_ticket(std::move(ticket))
    , m_options(options)
    , m_services(services)
{}

WebRtcSessionLink::~WebRtcSessionLink()
{
    close();
}

QCoro::Task<bool> WebRtcSessionLink::open(std::function<bool()> givenUp)
{
    const QPointer<WebRtcSessionLink> self(this);
    const auto gaveUp = [&] {
        if (!self)
            return true;
        if (m_closed || givenUp()) {
            close();
            return true;
        }
        return false;
    };

    QList<viewing::IceServer> servers = viewing::selectIceServers(m_ticket.iceServers);
    if (servers.isEmpty()) {
        qCWarning(lcViewing).noquote() << viewing::noIceServersWarning();
        servers.append(viewing::IceServer{viewing::fallbackStunServer(), {}, {}});
    }
    WebRtcPeer::Config config;
    config.iceServers = servers;
    config.receiveAudio = m_ticket.audioPermitted;
    config.talk = m_ticket.audioPermitted && m_options.talk;
    config.dataChannel = m_ticket.remoteControlPermitted;
    config.audioMuted = m_options.muted;
    config.presentVideo = m_options.presentVideo;
    m_peer = new WebRtcPeer(config, this);
    m_peer->setVideoSink(m_sink);
    connect(m_peer, &WebRtcPeer::videoArrived, this, &ViewingLink::streamArrived);
    connect(m_peer, &WebRtcPeer::connectionLost, this, [this] {
        if (!m_closed)
            emit connectionLost();
    });
    connect(m_peer, &WebRtcPeer::dataChannelOpenChanged, this,
            &ViewingLink::inputChannelOpenChanged);
    connect(m_peer, &WebRtcPeer::answerApplied, this, &WebRtcSessionLink::onAnswerApplied);
    connect(m_peer, &WebRtcPeer::localCandidate, this, &WebRtcSessionLink::onLocalCandidate);
    try {
        m_peer->start();
    } catch (const UserError &) {
        close();
        throw;
    }

    if (!m_services) {
        close();
        throw UserError(noServices);
    }
    m_hub = m_services->makeHub(hubPath, this);
    registerHubEvents();
    try {
        QCoro::Task<> starting = m_hub->start();
        co_await std::move(starting);
        if (!self || m_closed)
            co_return false;
        QCoro::Task<QJsonValue> joining =
            m_hub->invoke(QStringLiteral("JoinViewingSession"),
                          QJsonArray{m_ticket.viewingSessionId, m_ticket.token});
        co_await std::move(joining);
    } catch (const UserError &error) {
        if (!self)
            co_return false;
        close();
        throw UserError(error.message());
    }
    if (gaveUp())
        co_return false;

    m_sendCandidates = true;
    QString offer;
    try {
        QCoro::Task<QString> creating = m_peer->createOffer();
        offer = co_await std::move(creating);
    } catch (const UserError &) {
        if (gaveUp())
            co_return false;
        close();
        throw;
    }
    if (gaveUp())
        co_return false;
    try {
        QCoro::Task<QJsonValue> sending = m_hub->invoke(
            QStringLiteral("SendOffer"), QJsonArray{m_ticket.viewingSessionId, offer});
        co_await std::move(sending);
    } catch (const UserError &) {
        if (gaveUp())
            co_return false;
        close();
        throw;
    }
    if (gaveUp())
        co_return false;
    co_return true;
}

void WebRtcSessionLink::registerHubEvents()
{
    const auto text = [](const QJsonArray &arguments) { return arguments.at(0).toString(); };
    const auto live = [this] { return !m_closed; };
    m_hub->on(QStringLiteral("Answer"), [this, text, live](const QJsonArray &a) {
        if (live())
            onAnswer(text(a));
    });
    m_hub->on(QStringLiteral("IceCandidate"), [this, text, live](const QJsonArray &a) {
        if (live())
            onRemoteCandidate(text(a));
    });
    m_hub->on(QStringLiteral("SessionEnded"), [this, live](const QJsonArray &) {
        if (!live())
            return;
        if (m_peer)
            m_peer->close();
        emit sessionEnded();
    });
    m_hub->on(QStringLiteral("ChatMessage"), [this, text, live](const QJsonArray &a) {
        if (live())
            emit chatMessage(text(a));
    });
    m_hub->on(QStringLiteral("MicCallAccepted"), [this, live](const QJsonArray &) {
        if (live())
            emit micCallAccepted();
    });
    m_hub->on(QStringLiteral("MicCallDeclined"), [this, live](const QJsonArray &) {
        if (live())
            emit micCallDeclined();
    });
    m_hub->on(QStringLiteral("MicCallEnded"), [this, live](const QJsonArray &) {
        if (live())
            emit micCallEnded();
    });
    m_hub->on(QStringLiteral("MicCallMuteChanged"), [this, live](const QJsonArray &a) {
        if (live())
            emit employeeMutedChanged(a.at(1).toBool());
    });
    connect(m_hub, &HubConnection::reconnected, this, [this] {
        if (!m_closed)
            tasks::start(this, rejoin(), lcViewing(), "rejoin the session");
    });
}

QCoro::Task<> WebRtcSessionLink::rejoin()
{
    const QPointer<WebRtcSessionLink> self(this);
    QString failure;
    try {
        QCoro::Task<QJsonValue> joining = m_hub->invoke(QStringLiteral("RejoinViewingSession"),
                                                        QJsonArray{m_ticket.viewingSessionId});
        co_await std::move(joining);
    } catch (const UserError &error) {
        failure = error.message();
    }
    if (!self || m_closed)
        co_return;
    if (failure.isEmpty()) {
        emit rejoined();
        co_return;
    }
    if (m_peer)
        m_peer->close();
    emit rejoinFailed(failure);
}

void WebRtcSessionLink::onAnswer(const QString &sdp)
{
    if (m_peer && !m_peer->isClosed())
        m_peer->applyAnswer(sdp);
}

void WebRtcSessionLink::onAnswerApplied(bool ok)
{
    if (!ok || m_closed)
        return; // the link then never connects
    m_answerApplied = true;
    const QList<viewing::RemoteCandidate> waiting = std::exchange(m_waitingCandidates, {});
    for (const viewing::RemoteCandidate &candidate : waiting)
        addCandidate(candidate);
}

void WebRtcSessionLink::onRemoteCandidate(const QString &json)
{
    const std::optional<viewing::RemoteCandidate> candidate = viewing::parseRemoteCandidate(json);
    if (!candidate)
        return;
    if (!m_answerApplied)
        m_waitingCandidates.append(*candidate);
    else
        addCandidate(*candidate);
}

void WebRtcSessionLink::addCandidate(const viewing::RemoteCandidate &candidate)
{
    if (!m_peer)
        return;
    const std::optional<int> mline = viewing::candidateMLine(candidate, m_peer->localMids());
    if (mline)
        m_peer->addRemoteCandidate(*mline, candidate.candidate);
}

void WebRtcSessionLink::onLocalCandidate(int mline, const QString &candidate)
{
    if (!m_sendCandidates || m_closed || !m_hub ||
        m_hub->state() != HubConnection::State::Connected)
        return;
    const QStringList mids = m_peer ? m_peer->localMids() : QStringList();
    const QString mid = mline >= 0 && mline < mids.size() ? mids.at(mline) : QString();
    try {
        m_hub->send(QStringLiteral("SendIceCandidateToAgent"),
                    QJsonArray{m_ticket.viewingSessionId,
                               viewing::localCandidateJson(mline, candidate, mid)});
    } catch (const UserError &) {
        // A candidate lost with the hub connection; the reconnect rejoins the session.
    }
}

void WebRtcSessionLink::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_talkWanted = false;
    if (m_hub) {
        HubConnection *hub = m_hub;
        m_hub = nullptr;
        hub->disconnect(this);
        hub->stop();
        hub->deleteLater();
    }
    if (m_peer) {
        m_peer->closeMicrophone();
        m_peer->close();
        m_peer->disconnect(this);
        m_peer->deleteLater();
        m_peer = nullptr;
    }
}

void WebRtcSessionLink::setVideoSink(QVideoSink *sink)
{
    m_sink = sink;
    if (m_peer)
        m_peer->setVideoSink(sink);
}

void WebRtcSessionLink::setAudioMuted(bool muted)
{
    m_options.muted = muted;
    if (m_peer)
        m_peer->setAudioMuted(muted);
}

bool WebRtcSessionLink::hasInputChannel() const
{
    return m_ticket.remoteControlPermitted;
}

bool WebRtcSessionLink::inputChannelOpen() const
{
    return !m_closed && m_peer && m_peer->dataChannelOpen();
}

bool WebRtcSessionLink::sendInput(const QString &json)
{
    return !m_closed && m_peer && m_peer->sendText(json);
}

bool WebRtcSessionLink::hasTalkSender() const
{
    return m_ticket.audioPermitted && m_options.talk;
}

QCoro::Task<> WebRtcSessionLink::startTalk()
{
    if (m_closed || !m_peer || !hasTalkSender())
        throw UserError(QStringLiteral("Talk is not available in this session."));
    m_talkWanted = true;
    if (m_peer->microphoneOpen() && !m_acquiring)
        co_return;
    const QPointer<WebRtcSessionLink> self(this);
    if (m_acquiring) {
        const auto done = co_await qCoro(this, &WebRtcSessionLink::talkAcquisitionDone);
        if (!self)
            co_return;
        const QString error = done;
        if (!error.isEmpty())
            throw UserError(error);
        co_return;
    }
    m_acquiring = true;
    QString error;
    try {
        QCoro::Task<> opening = m_peer->openMicrophone();
        co_await std::move(opening);
    } catch (const UserError &e) {
        error = e.message();
    }
    if (!self)
        co_return;
    m_acquiring = false;
    if (!m_talkWanted || m_closed) {
        // Talk was stopped meanwhile: release what was acquired and finish.
        if (m_peer)
            m_peer->closeMicrophone();
        error.clear();
    }
    emit talkAcquisitionDone(error);
    if (!error.isEmpty())
        throw UserError(error);
}

void WebRtcSessionLink::stopTalk()
{
    m_talkWanted = false;
    if (m_peer)
        m_peer->closeMicrophone();
}

QCoro::Task<> WebRtcSessionLink::invokeSession(QString method, QJsonArray arguments)
{
    if (m_closed || !m_hub)
        throw UserError(QStringLiteral("The session has ended."));
    arguments.prepend(m_ticket.viewingSessionId);
    QCoro::Task<QJsonValue> call = m_hub->invoke(method, arguments);
    co_await std::move(call);
}

QCoro::Task<> WebRtcSessionLink::sendChat(const QString &text)
{
    return invokeSession(QStringLiteral("SendChatToAgent"), QJsonArray{text});
}

QCoro::Task<> WebRtcSessionLink::startMicCall()
{
    return invokeSession(QStringLiteral("StartMicCall"), {});
}

QCoro::Task<> WebRtcSessionLink::endMicCall()
{
    return invokeSession(QStringLiteral("EndMicCall"), {});
}

QCoro::Task<std::optional<viewing::LinkStatsReading>> WebRtcSessionLink::readStats()
{
    if (m_closed || !m_peer || m_peer->isClosed())
        co_return std::nullopt;
    QCoro::Task<std::optional<viewing::LinkStatsReading>> reading = m_peer->readStats();
    co_return co_await std::move(reading);
}
