#pragma once

// What an area of the console installs itself into: the console's frame (pages, frame parts,
// feeds), the window's state, the services and the engine that builds its views. Each area
// (ui/live, ui/media, …) has one install function, `<area>::install(ShellRegistry &)`, and the
// host calls them from one list; an area's objects that must live as long as the window are
// handed to keep() and go, newest first, when the registry goes.
//
// Lifetime: made after the shell, the window's state and the engine, before the window's
// root is loaded (areas set the QML singletons their views read); destroyed after the window
// and before the engine.

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class AppState;
class ConsoleShell;
class QQmlEngine;
class Services;

class ShellRegistry
{
public:
    // Awaited work; each step bounds its own wait.
    using Step = std::function<QCoro::Task<>()>;

    ShellRegistry(ConsoleShell &shell, AppState &state, Services &services, QQmlEngine &engine);
    ~ShellRegistry();
    ShellRegistry(const ShellRegistry &) = delete;
    ShellRegistry &operator=(const ShellRegistry &) = delete;

    ConsoleShell &shell() const { return m_shell; }
    AppState &state() const { return m_state; }
    Services &services() const { return m_services; }
    QQmlEngine &engine() const { return m_engine; }

    // A page's view (the first path segment names the page).
    void setPageSource(const QString &pageId, const QUrl &source);
    // A part of the frame: "banners", "statusPills", "dialogs", "twoFactor" (the dialog the
    // account menu's "Two-Factor Auth" opens; made on each opening, destroyed when it closes)
    // or "employeeRoot" (what the window shows at the employee's address).
    void setFramePart(const QString &name, const QUrl &source);
    // One more view of a part that holds several, shown in the order added: "tools" (the top
    // bar's buttons after the theme toggle).
    void addFramePart(const QString &name, const QUrl &source);
    // Started at each sign-in, stopped at sign-out (either may be empty).
    void addFeed(std::function<void()> start, std::function<void()> stop);

    // Keeps an area's object alive as long as the registry; answers it.
    template<typename T> T *keep(std::unique_ptr<T> object)
    {
        T *kept = object.get();
        m_kept.push_back(std::unique_ptr<QObject>(std::move(object)));
        return kept;
    }

    // Work awaited, in the order added, before the administrator signs out (before the logout
    // request) and before the program ends: what must reach the service while the session is
    // still held.
    void addEndingStep(Step step);
    [[nodiscard]] QCoro::Task<> runEndingSteps();

private:
    ConsoleShell &m_shell;
    AppState &m_state;
    Services &m_services;
    QQmlEngine &m_engine;
    std::vector<std::unique_ptr<QObject>> m_kept;
    std::vector<Step> m_endingSteps;
};

// One area's install function.
using AreaInstall = void (*)(ShellRegistry &registry);
