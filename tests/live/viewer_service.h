/*
 * Stands up a fake service for viewer tests. Service starts a FakeHttpServer and points an
 * ApiClient at it with a fixed access token. It wraps that client in Services and scripts a queue
 * of tickets on the workstation's stream-ticket path, with 204 answers on each scripted session's
 * stop and events paths. It also seeds a FleetModel with the workstation's record without loading
 * it. The free helpers build the JSON bodies those answers and records carry, and after a test has
 * driven the viewer, the query methods read back what the server recorded by decoding each request
 * body as a JSON object.
 */
#pragma once

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

// The service calls of a viewer, answered by a fake server: stream tickets for the workstation
// "vm-1" (sessions "s-1", "s-2"… in order), stops, events and quality changes; and the fleet
// holding the workstation's record.
namespace viewerfixture {

// Which features a ticket grants; each defaults to true, so a test turns off only the one it
// checks.
struct Permissions
{
    bool audio = true;
    bool control = true;
    bool chat = true;
    bool microphone = true;
};

// Serialises without whitespace, the byte form CannedResponse::json takes as a body.
inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// hold is passed through to CannedResponse::json unchanged, so a held ticket is only answered once
// the test releases it.
inline CannedResponse ticket(const QString &sessionId, Permissions permissions = {},
                             bool hold = false)
{
    // The join token is "join-" followed by the session id, so s-2 gets "join-s-2"; the ICE server
    // list is always empty and the applied quality is the same whatever the permissions.
    const QJsonObject body{{QStringLiteral("viewingSessionId"), sessionId},
                           {QStringLiteral("token"), QStringLiteral("join-") + sessionId},
                           {QStringLiteral("iceServers"), QJsonArray()},
                           {QStringLiteral("audioPermitted"), permissions.audio},
                           {QStringLiteral("remoteControlPermitted"), permissions.control},
                           {QStringLiteral("twoWayChat"), permissions.chat},
                           {QStringLiteral("microphonePermitted"), permissions.microphone},
                           {QStringLiteral("appliedQuality"),
                            QJsonObject{{QStringLiteral("profile"), QStringLiteral("High")},
                                        {QStringLiteral("maxWidth"), 1920},
                                        {QStringLiteral("maxHeight"), 1080},
                                        {QStringLiteral("targetFps"), 30}}}};
    return CannedResponse::json(200, compact(body), hold);
}

// The fields are taken as given: nothing checks that index matches the entry's place in the
// displays array.
inline QJsonObject display(const QString &id, int index, const QString &name, int width, int height)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("displayIndex"), index},
            {QStringLiteral("friendlyName"), name},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height}};
}

// The workstation's record as the service sends it.
inline QJsonObject vmRecord(const QJsonArray &displays, const QJsonValue &captureState = {},
                            const QString &sourceResolution = QStringLiteral("1920 x 1080"))
{
    // An undefined captureState, the default, is stored as JSON null so the key is always present;
    // any other value, an explicit null included, goes in as passed.
    QJsonObject record{{QStringLiteral("id"), QStringLiteral("vm-1")},
                       {QStringLiteral("name"), QStringLiteral("PC-ALPHA")},
                       {QStringLiteral("employeeName"), QStringLiteral("Dana Ruiz")},
                       {QStringLiteral("status"), QStringLiteral("Online")},
                       {QStringLiteral("displays"), displays},
                       {QStringLiteral("sourceResolution"), sourceResolution},
                       {QStringLiteral("captureState"),
                        captureState.isUndefined() ? QJsonValue(QJsonValue::Null) : captureState}};
    return record;
}

// Two displays of different sizes at indexes 0 and 1; the constructor installs a record holding
// these.
inline QJsonArray twoDisplays()
{
    return {display(QStringLiteral("d1"), 0, QStringLiteral("Main"), 1920, 1080),
            display(QStringLiteral("d2"), 1, QStringLiteral("Side"), 1280, 1024)};
}

// Members are destroyed in reverse order, so the fleet, services and client go before the server
// whose address they use.
struct Service
{
    FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    // The services the viewer is given: the client above, and the links a test installs.
    std::unique_ptr<Services> services;
    // The fleet the viewer reads its workstation's details from; nobody loads it here.
    std::unique_ptr<FleetModel> fleet;

    // Sessions s-1…s-n in order, the last one repeating.
    explicit Service(int sessions = 3, Permissions permissions = {})
    {
        // The server listens before its base address is handed to the client.
        server.listen();
        api = std::make_unique<ApiClient>(server.baseAddress());
        api->setAccessToken(QStringLiteral("token"));
        services = std::make_unique<Services>(api.get());
        // The n-th ticket request gets s-n: with three sessions, requests 1 to 3 get s-1 to s-3
        // and a fourth gets s-3 again.
        QList<CannedResponse> tickets;
        for (int n = 1; n <= sessions; ++n)
            tickets.append(ticket(QStringLiteral("s-%1").arg(n), permissions));
        server.script("/api/vms/vm-1/stream-ticket", tickets);
        // The fleet shares the client but is only filled through setVm.
        fleet = std::make_unique<FleetModel>(api.get());
        // Default record: both displays, a null capture state and a 1920 x 1080 source resolution.
        setVm(vmRecord(twoDisplays()));
        // Only sessions 1 to n get canned stop and events answers, each a 204 with an empty body.
        for (int n = 1; n <= sessions; ++n) {
            const QByteArray base = "/api/viewing-sessions/s-" + QByteArray::number(n);
            server.setResponse(base + "/stop", CannedResponse::json(204, {}));
            server.setResponse(base + "/events", CannedResponse::json(204, {}));
        }
    }

    // The fleet's record of the workstation, as a load would replace it.
    void setVm(const QJsonObject &record) { fleet->setEntries({FleetEntry::fromRecord(record)}); }

    // A body that is not a JSON object decodes to an empty object, so later lookups give undefined
    // values and empty strings.
    QJsonObject bodyOf(const RecordedRequest &request) const
    {
        return QJsonDocument::fromJson(request.body).object();
    }
    // Counts every request on the ticket path, whatever answer it got.
    int ticketRequests() const { return server.requestCount("/api/vms/vm-1/stream-ticket"); }
    QJsonObject lastTicketBody() const
    {
        // Needs at least one recorded ticket request, since last() is taken without a check.
        return bodyOf(server.requests("/api/vms/vm-1/stream-ticket").last());
    }
    // The stop reasons sent for a session.
    QStringList stops(const QString &sessionId) const
    {
        // One entry per stop request, in arrival order; a body without a reason adds an empty
        // string, and repeated stops show as repeated reasons.
        QStringList reasons;
        const QByteArray path = "/api/viewing-sessions/" + sessionId.toUtf8() + "/stop";
        for (const RecordedRequest &request : server.requests(path))
            reasons.append(bodyOf(request).value(QStringLiteral("reason")).toString());
        return reasons;
    }
    int allStops() const
    {
        // Matches by path suffix, so stops for sessions outside the scripted range are counted
        // too.
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            if (request.path.endsWith("/stop"))
                ++count;
        return count;
    }
    // The event types recorded on a session, in order.
    QStringList events(const QString &sessionId) const
    {
        // A request whose body has no eventType adds an empty string, keeping the count equal to
        // the number of requests.
        QStringList types;
        const QByteArray path = "/api/viewing-sessions/" + sessionId.toUtf8() + "/events";
        for (const RecordedRequest &request : server.requests(path))
            types.append(bodyOf(request).value(QStringLiteral("eventType")).toString());
        return types;
    }
    QJsonObject lastEventMetadata(const QString &sessionId) const
    {
        // Needs at least one recorded event request for the session; a missing or non-object
        // metadata value gives an empty object.
        const QByteArray path = "/api/viewing-sessions/" + sessionId.toUtf8() + "/events";
        return bodyOf(server.requests(path).last()).value(QStringLiteral("metadata")).toObject();
    }
};

} // namespace viewerfixture
