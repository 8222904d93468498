/*
 * Keeps one process-wide launcher, made on first use with the application object as parent, for
 * QML and C++ to share; open() only forwards a non-empty id to openRequested listeners.
 */
#include "live/live_view_launcher.h"

#include <QCoreApplication>

namespace {

LiveViewLauncher *s_instance = nullptr;

} // namespace

LiveViewLauncher::LiveViewLauncher(QObject *parent)
    : QObject(parent)
{}

LiveViewLauncher::~LiveViewLauncher()
{
    if (s_instance == this)
        s_instance = nullptr;
}

LiveViewLauncher *LiveViewLauncher::instance()
{
    if (!s_instance)
        s_instance = new LiveViewLauncher(QCoreApplication::instance());
    return s_instance;
}

LiveViewLauncher *LiveViewLauncher::create(QQmlEngine *, QJSEngine *)
{
    LiveViewLauncher *launcher = instance();
    // Keeps the JavaScript engine from collecting the shared instance.
    QJSEngine::setObjectOwnership(launcher, QJSEngine::CppOwnership);
    return launcher;
}

void LiveViewLauncher::open(const QString &vmId)
{
    if (!vmId.isEmpty())
        emit openRequested(vmId);
}
