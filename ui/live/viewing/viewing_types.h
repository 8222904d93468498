#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The records a viewing session is made of: the service's stream ticket and applied quality,
// and what a session link reads off its media for the statistics.
namespace viewing {

// The quality modes in their order.
inline const QStringList &qualityModes()
{
    static const QStringList modes{QStringLiteral("Thumbnail"), QStringLiteral("Low"),
                                   QStringLiteral("Balanced"), QStringLiteral("High"),
                                   QStringLiteral("Native")};
    return modes;
}

// Why a session stops.
inline constexpr QLatin1StringView stopExplicit{"Explicit"};
inline constexpr QLatin1StringView stopClosed{"Closed"};
inline constexpr QLatin1StringView stopTileClosed{"TileClosed"};

// The session events the console records.
inline constexpr QLatin1StringView eventDisplayChanged{"DisplayChanged"};
inline constexpr QLatin1StringView eventFullScreenEntered{"FullScreenEntered"};
inline constexpr QLatin1StringView eventFullScreenExited{"FullScreenExited"};
inline constexpr QLatin1StringView eventConnectionLost{"ConnectionLost"};
inline constexpr QLatin1StringView eventConnectionRestored{"ConnectionRestored"};

// The quality the service applied to a session. `maxWidth` 0: the source's own resolution.
struct AppliedQuality
{
    QString profile;
    int maxWidth = 0;
    int maxHeight = 0;
    int targetFps = 0;

    // Nothing when the value is not an object with a text `profile`.
    static std::optional<AppliedQuality> fromJson(const QJsonValue &value);
    // `profile`, `maxWidth`, `maxHeight`, `targetFps`, for views.
    QVariantMap toVariantMap() const;
    bool operator==(const AppliedQuality &) const = default;
};

// The service's authorisation of one viewing session.
struct StreamTicket
{
    QString viewingSessionId;
    QString token;
    QJsonArray iceServers; // as the service sent them; selectIceServers() reads them
    bool audioPermitted = false;
    bool remoteControlPermitted = false;
    bool twoWayChat = false;
    bool microphonePermitted = false;
    std::optional<AppliedQuality> appliedQuality;

    // Throws UserError with `failure` when the session id or the join token is missing or
    // not text: such a ticket cannot open a session.
    static StreamTicket fromJson(const QJsonObject &object, const QString &failure);
};

// One ICE server as the ticket gives it, after selection.
struct IceServer
{
    QString url;      // "stun:host:port", "turn:host:port?transport=udp", "turns:…"
    QString username; // both empty, or both set
    QString credential;
    bool operator==(const IceServer &) const = default;
};

// What a session link reads off its peer connection and its video sink in one statistics
// pass. Every member is absent when the source does not offer it.
struct LinkStatsReading
{
    bool hasVideoReport = false; // the inbound video RTP entry was found
    qint64 bytesReceived = 0;
    qint64 packetsReceived = 0;
    qint64 packetsLost = 0;
    std::optional<double> jitterSeconds;
    std::optional<double> framesPerSecond; // when the report gives one
    qint64 framesDecoded = 0;              // counted at the video sink
    QString codecMimeType;                 // "video/H264"; empty when unknown
    int frameWidth = 0;                    // of the last decoded frame; 0 when unknown
    int frameHeight = 0;
    std::optional<double> roundTripSeconds;
};

} // namespace viewing
