/*
 * Thin accessors over withFolder: each copies or replaces the folder under the lock. They differ
 * only in whether a broken lock is thrown or reported as no folder.
 */
#include "host/archive_state.h"

std::optional<QString> ArchiveState::folder()
{
    try {
        // A broken lock is reported as no folder, so readers such as the get command never throw.
        return withFolder([](std::optional<QString> &f) { return f; });
    } catch (const ArchiveError &) {
        return std::nullopt;
    }
}

QString ArchiveState::requireFolder()
{
    const std::optional<QString> f =
        withFolder([](std::optional<QString> &value) { return value; });
    if (!f)
        throw ArchiveError(QStringLiteral("no archive folder chosen"));
    return *f;
}

void ArchiveState::setFolder(std::optional<QString> folder)
{
    withFolder([&](std::optional<QString> &value) { value = std::move(folder); });
}

bool ArchiveState::isPoisoned()
{
    std::lock_guard lock(m_mutex);
    return m_poisoned;
}
