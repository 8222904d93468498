#include "live/viewing/viewing_rules.h"

#include "core/api_response.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace viewing {

namespace {

const QString unknownText = QStringLiteral("—");
const QString frozenText = QStringLiteral("No new frames — feed may be frozen");

// The JSON text of one value (a string with its quotes and escapes, a number, null).
QString jsonText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A number as a browser writes it into JSON; values that are not finite become null.
QString jsonNumber(double value)
{
    return std::isfinite(value) ? jsonNumberText(value) : QStringLiteral("null");
}

QString millisecondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return unknownText;
    return QString::number(qRound64(seconds * 1000)) + QStringLiteral(" ms");
}

// Percent-escapes everything but the unreserved characters, as g_uri_escape_string does with
// no reserved characters allowed.
QString uriEscaped(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// The host and port of an ICE URL's body ("host", "host:port", "[v6]:port"); false when the
// body is no host with an optional port.
bool splitHostPort(const QString &body, QString &host, QString &port)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._~%-]+)(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch match = pattern.match(body);
    if (!match.hasMatch())
        return false;
    host = match.captured(1);
    port = match.captured(2);
    if (!port.isEmpty()) {
        const int number = port.toInt();
        if (number < 1 || number > 65535)
            return false;
    }
    return true;
}

bool isPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

} // namespace

// --- ICE ---------------------------------------------------------------------------------

QList<IceServer> selectIceServers(const QJsonArray &ticketServers)
{
    QList<IceServer> servers;
    for (const QJsonValue &entry : ticketServers) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        const QJsonValue urls = object.value(QLatin1StringView("urls"));
        if (!urls.isString() || urls.toString().isEmpty())
            continue;
        IceServer server;
        server.url = urls.toString();
        const QJsonValue username = object.value(QLatin1StringView("username"));
        const QJsonValue credential = object.value(QLatin1StringView("credential"));
        if (username.isString() && credential.isString() && !username.toString().isEmpty() &&
            !credential.toString().isEmpty()) {
            server.username = username.toString();
            server.credential = credential.toString();
        }
        servers.append(server);
    }
    return servers;
}

QString noIceServersWarning()
{
    return QStringLiteral(
        "[viewing] The stream ticket carried no ICE servers; falling back to STUN only. Media "
        "will not flow if either end is behind symmetric NAT or CGNAT.");
}

QString fallbackStunServer()
{
    static const QString publicDefault = QStringLiteral("stun:stun.cloudflare.com:3478");
    if (QCoreApplication::instance() == nullptr)
        return publicDefault;
    const QString configured =
        QSettings().value(QStringLiteral("Live/FallbackStunServer")).toString().trimmed();
    return configured.isEmpty() ? publicDefault : configured;
}

QString toGStreamerIceUrl(const IceServer &server)
{
    const QString url = server.url.trimmed();
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString scheme = url.left(colon).toLower();
    const bool stun = scheme == u"stun" || scheme == u"stuns";
    const bool turn = scheme == u"turn" || scheme == u"turns";
    if (!stun && !turn)
        return {};

    QString rest = url.mid(colon + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    QString query;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    QString host;
    QString port;
    if (!splitHostPort(rest, host, port) || host.isEmpty())
        return {};
    if (port.isEmpty())
        port = scheme.endsWith(QLatin1Char('s')) ? QStringLiteral("5349") : QStringLiteral("3478");

    QString result = scheme + QStringLiteral("://");
    if (turn && !server.username.isEmpty() && !server.credential.isEmpty())
        result += uriEscaped(server.username) + QLatin1Char(':') + uriEscaped(server.credential) +
                  QLatin1Char('@');
    result += host + QLatin1Char(':') + port;
    if (turn && !query.isEmpty()) {
        // Only the transport travels on; webrtcbin knows no other parameter.
        const QString transport = QUrlQuery(query).queryItemValue(QStringLiteral("transport"));
        if (!transport.isEmpty())
            result += QStringLiteral("?transport=") + uriEscaped(transport.toLower());
    }
    return result;
}

// --- candidates -----------------------------------------------------------------------------

std::optional<RemoteCandidate> parseRemoteCandidate(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue text = object.value(QLatin1StringView("candidate"));
    if (!text.isString() || text.toString().isEmpty())
        return std::nullopt;

    RemoteCandidate candidate;
    candidate.candidate = text.toString();
    if (!candidate.candidate.startsWith(QLatin1String("candidate:")))
        candidate.candidate.prepend(QStringLiteral("candidate:"));
    const QJsonValue mid = object.value(QLatin1StringView("sdpMid"));
    if (mid.isString())
        candidate.sdpMid = mid.toString();
    const QJsonValue index = object.value(QLatin1StringView("sdpMLineIndex"));
    if (index.isDouble()) {
        const double value = index.toDouble();
        if (value >= 0 && value <= 1024 && value == std::floor(value))
            candidate.sdpMLineIndex = int(value);
    }
    const QJsonValue fragment = object.value(QLatin1StringView("usernameFragment"));
    if (fragment.isString())
        candidate.usernameFragment = fragment.toString();

    if (candidate.sdpMid && candidate.sdpMid->isEmpty() && candidate.sdpMLineIndex)
        candidate.sdpMid.reset();
    return candidate;
}

std::optional<int> candidateMLine(const RemoteCandidate &candidate, const QStringList &mids)
{
    if (candidate.sdpMLineIndex)
        return candidate.sdpMLineIndex;
    if (candidate.sdpMid && !candidate.sdpMid->isEmpty()) {
        const qsizetype position = mids.indexOf(*candidate.sdpMid);
        if (position >= 0)
            return int(position);
    }
    return std::nullopt;
}

QStringList sessionMids(const QString &sdp)
{
    // One entry per media line, empty for a media section without an id, so that positions
    // stay the m-line indexes.
    QStringList mids;
    bool inMedia = false;
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("m="))) {
            mids.append(QString());
            inMedia = true;
        } else if (inMedia && line.startsWith(QLatin1String("a=mid:")) && mids.last().isEmpty()) {
            mids.last() = line.mid(6).trimmed();
        }
    }
    return mids;
}

QString localCandidateJson(int mlineIndex, const QString &candidate, const QString &sdpMid)
{
    QJsonValue fragment = QJsonValue::Null;
    const QStringList fields = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        if (fields.at(i) == u"ufrag") {
            fragment = fields.at(i + 1);
            break;
        }
    }
    const QJsonValue mid = sdpMid.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sdpMid);
    return QStringLiteral("{\"candidate\":") + jsonText(candidate) +
           QStringLiteral(",\"sdpMid\":") + jsonText(mid) + QStringLiteral(",\"sdpMLineIndex\":") +
           QString::number(mlineIndex) + QStringLiteral(",\"usernameFragment\":") +
           jsonText(fragment) + QLatin1Char('}');
}

// --- statistics ---------------------------------------------------------------------------

StreamStatistics StreamStatistics::unknown()
{
    return {unknownText, unknownText, unknownText, unknownText,
            unknownText, unknownText, unknownText};
}

QVariantMap StreamStatistics::toVariantMap() const
{
    return {{QStringLiteral("renderedResolution"), renderedResolution},
            {QStringLiteral("fps"), fps},
            {QStringLiteral("bitrate"), bitrate},
            {QStringLiteral("packetLoss"), packetLoss},
            {QStringLiteral("jitter"), jitter},
            {QStringLiteral("roundTripTime"), roundTripTime},
            {QStringLiteral("codec"), codec}};
}

void StatsTracker::update(const LinkStatsReading &reading, qint64 nowMs)
{
    StreamStatistics next = StreamStatistics::unknown();
    if (reading.roundTripSeconds)
        next.roundTripTime = millisecondsText(*reading.roundTripSeconds);

    if (!reading.hasVideoReport) {
        // No sample this pass: the previous one and the progress stay for the next.
        m_statistics = next;
        m_frozen = false;
        return;
    }

    const StatsSample sample{nowMs, reading.bytesReceived, reading.packetsReceived,
                             reading.packetsLost, reading.framesDecoded};
    const std::optional<StatsSample> previous = m_sample;
    const double interval =
        previous ? double(sample.timestampMs - previous->timestampMs) / 1000.0 : 0.0;
    const bool differences = previous && interval > 0;

    QString codec = reading.codecMimeType.trimmed();
    if (codec.startsWith(QLatin1String("video/"), Qt::CaseInsensitive))
        codec = codec.mid(6);
    if (!codec.isEmpty())
        next.codec = codec;
    if (reading.frameWidth > 0 && reading.frameHeight > 0)
        next.renderedResolution =
            QString::number(reading.frameWidth) + u'×' + QString::number(reading.frameHeight);

    if (reading.framesPerSecond && std::isfinite(*reading.framesPerSecond)) {
        next.fps = QString::number(qRound64(*reading.framesPerSecond));
    } else if (differences && sample.framesDecoded >= previous->framesDecoded) {
        next.fps = QString::number(
            qRound64(double(sample.framesDecoded - previous->framesDecoded) / interval));
    }

    if (differences) {
        next.bitrate =
            formatBitrate(double(sample.bytesReceived - previous->bytesReceived) * 8.0 / interval);
        next.packetLoss = formatPacketLoss(
            std::max<qint64>(0, sample.packetsLost - previous->packetsLost),
            std::max<qint64>(0, sample.packetsReceived - previous->packetsReceived));
    }
    if (reading.jitterSeconds)
        next.jitter = millisecondsText(*reading.jitterSeconds);

    m_statistics = next;
    m_sample = sample;

    if (!m_progress || m_progress->framesDecoded != sample.framesDecoded) {
        m_progress = FrozenProgress{sample.framesDecoded, sample.timestampMs};
        m_frozen = false;
    } else {
        m_frozen = sample.timestampMs - m_progress->lastAdvanceMs >= frozenThresholdMs;
    }
}

void StatsTracker::reset()
{
    m_statistics = StreamStatistics::unknown();
    m_sample.reset();
    m_progress.reset();
    m_frozen = false;
}

QString formatBitrate(double bitsPerSecond)
{
    if (!std::isfinite(bitsPerSecond) || bitsPerSecond < 0)
        return unknownText;
    if (bitsPerSecond >= 1000000.0)
        return QString::number(bitsPerSecond / 1000000.0, 'f', 2) + QStringLiteral(" Mbps");
    return QString::number(qRound64(bitsPerSecond / 1000.0)) + QStringLiteral(" kbps");
}

QString formatPacketLoss(qint64 lost, qint64 received)
{
    lost = std::max<qint64>(0, lost);
    received = std::max<qint64>(0, received);
    if (lost + received == 0)
        return QStringLiteral("0.0%");
    return QString::number(double(lost) / double(lost + received) * 100.0, 'f', 1) +
           QLatin1Char('%');
}

QString warningLine(bool connected, const QString &captureLabel, bool frozen)
{
    if (!connected)
        return {};
    if (!captureLabel.isEmpty())
        return captureLabel;
    return frozen ? frozenText : QString();
}

// --- remote control -------------------------------------------------------------------------

QPointF pointerFraction(const QRectF &box, const QSizeF &videoSize, bool fit,
                        const QPointF &pointer)
{
    const bool videoKnown = std::isfinite(videoSize.width()) && std::isfinite(videoSize.height()) &&
                            videoSize.width() > 0 && videoSize.height() > 0;
    double width = box.width();
    double height = box.height();
    if (videoKnown) {
        if (fit) {
            const double scale =
                std::min(box.width() / videoSize.width(), box.height() / videoSize.height());
            width = videoSize.width() * scale;
            height = videoSize.height() * scale;
        } else {
            width = videoSize.width();
            height = videoSize.height();
        }
    }
    const double left = box.x() + (box.width() - width) / 2;
    const double top = box.y() + (box.height() - height) / 2;
    const auto fraction = [](double offset, double extent) {
        const double value = extent > 0 ? offset / extent : 0.0;
        return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    };
    return {fraction(pointer.x() - left, width), fraction(pointer.y() - top, height)};
}

QString moveMessage(double x, double y)
{
    return QStringLiteral("{\"type\":\"move\",\"x\":") + jsonNumber(x) + QStringLiteral(",\"y\":") +
           jsonNumber(y) + QLatin1Char('}');
}

QString buttonMessage(bool down, double x, double y, int button)
{
    return QStringLiteral("{\"type\":\"") + (down ? QStringLiteral("down") : QStringLiteral("up")) +
           QStringLiteral("\",\"x\":") + jsonNumber(x) + QStringLiteral(",\"y\":") + jsonNumber(y) +
           QStringLiteral(",\"button\":") + QString::number(button) + QLatin1Char('}');
}

QString wheelMessage(double deltaX, double deltaY)
{
    return QStringLiteral("{\"type\":\"wheel\",\"deltaX\":") + jsonNumber(deltaX) +
           QStringLiteral(",\"deltaY\":") + jsonNumber(deltaY) + QLatin1Char('}');
}

QString keyMessage(bool down, const QString &key)
{
    return QStringLiteral("{\"type\":\"") +
           (down ? QStringLiteral("keydown") : QStringLiteral("keyup")) +
           QStringLiteral("\",\"key\":") + jsonText(key) + QLatin1Char('}');
}

QString keyValue(int qtKey, const QString &text)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Left:
        return QStringLiteral("ArrowLeft");
    case Qt::Key_Right:
        return QStringLiteral("ArrowRight");
    case Qt::Key_Up:
        return QStringLiteral("ArrowUp");
    case Qt::Key_Down:
        return QStringLiteral("ArrowDown");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    case Qt::Key_Shift:
        return QStringLiteral("Shift");
    case Qt::Key_Control:
        return QStringLiteral("Control");
    case Qt::Key_Alt:
        return QStringLiteral("Alt");
    case Qt::Key_AltGr:
        return QStringLiteral("AltGraph");
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return QStringLiteral("Meta");
    case Qt::Key_CapsLock:
        return QStringLiteral("CapsLock");
    case Qt::Key_NumLock:
        return QStringLiteral("NumLock");
    case Qt::Key_ScrollLock:
        return QStringLiteral("ScrollLock");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    case Qt::Key_Print:
        return QStringLiteral("PrintScreen");
    case Qt::Key_Menu:
        return QStringLiteral("ContextMenu");
    default:
        break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return QStringLiteral("F") + QString::number(qtKey - Qt::Key_F1 + 1);
    if (isPrintable(text))
        return text;
    // With Control held the text is a control character; the key still names its character.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(qtKey)).toLower();
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return QString(QChar(qtKey));
    return {};
}

// --- texts ------------------------------------------------------------------------------

QString sessionDurationText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString sourceResolutionText(const QString &sourceResolution, const QVariantList &displays,
                             const QString &chosenDisplayId)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d+)\s*[x×]\s*(\d+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(sourceResolution);
    if (match.hasMatch())
        return match.captured(1) + u'×' + match.captured(2);

    QVariantMap display;
    for (const QVariant &entry : displays) {
        const QVariantMap candidate = entry.toMap();
        if (!chosenDisplayId.isEmpty() &&
            candidate.value(QStringLiteral("id")).toString() == chosenDisplayId) {
            display = candidate;
            break;
        }
    }
    if (display.isEmpty() && !displays.isEmpty())
        display = displays.first().toMap();
    const double width = display.value(QStringLiteral("width")).toDouble();
    const double height = display.value(QStringLiteral("height")).toDouble();
    if (width > 0 && height > 0)
        return QString::number(qRound64(width)) + u'×' + QString::number(qRound64(height));
    return unknownText;
}

QString appliedQualityText(const std::optional<AppliedQuality> &applied)
{
    if (!applied)
        return {};
    const QString size = applied->maxWidth == 0
                             ? QStringLiteral("source")
                             : QString::number(applied->maxWidth) + QLatin1Char('x') +
                                   QString::number(applied->maxHeight);
    return size + QStringLiteral(" @ ") + QString::number(applied->targetFps) +
           QStringLiteral("fps");
}

QString sessionKindText(const StreamTicket &ticket)
{
    if (ticket.remoteControlPermitted)
        return QStringLiteral("CONTROL AVAILABLE");
    if (ticket.audioPermitted)
        return QStringLiteral("AUDIO + VIEW");
    return QStringLiteral("VIEW ONLY");
}

QString displayMenuText(const QVariantMap &display)
{
    return display.value(QStringLiteral("friendlyName")).toString() + QStringLiteral(" (") +
           QString::number(qRound64(display.value(QStringLiteral("width")).toDouble())) + u'×' +
           QString::number(qRound64(display.value(QStringLiteral("height")).toDouble())) +
           QLatin1Char(')');
}

} // namespace viewing
