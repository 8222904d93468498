#pragma once

#include "core/desktop_bridge.h"

#include <QList>
#include <QTimer>

// The host as the desktop bridge sees it: a transport that records every call and answers it
// later (on the next turn of the event loop, as the host's worker does) with `next`.
namespace testsupport {

struct FakeBridgeHost
{
    QList<BridgeCall> calls;
    BridgeReply next{true, QJsonValue(), QJsonValue()};

    BridgeTransport transport()
    {
        return [this](BridgeCall call, std::function<void(BridgeReply)> done) {
            calls << call;
            QTimer::singleShot(0, [done, reply = next] { done(reply); });
        };
    }
};

} // namespace testsupport
