#pragma once

#include "host/command_host.h"
#include "host/platform/platform.h"

#include <QString>

#include <functional>
#include <optional>

// Stand-ins for the host's system facilities, for the command dispatcher, the command host and
// the archive tests: start at login kept in memory, and a folder picker the test answers.
namespace testsupport {

// Start at login in memory. `keepDisabled`: the system refuses to turn the entry on;
// `failure`: every call throws SystemError with that text.
class FakeAutostart final : public platform::Autostart
{
public:
    bool on = false;
    bool keepDisabled = false;
    QString failure;

    bool isEnabled() override
    {
        if (!failure.isEmpty())
            throw platform::SystemError(failure);
        return on;
    }
    void setEnabled(bool enabled) override
    {
        if (!failure.isEmpty())
            throw platform::SystemError(failure);
        on = enabled && !keepDisabled;
    }
};

// A folder picker that answers `answer` at once (nullopt: cancelled), or, with `hold` set,
// keeps the answer for the test to give through `pending` (as a user would, later).
class FakePicker final : public FolderPicker
{
public:
    std::optional<QString> answer;
    bool hold = false;
    QString title; // of the last pick
    std::function<void(std::optional<QString>)> pending;

    void pick(const QString &t, std::function<void(std::optional<QString>)> done) override
    {
        title = t;
        if (hold)
            pending = std::move(done);
        else
            done(answer);
    }
};

} // namespace testsupport
