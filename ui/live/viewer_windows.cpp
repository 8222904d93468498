/*
 * Keeps the open viewer windows, each built from the viewer QML component around its own
 * ViewerController. open() closes any older viewer of the same workstation, creates the window
 * with the controller as an initial property, shows it and starts the controller. close() removes
 * the entry, tells the controller its window is closing and schedules the window's deletion. A
 * user's close reaches close() through the event filter on each window, and the controller's
 * closeRequested reaches it through a guarded connection.
 */
#include "live/viewer_windows.h"

#include "core/services.h"
#include "live/fleet_model.h"
#include "live/viewer_controller.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace {

const QUrl viewerSource(QStringLiteral("qrc:/VeltraTeam/Live/ViewerWindow.qml"));

} // namespace

ViewerWindows::ViewerWindows(QQmlEngine *engine, Services *services, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_services(services)
{}

void ViewerWindows::setFleet(FleetModel *fleet)
{
    m_fleet = fleet;
}

ViewerWindows::~ViewerWindows()
{
    // Taken before closeAll(), which removes every entry, so the windows can still be deleted
    // afterwards.
    const QList<QQuickWindow *> open = windows();
    closeAll();
    // Not left for an event loop that may not run again.
    qDeleteAll(open);
}

QList<QQuickWindow *> ViewerWindows::windows() const
{
    QList<QQuickWindow *> list;
    // Entries are QPointers, so a window already destroyed shows up as null and is skipped.
    for (const Viewer &viewer : m_viewers)
        if (viewer.window)
            list.append(viewer.window);
    return list;
}

QList<ViewerController *> ViewerWindows::controllers() const
{
    QList<ViewerController *> list;
    for (const Viewer &viewer : m_viewers)
        if (viewer.controller)
            list.append(viewer.controller);
    return list;
}

ViewerController *ViewerWindows::open(const QString &vmId, const QString &vmName,
                                      const QString &employee)
{
    if (vmId.isEmpty())
        return nullptr;
    // The newest viewer of a workstation wins: the older one closes, and its session stops.
    for (ViewerController *older : controllers()) {
        if (older->vmId() == vmId)
            close(older);
    }
    auto *controller = new ViewerController();
    controller->setServices(m_services);
    controller->setFleet(m_fleet);

    QQmlComponent component(m_engine, viewerSource);
    // The controller is set at creation, so the window's bindings see it from the start.
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}});
    auto *window = qobject_cast<QQuickWindow *>(object);
    // On failure the component's errors are logged, both objects are deleted and nothing is added
    // to the list.
    if (!window) {
        for (const QQmlError &error : component.errors())
            qWarning("%s", qPrintable(error.toString()));
        delete object;
        delete controller;
        return nullptr;
    }
    // C++ ownership keeps the QML engine's collector from deleting the window; close() and the
    // destructor delete it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // The controller goes with its window, after the window's items.
    controller->setParent(window);
    m_viewers.append({window, controller});

    const QPointer<ViewerController> guard(controller);
    connect(controller, &ViewerController::closeRequested, this, [this, guard] {
        if (guard)
            close(guard);
    });
    window->installEventFilter(this);

    window->show();
    emit countChanged();
    controller->start(vmId, vmName, employee);
    return controller;
}

void ViewerWindows::close(ViewerController *controller, bool closing)
{
    const auto found =
        std::find_if(m_viewers.begin(), m_viewers.end(),
                     [controller](const Viewer &v) { return v.controller == controller; });
    if (found == m_viewers.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const Viewer viewer = *found;
    m_viewers.erase(found);
    // The session stops before the window goes, once.
    controller->windowClosing();
    disconnect(controller, nullptr, this, nullptr);
    if (viewer.window) {
        viewer.window->removeEventFilter(this);
        // With closing set, the window is already inside its close event and is not closed again.
        if (!closing)
            viewer.window->close();
        // Possibly inside the window's own closing signal: deleted once it returns.
        viewer.window->deleteLater();
    }
    emit countChanged();
}

bool ViewerWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        // close() erases from m_viewers, so the loop breaks right after the call.
        for (const Viewer &viewer : std::as_const(m_viewers)) {
            if (viewer.window == watched && viewer.controller) {
                close(viewer.controller, true);
                break;
            }
        }
    }
    // The event is passed on, so the window still closes.
    return QObject::eventFilter(watched, event);
}

void ViewerWindows::closeAll()
{
    // Copied first because close() erases each entry.
    const QList<ViewerController *> open = controllers();
    for (ViewerController *controller : open)
        close(controller);
}
