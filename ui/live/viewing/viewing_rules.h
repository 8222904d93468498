#pragma once

#include "live/viewing/viewing_types.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include <optional>

// The pure rules of a viewing session: ICE server selection, candidate normalisation, the
// statistics and the frozen-feed check, remote-control coordinates and messages, and the texts
// the viewer and the tiles show. No state, no I/O.
namespace viewing {

// --- ICE ---------------------------------------------------------------------------------

// The ticket's entries whose `urls` is a non-empty text (entries with a list of URLs are
// dropped), each with `username` and `credential` only when both are present as text.
QList<IceServer> selectIceServers(const QJsonArray &ticketServers);

// The warning written when selection leaves no server.
QString noIceServersWarning();

// The one STUN server used when the ticket carries none ("stun:host:port"), from the setting
// `Live/FallbackStunServer` of the application's settings, else the public default.
QString fallbackStunServer();

// The server in the form webrtcbin takes: "stun://host:port" for its `stun-server` property,
// "turn://user:pass@host:port?transport=…" (or turns://) for `add-turn-server`, with the
// user name and password percent-escaped. Empty when the URL is neither STUN nor TURN or has
// no host. TURN without credentials is returned without the user part.
QString toGStreamerIceUrl(const IceServer &server);

// --- candidates -----------------------------------------------------------------------------

// A remote candidate after normalisation: the text gets "candidate:" in front when it lacks
// it; an empty `sdpMid` is dropped when `sdpMLineIndex` is a number.
struct RemoteCandidate
{
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
    std::optional<QString> usernameFragment;
    bool operator==(const RemoteCandidate &) const = default;
};

// Parses the JSON text of an `IceCandidate` message and normalises it. Nothing when the text
// is not a JSON object or carries no candidate text.
std::optional<RemoteCandidate> parseRemoteCandidate(const QString &json);

// The media line a remote candidate applies to, for webrtcbin's `add-ice-candidate`: the
// index when given, else the position of `sdpMid` among the media ids of the session
// description (`mids`, in m-line order); nothing when neither decides.
std::optional<int> candidateMLine(const RemoteCandidate &candidate, const QStringList &mids);

// The media ids ("a=mid:") of a session description, in m-line order.
QStringList sessionMids(const QString &sdp);

// The JSON text sent for a local candidate: `candidate`, `sdpMid`, `sdpMLineIndex` and
// `usernameFragment` (read from the candidate's "ufrag" attribute; null when absent).
QString localCandidateJson(int mlineIndex, const QString &candidate, const QString &sdpMid);

// --- statistics ---------------------------------------------------------------------------

// The texts the viewer and the tiles show; "—" when unknown.
struct StreamStatistics
{
    QString renderedResolution;
    QString fps;
    QString bitrate;
    QString packetLoss;
    QString jitter;
    QString roundTripTime;
    QString codec;

    static StreamStatistics unknown();
    QVariantMap toVariantMap() const; // the seven names above
    bool operator==(const StreamStatistics &) const = default;
};

struct StatsSample
{
    qint64 timestampMs = 0;
    qint64 bytesReceived = 0;
    qint64 packetsReceived = 0;
    qint64 packetsLost = 0;
    qint64 framesDecoded = 0;
};

struct FrozenProgress
{
    qint64 framesDecoded = 0;
    qint64 lastAdvanceMs = 0;
};

inline constexpr qint64 frozenThresholdMs = 6000;

// The running statistics of one connected period: feed it one reading a second; reset it when
// the media state enters or leaves `connected`.
class StatsTracker
{
public:
    // Takes one reading taken at `nowMs` (wall clock) and updates the texts, the sample and the
    // frozen flag.
    void update(const LinkStatsReading &reading, qint64 nowMs);
    // Everything back to unknown, not frozen, no sample, no progress.
    void reset();

    const StreamStatistics &statistics() const { return m_statistics; }
    bool frozen() const { return m_frozen; }
    const std::optional<StatsSample> &sample() const { return m_sample; }
    const std::optional<FrozenProgress> &progress() const { return m_progress; }

private:
    StreamStatistics m_statistics = StreamStatistics::unknown();
    std::optional<StatsSample> m_sample;
    std::optional<FrozenProgress> m_progress;
    bool m_frozen = false;
};

// "999 kbps", "1.00 Mbps"; "—" when not finite or negative.
QString formatBitrate(double bitsPerSecond);
// "0.0%" when both are 0.
QString formatPacketLoss(qint64 lost, qint64 received);

// The warning line of a connected view: the label of the workstation's capture state when it
// has one (the fleet's text, "Paused — screen locked"…), else "No new frames — feed may be
// frozen" when frozen, else empty.
QString warningLine(bool connected, const QString &captureLabel, bool frozen);

// --- remote control -------------------------------------------------------------------------

// Where the pointer is on the shown picture of the remote screen, as fractions 0…1.
// `box` is the video item's rectangle, `videoSize` the video's own size (empty when not yet
// known), `fit` scaled-to-fit (true) or one-to-one (false).
QPointF pointerFraction(const QRectF &box, const QSizeF &videoSize, bool fit,
                        const QPointF &pointer);

// The input messages, as compact JSON text with their fields in order.
QString moveMessage(double x, double y);
QString buttonMessage(bool down, double x, double y, int button);
QString wheelMessage(double deltaX, double deltaY);
QString keyMessage(bool down, const QString &key);

// The key value a keyboard event's key code and text stand for ("a", "Enter", "Shift",
// "ArrowLeft"…), as the remote agent expects; empty when the key has none.
QString keyValue(int qtKey, const QString &text);

// --- texts ------------------------------------------------------------------------------

// Whole seconds as "mm:ss", each at least two digits: 3725 → "62:05".
QString sessionDurationText(qint64 seconds);

// The overlay's source resolution: the workstation's `sourceResolution` when it reads
// width x/× height (any case, blanks allowed), written "W×H"; else the chosen display's (or the
// first display's) width × height when both are above 0; else "—".
QString sourceResolutionText(const QString &sourceResolution, const QVariantList &displays,
                             const QString &chosenDisplayId);

// The quality button's second part: "source" for maxWidth 0, else "W x H", then " @ " fps
// "fps" — "1280x720 @ 15fps", "source @ 30fps". Empty without an applied quality.
QString appliedQualityText(const std::optional<AppliedQuality> &applied);

// The session kind badge: "CONTROL AVAILABLE", "AUDIO + VIEW" or "VIEW ONLY".
QString sessionKindText(const StreamTicket &ticket);

// The display menu's entry: "friendlyName (W×H)".
QString displayMenuText(const QVariantMap &display);

} // namespace viewing
