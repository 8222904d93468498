/*
 * Parses the service's JSON stream ticket and its applied-quality block into viewing records, and
 * turns the quality back into a QVariantMap for views. StreamTicket::fromJson requires a non-empty
 * text session id and token and throws the caller's message otherwise. Every other member is read
 * leniently: a missing or mistyped field gives zero, false, an empty array or no quality.
 */
#include "live/viewing/viewing_types.h"

#include "core/errors.h"

#include <QJsonValue>

namespace viewing {

namespace {

// Reads a numeric field as int. A missing key, a string, a bool or any other non-number gives 0,
// which AppliedQuality also treats as no limit.
int intOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

// A boolean of the ticket: anything but a JSON true counts as not permitted.
bool flagOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toBool(false);
}

} // namespace

// Only the profile is required. The three numeric limits fall back to 0 each, so {"profile":"Low"}
// yields Low at 0 × 0 and 0 fps.
std::optional<AppliedQuality> AppliedQuality::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue profile = object.value(QLatin1StringView("profile"));
    if (!profile.isString())
        return std::nullopt;
    AppliedQuality quality;
    quality.profile = profile.toString();
    quality.maxWidth = intOf(object, QLatin1StringView("maxWidth"));
    quality.maxHeight = intOf(object, QLatin1StringView("maxHeight"));
    quality.targetFps = intOf(object, QLatin1StringView("targetFps"));
    return quality;
}

QVariantMap AppliedQuality::toVariantMap() const
{
    return {{QStringLiteral("profile"), profile},
            {QStringLiteral("maxWidth"), maxWidth},
            {QStringLiteral("maxHeight"), maxHeight},
            {QStringLiteral("targetFps"), targetFps}};
}

// iceServers becomes an empty array when the key is absent. appliedQuality stays empty when its
// block is missing or lacks a text profile, so such a ticket still opens a session.
StreamTicket StreamTicket::fromJson(const QJsonObject &object, const QString &failure)
{
    const QJsonValue sessionId = object.value(QLatin1StringView("viewingSessionId"));
    const QJsonValue token = object.value(QLatin1StringView("token"));
    // A missing key, a non-string and an empty string are rejected alike, and the whole object
    // travels with the error.
    if (!sessionId.isString() || sessionId.toString().isEmpty() || !token.isString() ||
        token.toString().isEmpty())
        throw UserError(failure, object);

    StreamTicket ticket;
    ticket.viewingSessionId = sessionId.toString();
    ticket.token = token.toString();
    ticket.iceServers = object.value(QLatin1StringView("iceServers")).toArray();
    ticket.audioPermitted = flagOf(object, QLatin1StringView("audioPermitted"));
    ticket.remoteControlPermitted = flagOf(object, QLatin1StringView("remoteControlPermitted"));
    ticket.twoWayChat = flagOf(object, QLatin1StringView("twoWayChat"));
    ticket.microphonePermitted = flagOf(object, QLatin1StringView("microphonePermitted"));
    ticket.appliedQuality =
        AppliedQuality::fromJson(object.value(QLatin1StringView("appliedQuality")));
    return ticket;
}

} // namespace viewing
