/*
 * Builds, for the media sync tests, the in-process simulated service with its media table emptied,
 * the host's real command path over temporary folders, a bridge over that path, a signed-in API
 * client and a MediaArchiveSync set to UTC. Members are constructed in declaration order, so each
 * one's dependencies sit above it: the store on state and settings, the dispatcher on the store,
 * and the command host on the dispatcher and picker. The constructor then makes the pieces that
 * need a listening server and a token. Tests set the folder with chooseArchive, start the engine,
 * add media through addMedia, steer failures through faults and read the outcome through items and
 * pendingCount.
 */
#pragma once

#include "areas/media/media_area.h"
#include "areas/media/media_items.h"
#include "core/api_client.h"
#include "core/db/database.h"
#include "core/desktop_bridge.h"
#include "core/sim_context.h"
#include "core/sim_server.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/bridge_transport.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"
#include "host_fakes.h"
#include "media/media_archive_sync.h"
#include "task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace mediatest {

using NoAutostart = testsupport::FakeAutostart;
using ScriptedPicker = testsupport::FakePicker;

// Sets 1000 password iterations and turns on the test hooks, whose endpoint addMedia posts to.
inline sim::SimConfig simConfig()
{
    sim::SimConfig config;
    config.passwordIterations = 1000;
    config.testHooks = true;
    return config;
}

// The stand-in service in this process with no media, the real host's command path over a
// temporary archive folder, a bridge on it, a signed-in API client, and an engine.
struct SyncFixture
{
    sim::SimServer server{simConfig()};
    QTemporaryDir appData;
    QTemporaryDir archiveRoot;
    // This is only a path under the temporary root. chooseArchive hands it to the store.
    QString archive = archiveRoot.path() + QStringLiteral("/Archive");
    ArchiveState state;
    StoredSettings settings{appData.path()};
    // 100 GiB (100 << 30 bytes). The store's lambda reads it on each call, so a test can change it
    // after construction.
    quint64 freeBytes = 100ULL << 30;
    ArchiveStore store{state, settings, [this](const QString &) { return freeBytes; }};
    NoAutostart autostart;
    CommandDispatcher dispatcher{store, autostart, [] { return QStringLiteral("WS-TEST"); }};
    ScriptedPicker picker;
    CommandHost commands{dispatcher, picker};
    DesktopBridge bridge{nullptr};
    // Held by pointer because the client needs the server's address, which exists only after
    // listen, and sync needs the signed-in client.
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<MediaArchiveSync> sync;

    SyncFixture()
    {
        // Port 0 lets the server pick a free port.
        server.listen(0);
        // Clears the seeded media so that each test starts with none.
        server.database().exec(QStringLiteral("DELETE FROM media_items"));
        bridge.setTransport(commandTransport(commands));
        api = std::make_unique<ApiClient>(server.baseUrl().toString());
        signIn();
        sync = std::make_unique<MediaArchiveSync>(api.get(), &bridge);
        sync->setTimeZone(QTimeZone::utc());
    }

    // Posts the sign-in credentials, waits for the answer, and stores whatever accessToken its
    // JSON holds.
    void signIn()
    {
        QJsonObject credentials{
            {QStringLiteral("email"), QStringLiteral("avery.stone@northwind.example")},
            {QStringLiteral("password"), QStringLiteral("SuperDemo-1")}};
        RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), credentials);
        const ApiResponse r = testsupport::waitFor(
            api->send(QStringLiteral("/api/auth/login"), options, RequestTraits{}));
        api->setAccessToken(QJsonDocument::fromJson(r.body)
                                .object()
                                .value(QStringLiteral("accessToken"))
                                .toString());
    }

    void chooseArchive() { store.setFolder(archive); }

    // Starts the engine (folder and device read, passes scheduled) but puts its immediate first
    // pass a minute away, so that a test's own passes are the only ones that run.
    void startWithoutFirstPass()
    {
        testsupport::waitFor(sync->start());
        sync->schedule(MediaArchiveSync::initialBackoffMs);
    }

    sim::SimContext &ctx() { return server.context(); }
    sim::MediaJournal &journal() { return server.area<sim::MediaArea>().journal; }
    sim::MediaFaults &faults() { return server.area<sim::MediaArea>().faults; }

    // Adds pending files through the service's test endpoint; answers their keys.
    QStringList addMedia(QJsonObject spec)
    {
        QJsonObject body = spec;
        RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), body);
        const ApiResponse r = testsupport::waitFor(
            api->send(QStringLiteral("/api/test-hooks/media/items"), options, RequestTraits{}));
        // Keys come from the answer's "keys" array, so an answer without one gives an empty list.
        QStringList keys;
        for (const QJsonValue &v :
             QJsonDocument::fromJson(r.body).object().value(QStringLiteral("keys")).toArray())
            keys.append(v.toString());
        return keys;
    }

    QList<sim::MediaItem> items() { return sim::MediaItemStore(server.database()).all(); }
    // Counts the items with no valid savedUtc, that is, those not yet saved.
    int pendingCount()
    {
        int n = 0;
        for (const sim::MediaItem &m : items())
            n += m.savedUtc.isValid() ? 0 : 1;
        return n;
    }
};

} // namespace mediatest
