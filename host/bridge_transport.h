#pragma once

#include "core/desktop_bridge.h"
#include "host/command_host.h"

// Carries the user interface's bridge calls to the command host. The raw bytes of a write are
// handed over as they are (implicitly shared, not copied).
inline BridgeTransport commandTransport(CommandHost &commands)
{
    return [&commands](BridgeCall call, std::function<void(BridgeReply)> done) {
        CommandRequest request;
        request.command = call.command;
        if (call.body)
            request.payload = std::move(*call.body);
        else
            request.payload = call.args;
        for (const auto &[name, value] : call.headers)
            request.headers.insert(name.toLower(), value);
        commands.call(std::move(request), [done](const CommandOutcome &outcome) {
            done({outcome.ok, outcome.value, outcome.ok ? QJsonValue() : outcome.error});
        });
    };
}
