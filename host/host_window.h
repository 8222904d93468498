#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

#include <functional>
#include <memory>

class ArchiveState;
class QMenu;

// The main window's life and the tray: bring-to-front, hide to the tray on close while an
// archive folder is chosen (saving goes on in the background), and the tray menu.
class HostWindow : public QObject
{
    Q_OBJECT

public:
    using ExitHandler = std::function<void(int code)>;

    HostWindow(QWindow *window, ArchiveState &state, ExitHandler exit, QObject *parent = nullptr);
    ~HostWindow() override;

    // Builds the menu ("open", "quit") and the tray icon "main" with the window's icon.
    void setUpTray(const QIcon &icon);

    // Show, leave the minimised state, take the focus; each step on its own.
    void bringToFront();
    void hideToTray();

    QMenu *trayMenu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }

    void handleMenu(const QString &id);
    void handleTrayActivation(QSystemTrayIcon::ActivationReason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    ArchiveState &m_state;
    ExitHandler m_exit;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

// Whether the arguments ask for a start hidden in the tray.
bool startsMinimized(const QStringList &arguments);
