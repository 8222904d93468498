#include "live/live_install.h"

#include "gst/gst_support.h"
#include "live/alert_center.h"
#include "live/live_state.h"
#include "live/live_view_launcher.h"
#include "live/viewer_windows.h"
#include "live/viewing/open_sessions.h"
#include "shell/shell_registry.h"

#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <memory>

namespace {

// How long sign-out and quit wait for the live views' stops to reach the service.
constexpr std::chrono::milliseconds viewingStopLimit{3000};

QUrl liveView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/VeltraTeam/Live/") + QLatin1String(file));
}

} // namespace

namespace live {

void install(ShellRegistry &registry)
{
    // The fleet, its live status feed, the break summary and the lockout and maintenance
    // polls: they run while an administrator is signed in.
    LiveState *live = registry.keep(std::make_unique<LiveState>(&registry.services(), nullptr));
    LiveState::setInstance(live);
    registry.addFeed(
        [live = QPointer<LiveState>(live)] {
            if (live)
                live->start();
        },
        [live = QPointer<LiveState>(live)] {
            if (live)
                live->stop();
        });

    // The alerts, the fleet's health pill and the break toasts follow the live state.
    AlertCenter *alerts = registry.keep(std::make_unique<AlertCenter>(live, nullptr));
    AlertCenter::setInstance(alerts);

    registry.setPageSource(QStringLiteral("dashboard"), liveView("DashboardPage.qml"));
    registry.setPageSource(QStringLiteral("live"), liveView("LiveWallPage.qml"));
    registry.setFramePart(QStringLiteral("banners"), liveView("LiveBanners.qml"));
    registry.setFramePart(QStringLiteral("statusPills"), liveView("FleetHealthPill.qml"));
    registry.addFramePart(QStringLiteral("tools"), liveView("AlertsBell.qml"));
    registry.setFramePart(QStringLiteral("dialogs"), liveView("BreakToasts.qml"));

    // Live views: each workstation's viewer is a window of its own (a newer one of the same
    // workstation replaces the older).
    ViewerWindows *viewers = registry.keep(
        std::make_unique<ViewerWindows>(&registry.engine(), &registry.services(), nullptr));
    viewers->setFleet(live->fleet());
    QObject::connect(LiveViewLauncher::instance(), &LiveViewLauncher::openRequested, viewers,
                     [viewers, live](const QString &vmId) {
                         const QVariantMap entry =
                             live->fleet()->get(live->fleet()->indexOfId(vmId));
                         viewers->open(vmId, entry.value(QStringLiteral("vm")).toString(),
                                       entry.value(QStringLiteral("employee")).toString());
                     });
    // The media engine loads its plug-ins and makes its certificate while the administrator
    // signs in, not when the first live view opens.
    QThreadPool::globalInstance()->start(&gstx::warmUp);

    // Sign-out and quit first end every live view and tile (their windows close) and wait for
    // their stops while the access token is still held.
    registry.addEndingStep(
        [] { return viewing::OpenSessions::instance()->endAll(viewingStopLimit); });
    // (The shell stops its feeds once more when it goes, after the viewers.)
    registry.addFeed({}, [viewers = QPointer<ViewerWindows>(viewers)] {
        if (viewers)
            viewers->closeAll();
    });
}

} // namespace live
