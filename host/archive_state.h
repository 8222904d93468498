#pragma once

#include <QString>

#include <mutex>
#include <optional>
#include <stdexcept>

// An archive operation's failure, with the text the caller is shown.
class ArchiveError : public std::runtime_error
{
public:
    explicit ArchiveError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The chosen archive folder, shared by the window's close handler and the command worker.
// One lock guards it; a holder that throws while holding the lock leaves it broken for the
// life of the process, since the value may then be half-changed.
class ArchiveState
{
public:
    // Runs `f` with the folder under the lock. Throws ArchiveError("archive state poisoned")
    // when the lock is broken; an exception from `f` breaks the lock and propagates.
    template<class F>
    auto withFolder(F &&f) -> decltype(f(std::declval<std::optional<QString> &>()))
    {
        std::lock_guard lock(m_mutex);
        if (m_poisoned)
            throw ArchiveError(QStringLiteral("archive state poisoned"));
        try {
            return f(m_folder);
        } catch (...) {
            m_poisoned = true;
            throw;
        }
    }

    // The chosen folder, or nullopt when none is chosen or the lock is broken.
    std::optional<QString> folder();
    // The chosen folder for disk work; throws "archive state poisoned" or
    // "no archive folder chosen".
    QString requireFolder();
    // Replaces the chosen folder; throws "archive state poisoned".
    void setFolder(std::optional<QString> folder);
    bool isPoisoned();

private:
    std::mutex m_mutex;
    std::optional<QString> m_folder;
    bool m_poisoned = false;
};
