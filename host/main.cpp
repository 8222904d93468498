#include "activity/activity_install.h"
#include "core/api_client.h"
#include "core/credential_store.h"
#include "core/desktop_bridge.h"
#include "core/service_address.h"
#include "core/services.h"
#include "core/session_keeper.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "gst/gst_support.h"
#include "host/app_config.h"
#include "host/app_links.h"
#include "host/archive_state.h"
#include "host/archive_store.h"
#include "host/bridge_transport.h"
#include "host/command_dispatcher.h"
#include "host/command_host.h"
#include "host/host_log.h"
#include "host/host_window.h"
#include "host/platform/platform.h"
#include "host/single_instance.h"
#include "host/sso_browser.h"
#include "host/stored_settings.h"
#include "live/live_install.h"
#include "machines/machines_install.h"
#include "media/media_install.h"
#include "people/people_install.h"
#include "policies/policies_install.h"
#include "shell/app_state.h"
#include "shell/console_shell.h"
#include "shell/design/design_fonts.h"
#include "shell/shell_registry.h"
#include "workspace/workspace_install.h"

#include <QApplication>
#include <QMetaEnum>
#include <QNetworkCookie>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QScopeGuard>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <utility>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_MachinesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ActivityPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// The areas of the console, in the order their feeds start at sign-in. A new area adds its
// install function here.
constexpr AreaInstall areas[] = {
    &media::install,    &live::install,   &machines::install,  &activity::install,
    &policies::install, &people::install, &workspace::install,
};

} // namespace

int main(int argc, char *argv[])
{
    platform::tuneAllocator();
    gstx::setAfterTearDown(&platform::releaseFreedMemory);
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

    // A link the system launched us with (a password-reset link from an e-mail): the running
    // instance opens it, else this one starts there.
    const QStringList arguments = QCoreApplication::arguments();
    const std::optional<QString> linkAddress = applinks::linkAddressFrom(arguments);
    SingleInstance instance(SingleInstance::defaultKey());
    if (!instance.claim(linkAddress.value_or(QString())))
        return 0;
    applinks::registerWithSystem(QApplication::applicationFilePath(), &app);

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

    // The process's services (its one API client, the makers of hub connections and viewing
    // links): handed to the live state and the viewers, and to every controller the window's
    // engine makes.
    Services &services = *Services::instance();

    // The window's state, chosen from its start address (a link, "--open PATH", else "/").
    SessionService &session = SessionService::instance();
    // The administrator's renewal cookie is kept in the system's credential store, so a
    // restart (at login, hidden in the tray) resumes the session and with it the archive sync.
    KeychainCredentialStore credentials(AppConfig::identifier);
    SessionKeeper sessionKeeper(*services.api(), credentials);
    session.setSessionKeeper(&sessionKeeper);
    AppState state(session, linkAddress.value_or(AppState::startAddressFrom(arguments)));
    AppState::setInstance(&state);
    // Where the window is, for the developer's log (query values only as their length).
    const auto logWindow =
        [&state] {
            qCDebug(lcHost).noquote()
                << "window at" << applinks::addressForLog(state.address()) << "showing"
                << QMetaEnum::fromType<AppState::Root>().valueToKey(int(state.root()));
        };
    logWindow();
    QObject::connect(&state, &AppState::addressChanged, &state, logWindow);
    QObject::connect(&state, &AppState::rootChanged, &state, logWindow);

    // The console's frame: its pages, frame parts and the feeds that live as long as a sign-in,
    // each registered by its area.
    ConsoleShell shell(state, session, nullptr);
    ConsoleShell::setInstance(&shell);
    ConsoleShell::applyInitialTheme();

    QQmlEngine engine;
    DesignFonts::prepareEngine(engine);
    Services::attach(&engine, &services);
    // Every area installs itself before the window's root is loaded. What they made goes after
    // the window and before the engine.
    ShellRegistry registry(shell, state, services, engine);
    for (const AreaInstall install : areas)
        install(registry);
    // Sign-out first runs what the areas must finish while the access token is still held
    // (the live views end and their stops reach the service).
    state.setSignOutPreparation([&registry] { return registry.runEndingSteps(); });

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

    // Quitting runs the areas' ending steps first (the live views end and their stops reach
    // the service, within a limit) before the event loop ends.
    bool quitting = false;
    HostWindow host(&window, archiveState, [&quitting, &registry](int code) {
        if (std::exchange(quitting, true))
            return;
        tasks::start(
            &registry.shell(),
            [](QCoro::Task<> ending, int exitCode) -> QCoro::Task<> {
                // The program ends even when a step failed.
                const auto exit = qScopeGuard([exitCode] { QCoreApplication::exit(exitCode); });
                co_await std::move(ending);
            }(registry.runEndingSteps(), code),
            lcHost(), "end the areas' work before quitting");
    });
    // A later launch: the window comes forward and opens the link it was given, if any.
    QObject::connect(&instance, &SingleInstance::secondLaunch, &host,
                     [&host, &state](const QString &address) {
                         host.bringToFront();
                         if (address.isEmpty())
                             return;
                         if (!applinks::isAppLinkAddress(address)) {
                             qCWarning(lcHost) << "ignored an address handed over that no link "
                                                  "may open";
                             return;
                         }
                         state.openAddress(address);
                     });

    // Set-up: the stored folder, the tray, then the window unless started hidden.
    store.restore();
    host.setUpTray(icon);
    if (!startsMinimized(arguments))
        window.show();

    const int code = QApplication::exec();
    state.setSignOutPreparation({});
    ssoBrowser.reset();
    DesktopBridge::instance()->setTransport({});
    return code;
}
