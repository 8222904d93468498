#pragma once

#include <QObject>
#include <QQmlEngine>

// The state of a live view's media, shared by the viewer window and the wall's tiles; views
// compare it as `LiveMedia.Connected` and so on.
namespace LiveMedia {
Q_NAMESPACE
QML_ELEMENT

enum class State {
    Idle,       // nothing watched
    Connecting, // ticket and negotiation under way
    Connected,  // the stream is up
    Failed,     // the connection failed or was lost
};
Q_ENUM_NS(State)

} // namespace LiveMedia
