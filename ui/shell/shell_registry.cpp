/*
 * Forwards each area's registrations to the ConsoleShell, keeps objects areas hand over until the
 * registry is destroyed, and stores ending steps that runEndingSteps awaits one after another. The
 * registry holds only references, so the shell, state, services and engine must outlive it.
 */
#include "shell/shell_registry.h"

#include "shell/console_shell.h"

ShellRegistry::ShellRegistry(ConsoleShell &shell, AppState &state, Services &services,
                             QQmlEngine &engine)
    : m_shell(shell)
    , m_state(state)
    , m_services(services)
    , m_engine(engine)
{}

ShellRegistry::~ShellRegistry()
{
    // Newest first: what an area made last may use what it made before.
    while (!m_kept.empty())
        m_kept.pop_back();
}

void ShellRegistry::setPageSource(const QString &pageId, const QUrl &source)
{
    m_shell.setPageSource(pageId, source);
}

void ShellRegistry::setFramePart(const QString &name, const QUrl &source)
{
    m_shell.setFramePart(name, source);
}

void ShellRegistry::addFramePart(const QString &name, const QUrl &source)
{
    m_shell.addFramePart(name, source);
}

void ShellRegistry::addFeed(std::function<void()> start, std::function<void()> stop)
{
    m_shell.addFeed(std::move(start), std::move(stop));
}

void ShellRegistry::addEndingStep(Step step)
{
    // Empty functions are dropped here so runEndingSteps can call each step without checking it.
    if (step)
        m_endingSteps.push_back(std::move(step));
}

QCoro::Task<> ShellRegistry::runEndingSteps()
{
    // Copied: the registry may go while a step is awaited.
    const std::vector<Step> steps = m_endingSteps;
    for (const Step &step : steps) {
        // Each step is awaited before the next starts. A step that throws ends the loop there, and
        // the exception reaches whoever awaits this task.
        QCoro::Task<> running = step();
        co_await std::move(running);
    }
}
