// Runs one pass of the media archive sync through the real host's command path, as the console
// does after an administrator signs in: the kill test starts it and kills it at random moments.
//
//   media_sync_driver --service URL --folder DIR --appdata DIR [--email E --password P]
//
// Exits 0 when the pass saved everything, 3 when the pass failed (its text on stderr).

#include "core/api_client.h"
#include "core/desktop_bridge.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/bridge_transport.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/platform/platform.h"
#include "host/stored_settings.h"
#include "host_fakes.h"
#include "media/media_archive_sync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

QCoro::Task<> run(ApiClient *api, MediaArchiveSync *sync, QString email, QString password)
{
    QJsonObject credentials{{QStringLiteral("email"), email},
                            {QStringLiteral("password"), password}};
    RequestOptions options = RequestOptions::json(QByteArrayLiteral("POST"), credentials);
    const ApiResponse response =
        co_await api->send(QStringLiteral("/api/auth/login"), options, RequestTraits{});
    const QString token = QJsonDocument::fromJson(response.body)
                              .object()
                              .value(QStringLiteral("accessToken"))
                              .toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "sign-in failed: %s\n", response.body.constData());
        QCoreApplication::exit(2);
        co_return;
    }
    api->setAccessToken(token);
    QObject::connect(sync, &MediaArchiveSync::passFinished, sync, [sync] {
        if (!sync->lastError().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(sync->lastError()));
        QCoreApplication::exit(sync->lastError().isEmpty() ? 0 : 3);
    });
    co_await sync->start();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption service(QStringLiteral("service"), QStringLiteral("URL"),
                                     QStringLiteral("URL"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("DIR"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption appData(QStringLiteral("appdata"), QStringLiteral("DIR"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("E"),
                                   QStringLiteral("E"),
                                   QStringLiteral("avery.stone@northwind.example"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("P"),
                                      QStringLiteral("P"), QStringLiteral("SuperDemo-1"));
    parser.addOptions({service, folder, appData, email, password});
    parser.process(app);

    ArchiveState state;
    StoredSettings settings(parser.value(appData));
    ArchiveStore store(state, settings);
    testsupport::FakeAutostart autostart;
    CommandDispatcher dispatcher(store, autostart, [] { return QStringLiteral("KILL-TEST"); });
    testsupport::FakePicker picker; // cancels: the folder comes from the command line
    CommandHost commands(dispatcher, picker);
    store.setFolder(parser.value(folder));
    DesktopBridge bridge(nullptr);
    bridge.setTransport(commandTransport(commands));
    ApiClient api(parser.value(service));
    MediaArchiveSync sync(&api, &bridge);

    run(&api, &sync, parser.value(email), parser.value(password));
    return app.exec();
}
