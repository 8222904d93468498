#include "core/api_client.h"
#include "core/credential_store.h"
#include "core/desktop_bridge.h"
#include "core/service_address.h"
#include "core/session_keeper.h"
#include "core/session_service.h"
#include "gst/gst_support.h"
#include "host/app_config.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/bridge_transport.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/host_window.h"
#include "host/platform/platform.h"
#include "host/single_instance.h"
#include "host/sso_browser.h"
#include "host/stored_settings.h"
#include "live/alert_center.h"
#include "live/live_state.h"
#include "live/live_view_launcher.h"
#include "live/viewer_windows.h"
#include "live/viewing/open_sessions.h"
#include "media/media_archive_sync.h"
#include "shell/app_state.h"
#include "shell/console_shell.h"
#include "shell/design/design_fonts.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QThreadPool>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <chrono>
#include <utility>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// How long sign-out and quit wait for the live views' stops to reach the service.
constexpr std::chrono::milliseconds viewingStopLimit{3000};

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // Chromium's sandbox cannot start for the root user; a console run as root (a container, a
    // test machine) switches it off for the single-sign-on browser. Other users keep it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // Both before the application object: the single-sign-on browser's return address, and the
    // web engine's shared graphics context.
    SsoBrowser::registerReturnScheme();
    QtWebEngineQuick::initialize();

    QApplication app(argc, argv);
    QApplication::setApplicationName(AppConfig::productName);
    QApplication::setApplicationVersion(AppConfig::version);
    if (!ServiceAddress::applyOverrides(QCoreApplication::arguments()))
        return 2;
    // The window's close decides whether the program ends (see HostWindow).
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultKey());
    if (!instance.claim())
        return 0;

    DialogFolderPicker picker;
    const QString appData = platform::roamingAppDataDir();
    const std::unique_ptr<platform::Autostart> autostart = platform::makeAutostart(
        AppConfig::identifier, QApplication::applicationFilePath(), appData);
    ArchiveState archiveState;
    StoredSettings settings(appData);
    ArchiveStore store(archiveState, settings);
    CommandDispatcher dispatcher(store, *autostart, platform::computerName);
    CommandHost commands(dispatcher, picker);
    DesktopBridge::instance()->setTransport(commandTransport(commands));

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/128x128.png"));
    icon.addFile(QStringLiteral(":/icons/128x128@2x.png"));
    QApplication::setWindowIcon(icon);

    // The window's state, chosen from its start address ("--open PATH", else "/").
    SessionService &session = SessionService::instance();
    // The administrator's renewal cookie is kept in the system's credential store, so a
    // restart (at login, hidden in the tray) resumes the session and with it the archive sync.
    KeychainCredentialStore credentials(AppConfig::identifier);
    SessionKeeper sessionKeeper(*ApiClient::instance(), credentials);
    session.setSessionKeeper(&sessionKeeper);
    AppState state(session, AppState::startAddressFrom(QCoreApplication::arguments()));
    AppState::setInstance(&state);

    // The fleet, its live status feed, the break summary and the lockout and maintenance
    // polls (made before the shell, which stops them when it goes).
    LiveState live(ApiClient::instance(), nullptr);
    LiveState::setInstance(&live);

    // The console's frame: its pages and the feeds that live as long as a sign-in. Saving to
    // this computer is one of them: it runs while an administrator is signed in, with the
    // window shown or hidden in the tray, and stops at sign-out.
    ConsoleShell shell(state, session, nullptr);
    ConsoleShell::setInstance(&shell);
    shell.addFeed([] { MediaArchiveSync::instance()->startDetached(); },
                  [] { MediaArchiveSync::instance()->stop(); });
    shell.addFeed([&live] { live.start(); }, [&live] { live.stop(); });
    shell.setFramePart(QStringLiteral("banners"),
                       QUrl(QStringLiteral("qrc:/VeltraTeam/Live/LiveBanners.qml")));
    // The alerts, the fleet's health pill and the break toasts follow the live state.
    AlertCenter alerts(&live, nullptr);
    AlertCenter::setInstance(&alerts);
    shell.setPageSource(QStringLiteral("dashboard"),
                        QUrl(QStringLiteral("qrc:/VeltraTeam/Live/DashboardPage.qml")));
    shell.setPageSource(QStringLiteral("live"),
                        QUrl(QStringLiteral("qrc:/VeltraTeam/Live/LiveWallPage.qml")));
    shell.setFramePart(QStringLiteral("statusPills"),
                       QUrl(QStringLiteral("qrc:/VeltraTeam/Live/FleetHealthPill.qml")));
    shell.setFramePart(QStringLiteral("tools"),
                       QUrl(QStringLiteral("qrc:/VeltraTeam/Live/AlertsBell.qml")));
    shell.setFramePart(QStringLiteral("dialogs"),
                       QUrl(QStringLiteral("qrc:/VeltraTeam/Live/BreakToasts.qml")));
    // Until the recordings and screenshots browsers exist, both pages show saving to this
    // computer.
    const QUrl archivePage(QStringLiteral("qrc:/VeltraTeam/Media/MediaArchivePage.qml"));
    shell.setPageSource(QStringLiteral("recordings"), archivePage);
    shell.setPageSource(QStringLiteral("screenshots"), archivePage);
    ConsoleShell::applyInitialTheme();

    QQmlEngine engine;
    DesignFonts::prepareEngine(engine);
    QQuickView window(&engine, nullptr);
    window.setObjectName(AppConfig::windowLabel);
    window.setTitle(AppConfig::windowTitle);
    window.setIcon(icon);
    window.resize(AppConfig::initialSize);
    window.setMinimumSize(AppConfig::minimumSize);
    window.setResizeMode(QQuickView::SizeRootObjectToView);

    // Single sign-on opens the provider's pages in a browser window, made on first use.
    std::unique_ptr<SsoBrowser> ssoBrowser;
    state.setSsoPageOpener([&](const QUrl &address, const QString &name) {
        if (!ssoBrowser) {
            ssoBrowser =
                std::make_unique<SsoBrowser>(&window, [&session](const QNetworkCookie &cookie) {
                    session.adoptBrowserCookie(cookie);
                });
            QObject::connect(ssoBrowser.get(), &SsoBrowser::returned, &state, &AppState::arriveAt);
            QObject::connect(ssoBrowser.get(), &SsoBrowser::closedWithoutReturn, &state,
                             &AppState::ssoPageClosed);
        }
        ssoBrowser->open(address, name);
    });
    state.start();

    window.setSource(QUrl(QStringLiteral("qrc:/VeltraTeam/Shell/AppRoot.qml")));
    if (window.status() != QQuickView::Ready) {
        for (const QQmlError &error : window.errors())
            qCritical("%s", qPrintable(error.toString()));
        qFatal("the user interface could not be loaded");
    }

    // Live views: each workstation's viewer is a window of its own (a newer one of the same
    // workstation replaces the older). They close, and their sessions stop, at sign-out.
    ViewerWindows viewers(&engine);
    viewers.setFleet(live.fleet());
    // The media engine loads its plug-ins and makes its certificate while the administrator
    // signs in, not when the first live view opens.
    QThreadPool::globalInstance()->start(&gstx::warmUp);
    QObject::connect(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested, &viewers,
                     [&viewers, &live](const QString &vmId) {
                         const QVariantMap entry = live.fleet()->get(live.fleet()->indexOfId(vmId));
                         viewers.open(vmId, entry.value(QStringLiteral("vm")).toString(),
                                      entry.value(QStringLiteral("employee")).toString());
                     });
    // Sign-out first ends every live view and tile (their windows close) and waits for their
    // stops while the access token is still held.
    state.setSignOutPreparation(
        [] { return viewing::OpenSessions::instance()->endAll(viewingStopLimit); });
    // (The shell outlives the viewers and stops its feeds once more when it goes.)
    shell.addFeed({}, [viewers = QPointer<ViewerWindows>(&viewers)] {
        if (viewers)
            viewers->closeAll();
    });

    // Quitting ends the live views first and lets their stops reach the service (within a
    // limit) before the event loop ends.
    bool quitting = false;
    HostWindow host(&window, archiveState, [&quitting](int code) {
        if (std::exchange(quitting, true))
            return;
        [](int exitCode) -> QCoro::Task<> {
            QCoro::Task<> ending = viewing::OpenSessions::instance()->endAll(viewingStopLimit);
            co_await std::move(ending);
            QCoreApplication::exit(exitCode);
        }(code);
    });
    QObject::connect(&instance, &SingleInstance::secondLaunch, &host, &HostWindow::bringToFront);

    // Set-up: the stored folder, the tray, then the window unless started hidden.
    store.restore();
    host.setUpTray(icon);
    if (!startsMinimized(QCoreApplication::arguments()))
        window.show();

    const int code = QApplication::exec();
    ssoBrowser.reset();
    DesktopBridge::instance()->setTransport({});
    return code;
}
