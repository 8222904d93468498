#include "host/host_window.h"

#include "host/app_config.h"
#include "host/archive_state.h"
#include "host/host_log.h"

#include <QCloseEvent>
#include <QMenu>

Q_LOGGING_CATEGORY(lcHost, "veltrateam.host", QtInfoMsg)

bool startsMinimized(const QStringList &arguments)
{
    return arguments.contains(AppConfig::minimizedFlag, Qt::CaseSensitive);
}

HostWindow::HostWindow(QWindow *window, ArchiveState &state, ExitHandler exit, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_state(state)
    , m_exit(std::move(exit))
{
    if (m_window)
        m_window->installEventFilter(this);
}

HostWindow::~HostWindow() = default;

void HostWindow::setUpTray(const QIcon &icon)
{
    m_menu = std::make_unique<QMenu>();
    QAction *open = m_menu->addAction(QStringLiteral("Open VeltraTeam"));
    open->setObjectName(QStringLiteral("open"));
    QAction *quit = m_menu->addAction(QStringLiteral("Quit (stops saving recordings)"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(m_menu.get(), &QMenu::triggered, this,
            [this](QAction *action) { handleMenu(action->objectName()); });

    m_tray = std::make_unique<QSystemTrayIcon>(icon);
    m_tray->setObjectName(AppConfig::trayId);
    m_tray->setToolTip(AppConfig::trayTooltip);
    // The menu opens on a right click only; a left click brings the window forward.
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &HostWindow::handleTrayActivation);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCWarning(lcHost) << "no notification area on this desktop; the tray icon stays hidden";
    m_tray->show();
}

void HostWindow::bringToFront()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
    qCDebug(lcHost) << "window brought to front";
}

void HostWindow::hideToTray()
{
    if (m_window)
        m_window->hide();
}

void HostWindow::handleMenu(const QString &id)
{
    if (id == QLatin1String("open"))
        bringToFront();
    else if (id == QLatin1String("quit"))
        m_exit(0);
}

void HostWindow::handleTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    // Trigger is the left button's click, reported on release.
    if (reason == QSystemTrayIcon::Trigger)
        bringToFront();
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // Read under the lock only long enough to know; a broken lock reads as no folder.
    const bool folderChosen = m_state.folder().has_value();
    if (folderChosen) {
        event->ignore();
        hideToTray();
        return true;
    }
    // The main window is the program: closing it with nothing to save ends it.
    m_exit(0);
    return false;
}
