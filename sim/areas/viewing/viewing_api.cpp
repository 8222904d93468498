// Live viewing sessions: stream tickets, stopping, the console's session events, quality
// changes, the live viewers of a workstation and an administrator's forced disconnect. What
// happens on the hub once a ticket is joined lives with the simulated agents.

#include "areas/viewing/viewing_area.h"

#include "areas/administrators/admin_access.h"
#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "areas/fleet/fleet.h"
#include "areas/fleet/fleet_guards.h"
#include "areas/policies/settings_store.h"
#include "areas/shell/service_settings.h"
#include "areas/viewing/viewing_agents.h"
#include "areas/viewing/viewing_sessions.h"
#include "core/auth/crypto.h"
#include "core/http/api_failure.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace sim {

namespace {

using Method = Router::Method;
using Access = Router::Access;
using Status = http::Status;

// The only event types the console may post to a session's events route; the posted name is also
// used unchanged as the audit event type, and anything else is rejected with invalid_event_type.
const QStringList recordableEvents = {
    QStringLiteral("DisplayChanged"),     QStringLiteral("FullScreenEntered"),
    QStringLiteral("FullScreenExited"),   QStringLiteral("ConnectionLost"),
    QStringLiteral("ConnectionRestored"),
};

// Limit on the optional reason text of stop and forced disconnect; longer text is rejected with
// invalid_request, not shortened.
constexpr qsizetype maxReasonChars = 64;
// Limit on the event metadata, measured on its compact JSON text after serialisation, in QString
// characters.
constexpr qsizetype maxMetadataChars = 2000;

// Every route that needs the agents goes through here, so when the context has no viewing agents
// those routes answer 503 instead of dereferencing null.
ViewingAgents &agents(SimContext &ctx)
{
    if (!ctx.viewing)
        throw ApiFailure(Status::ServiceUnavailable,
                         QStringLiteral("Live viewing is not available right now."));
    return *ctx.viewing;
}

// Live viewing is part of the live wall and of the machine list: an administrator whose
// access sets both to None may not watch. A tab without a record is not None.
bool mayWatchLive(SimContext &ctx, const Administrator &admin)
{
    // A Super Administrator is never held back by tab permissions.
    if (admin.role == roles::superAdministrator)
        return true;
    // Counts how many of the two tabs are set to None; watching is refused only when both are.
    // Example: LiveMonitoring None and VirtualMachines Read gives 1, so the administrator may
    // watch.
    int closed = 0;
    for (const TabPermission &p : AdminAccessStore(ctx.db).tabPermissions(admin.id)) {
        if ((p.tab == u"LiveMonitoring" || p.tab == u"VirtualMachines") && p.level == u"None")
            ++closed;
    }
    return closed < 2;
}

// The workstation's own Streaming.DefaultQuality, else the fleet's; Balanced when neither names
// a quality mode.
QualityProfile defaultQuality(SimContext &ctx, const QString &vmId)
{
    // QualityProfile::named answers nothing for text that names no mode, and the fallback then
    // dereferences the named Balanced profile, which must therefore always be a known mode.
    const QString setting =
        SettingsStore(ctx.db).effectiveValue(vmId, settings::streamingDefaultQuality);
    return QualityProfile::named(setting).value_or(
        *QualityProfile::named(QStringLiteral("Balanced")));
}

// A missing or null value takes the fallback when one is given. Without a fallback, as in
// changeQuality, a missing value fails the isString test and is rejected like an unknown name or a
// non-string.
QualityProfile requestedQuality(const QJsonValue &value,
                                const std::optional<QualityProfile> &fallback)
{
    if ((value.isNull() || value.isUndefined()) && fallback)
        return *fallback;
    const auto quality = value.isString() ? QualityProfile::named(value.toString()) : std::nullopt;
    if (!quality)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Unknown quality mode. Use one of: %1.")
                             .arg(QualityProfile::modes().join(QStringLiteral(", "))),
                         QStringLiteral("invalid_quality"));
    return *quality;
}

// Accepts width and height separated by x, X or ×, with optional spaces, e.g. " 1280 X 720 " gives
// 1280x720. No match gives a default QSize, which isEmpty treats as empty. Digits too large for
// int turn into 0, so the caller falls back too.
QSize parsedResolution(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+)\\s*[x×]\\s*(\\d+)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

// The picture the agent sends: the chosen display, or every display side by side.
QSize screenFor(const FleetMachine &machine, const QString &displayId)
{
    // Combined picture: widths add up and the tallest height wins. Example: 1920x1080 and
    // 1280x1024 give 3200x1080.
    QSize all(0, 0);
    for (const QJsonValue &value : machine.displays) {
        const QJsonObject display = value.toObject();
        const QSize size(display.value(QLatin1String("width")).toInt(),
                         display.value(QLatin1String("height")).toInt());
        // A display with a missing or zero width or height is skipped even when its id is the one
        // chosen, so choosing it yields the combined picture.
        if (size.isEmpty())
            continue;
        // A null displayId means no display was chosen, so every usable display is added up.
        if (!displayId.isNull() && display.value(QLatin1String("id")).toString() == displayId)
            return size;
        all = QSize(all.width() + size.width(), qMax(all.height(), size.height()));
    }
    // With no usable display, the machine's source resolution is parsed; when that is unreadable,
    // 1920x1080 is used.
    if (all.width() > 0)
        return all;
    const QSize source = parsedResolution(machine.sourceResolution);
    return source.isEmpty() ? QSize(1920, 1080) : source;
}

// Matches by id only, whatever the display's size, so a display of zero size passes the check in
// requestTicket.
bool hasDisplay(const FleetMachine &machine, const QString &displayId)
{
    for (const QJsonValue &value : machine.displays) {
        if (value.toObject().value(QLatin1String("id")).toString() == displayId)
            return true;
    }
    return false;
}

// Text for the audit record. Example: audio and chat allowed gives "audio, chat"; nothing allowed
// gives "view only".
QString permissionText(const SessionPermissions &p)
{
    QStringList parts;
    if (p.audio)
        parts << QStringLiteral("audio");
    if (p.remoteControl)
        parts << QStringLiteral("remote control");
    if (p.twoWayChat)
        parts << QStringLiteral("chat");
    if (p.microphone)
        parts << QStringLiteral("microphone");
    return parts.isEmpty() ? QStringLiteral("view only") : parts.join(QStringLiteral(", "));
}

// StreamRequested is recorded before any check, so every request that reaches this point is
// audited. Only the access and Online checks also record StreamDenied. A bad display or quality is
// a plain 400, and because the body is checked first, a bad body on an offline workstation gets
// 400 rather than 409.
QHttpServerResponse requestTicket(SimContext &ctx, ApiRequest &r)
{
    const Administrator &admin = r.requireAdmin().administrator;
    const auto machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    ViewingAgents &viewing = agents(ctx);
    const QString address = r.sourceAddress();
    // Records StreamDenied with the message as metadata, then returns the failure for the caller
    // to throw.
    const auto deny = [&](Status status, const QString &message, const QString &code) {
        viewing.recordEvent(QStringLiteral("StreamDenied"), admin.id, machine.id, audit::denied,
                            message, address);
        return ApiFailure(status, message, code);
    };
    viewing.recordEvent(QStringLiteral("StreamRequested"), admin.id, machine.id, audit::success, {},
                        address);

    if (!mayWatchLive(ctx, admin))
        throw deny(Status::Forbidden, QStringLiteral("Your access does not include live viewing."),
                   QStringLiteral("forbidden"));

    const QJsonObject body = r.jsonBody();
    const QJsonValue display = body.value(QStringLiteral("displayId"));
    QString displayId;
    // A missing or null displayId leaves displayId null, meaning the whole desktop.
    if (!display.isNull() && !display.isUndefined()) {
        if (!display.isString() || !hasDisplay(machine, display.toString()))
            throw ApiFailure(Status::BadRequest,
                             QStringLiteral("That display is not one of this VM's displays."),
                             QStringLiteral("invalid_display"));
        displayId = display.toString();
    }
    // The workstation's default quality is computed even when the body names a mode; it is used
    // only when qualityMode is missing or null.
    const QualityProfile quality = requestedQuality(body.value(QStringLiteral("qualityMode")),
                                                    defaultQuality(ctx, machine.id));

    if (machine.status != u"Online")
        throw deny(Status::Conflict, QStringLiteral("VM is not connected."),
                   QStringLiteral("vm_not_connected"));

    ViewingSessionStore store(ctx.db);
    const SessionPermissions permissions =
        permissionsFor(store.policy(machine.id), store.consents(machine.id),
                       ServiceSettingsStore(ctx.db).flag(settings::microphoneLegalSignOff),
                       admin.role == roles::readOnlyMonitor);

    // The token goes to the client once in plain text; only its SHA-256 hex digest is stored with
    // the session.
    const QString token = crypto::randomToken(32);
    ViewingSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.virtualMachineId = machine.id;
    session.administratorId = admin.id;
    session.displayId = displayId;
    session.quality = quality;
    session.permissions = permissions;
    session.tokenHash = crypto::sha256Hex(token);
    session.createdUtc = ctx.clock.now();
    // The viewer count is refreshed after the insert, so it is recomputed with the new session
    // already stored.
    store.insert(session);
    store.refreshViewerCount(machine.id);
    // Hands the session to the agents, which start waiting for the console to join it on the hub.
    viewing.sessionOpened(session, screenFor(machine, displayId), machine.name,
                          machine.employeeName);
    viewing.recordEvent(
        QStringLiteral("StreamAuthorized"), admin.id, machine.id, audit::success,
        QStringLiteral("quality %1; %2").arg(quality.profile, permissionText(permissions)),
        address);

    return http::json(QJsonObject{
        {QStringLiteral("viewingSessionId"), session.id},
        {QStringLiteral("token"), token},
        {QStringLiteral("iceServers"), viewing.iceServers()},
        {QStringLiteral("audioPermitted"), permissions.audio},
        {QStringLiteral("remoteControlPermitted"), permissions.remoteControl},
        {QStringLiteral("twoWayChat"), permissions.twoWayChat},
        {QStringLiteral("microphonePermitted"), permissions.microphone},
        {QStringLiteral("appliedQuality"), quality.toJson()},
    });
}

// The caller's own session (a Super Administrator may act on anyone's).
ViewingSession ownSession(SimContext &ctx, const ApiRequest &r)
{
    // The session is looked up first, so an unknown id answers 404 before any ownership check.
    const Administrator &admin = r.requireAdmin().administrator;
    const auto session = ViewingSessionStore(ctx.db).byId(r.param(QStringLiteral("id")));
    if (!session)
        throw ApiFailure(Status::NotFound, QStringLiteral("Viewing session not found."),
                         QStringLiteral("session_not_found"));
    if (session->administratorId != admin.id && admin.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only the administrator who opened this viewing session "
                                        "can do that."),
                         QStringLiteral("forbidden"));
    return *session;
}

// A missing or null value gives an empty string, so the caller cannot tell it from an explicit
// empty text. Any non-string is rejected like text that is too long.
QString optionalText(const QJsonObject &body, const QString &key, qsizetype maxChars)
{
    const QJsonValue value = body.value(key);
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isString() || value.toString().size() > maxChars)
        throw ApiFailure(
            Status::BadRequest,
            QStringLiteral("%1 must be a text of at most %2 characters.").arg(key).arg(maxChars),
            QStringLiteral("invalid_request"));
    return value.toString();
}

QHttpServerResponse stopSession(SimContext &ctx, ApiRequest &r)
{
    const ViewingSession session = ownSession(ctx, r);
    QString reason = optionalText(r.jsonBody(), QStringLiteral("reason"), maxReasonChars);
    // An absent, null or empty reason is recorded as Unspecified.
    if (reason.isEmpty())
        reason = QStringLiteral("Unspecified");
    // Stopping a session that has ended already changes nothing.
    agents(ctx).endSession(session.id, reason, true);
    return http::noContent();
}

QHttpServerResponse recordEvent(SimContext &ctx, ApiRequest &r)
{
    // There is no active check here, so events can be recorded for a session that has ended.
    const ViewingSession session = ownSession(ctx, r);
    const QJsonObject body = r.jsonBody();
    const QString eventType = jsonString(body, QStringLiteral("eventType"));
    if (!recordableEvents.contains(eventType))
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Unknown session event type. Use one of: %1.")
                             .arg(recordableEvents.join(QStringLiteral(", "))),
                         QStringLiteral("invalid_event_type"));
    const QJsonValue metadata = body.value(QStringLiteral("metadata"));
    // Metadata may be missing, null or a JSON object; arrays, strings and numbers are rejected.
    if (!metadata.isNull() && !metadata.isUndefined() && !metadata.isObject())
        throw ApiFailure(Status::BadRequest, QStringLiteral("metadata must be an object or null."),
                         QStringLiteral("invalid_request"));
    QString text;
    if (metadata.isObject())
        text = QString::fromUtf8(QJsonDocument(metadata.toObject()).toJson(QJsonDocument::Compact));
    // The size limit applies to the serialised text, so key order and escaping count towards it.
    if (text.size() > maxMetadataChars)
        throw ApiFailure(Status::BadRequest, QStringLiteral("metadata is too large."),
                         QStringLiteral("invalid_request"));
    // The actor is the caller, who may be a Super Administrator acting on another administrator's
    // session.
    agents(ctx).recordEvent(eventType, r.requireAdmin().administrator.id, session.virtualMachineId,
                            audit::success, text, r.sourceAddress());
    return http::noContent();
}

QHttpServerResponse changeQuality(SimContext &ctx, ApiRequest &r)
{
    // The quality is checked before the session's state, so an unknown mode on an ended session
    // answers 400, not 409.
    const ViewingSession session = ownSession(ctx, r);
    const QualityProfile quality =
        requestedQuality(r.jsonBody().value(QStringLiteral("qualityMode")), std::nullopt);
    if (!session.active())
        throw ApiFailure(Status::Conflict, QStringLiteral("The viewing session has ended."),
                         QStringLiteral("session_ended"));
    // The stored quality changes before the agent is told, so the store already holds the new
    // profile when the agent starts sending at it.
    ViewingSessionStore(ctx.db).setQuality(session.id, quality);
    ViewingAgents &viewing = agents(ctx);
    viewing.applyQuality(session.id, quality);
    viewing.recordEvent(QStringLiteral("QualityChanged"), r.requireAdmin().administrator.id,
                        session.virtualMachineId, audit::success,
                        QStringLiteral("quality %1").arg(quality.profile), r.sourceAddress());
    return http::json(quality.toJson());
}

// The administrators watching a workstation now.
QHttpServerResponse liveViewers(SimContext &ctx, ApiRequest &r)
{
    // Only workstations in the caller's scope can be listed. A viewer whose administrator record
    // is gone is listed with a null name.
    const auto machine = machineInScope(ctx.db, r, QStringLiteral("vmId"));
    AdministratorStore administrators(ctx.db);
    QJsonArray list;
    for (const ViewingSession &s : ViewingSessionStore(ctx.db).activeFor(machine.id)) {
        const auto viewer = administrators.byId(s.administratorId);
        list.append(QJsonObject{
            {QStringLiteral("viewingSessionId"), s.id},
            {QStringLiteral("administratorId"), s.administratorId},
            {QStringLiteral("administratorName"),
             viewer ? QJsonValue(viewer->displayName) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("displayId"), jsonText(s.displayId)},
            {QStringLiteral("qualityProfile"), s.quality.profile},
            {QStringLiteral("joined"), s.joinedUtc.isValid()},
            {QStringLiteral("startedUtc"), jsonTime(s.createdUtc)},
        });
    }
    return http::json(list);
}

// An administrator ends someone's live view of a workstation of their organisation.
QHttpServerResponse forceDisconnect(SimContext &ctx, ApiRequest &r)
{
    const Administrator &admin = r.requireAdmin().administrator;
    // The workstation is looked up within the caller's fleet scope, so a session on a workstation
    // outside that scope answers 404, exactly like an unknown id.
    const auto session = ViewingSessionStore(ctx.db).byId(r.param(QStringLiteral("id")));
    const auto machine =
        session ? FleetStore(ctx.db).byId(FleetScope::of(admin), session->virtualMachineId)
                : std::nullopt;
    if (!session || !machine)
        throw ApiFailure(Status::NotFound, QStringLiteral("Viewing session not found."),
                         QStringLiteral("session_not_found"));
    // There is no ownership check: any administrator in scope who may watch live, other than a
    // read-only monitor, may end anyone's view.
    if (admin.role == roles::readOnlyMonitor || !mayWatchLive(ctx, admin))
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Your access does not allow ending live views."),
                         QStringLiteral("forbidden"));
    // The caller's reason goes only into the audit text; the session itself always ends with the
    // reason ForceDisconnected.
    const QString reason = optionalText(r.jsonBody(), QStringLiteral("reason"), maxReasonChars);
    ViewingAgents &viewing = agents(ctx);
    // The audit is written only when a session was actually ended; a session that had ended
    // already still gets 204, with nothing recorded.
    if (viewing.endSession(session->id, QStringLiteral("ForceDisconnected"), true)) {
        viewing.recordEvent(
            QStringLiteral("StreamForceDisconnected"), admin.id, machine->id, audit::success,
            QStringLiteral("session %1%2")
                .arg(session->id, reason.isEmpty() ? QString() : QStringLiteral("; ") + reason),
            r.sourceAddress());
    }
    return http::noContent();
}

} // namespace

// Every route requires an administrator. The handlers capture the context by reference, so it must
// outlive the router.
void installViewingApi(Router &router, SimContext &ctx)
{
    router.add(Method::Post, QStringLiteral("/api/vms/{vmId}/stream-ticket"), Access::Administrator,
               [&ctx](ApiRequest &r) { return requestTicket(ctx, r); });
    router.add(Method::Get, QStringLiteral("/api/vms/{vmId}/viewing-sessions"),
               Access::Administrator, [&ctx](ApiRequest &r) { return liveViewers(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/viewing-sessions/{id}/stop"),
               Access::Administrator, [&ctx](ApiRequest &r) { return stopSession(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/viewing-sessions/{id}/events"),
               Access::Administrator, [&ctx](ApiRequest &r) { return recordEvent(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/viewing-sessions/{id}/quality"),
               Access::Administrator, [&ctx](ApiRequest &r) { return changeQuality(ctx, r); });
    router.add(Method::Post, QStringLiteral("/api/viewing-sessions/{id}/disconnect"),
               Access::Administrator, [&ctx](ApiRequest &r) { return forceDisconnect(ctx, r); });
}

} // namespace sim
