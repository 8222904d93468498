/*
 * Sends native command calls to the desktop host through one installed transport function and
 * turns the host's answers into coroutine results. Each call is packed into a BridgeCall and sent
 * by `invoke`, whose awaiter suspends until the transport's callback hands back a BridgeReply. A
 * failed reply becomes a UserError whose message comes from `failureMessage`. The public command
 * methods build the call (directly or through `run`) and shape the JSON value into optional
 * strings, clamped numbers or a receipt. A single process-wide instance is given to QML under C++
 * ownership, and `setTransport` decides whether it is available.
 */
#include "core/desktop_bridge.h"

#include "core/errors.h"

#include <QUrl>

namespace {

// Suspends a coroutine until the transport answers.
struct TransportAwaiter
{
    const BridgeTransport &transport;
    BridgeCall call;
    BridgeReply reply;

    bool await_ready() const noexcept { return false; }
    // Always suspends. The callback stores the reply in this awaiter, which lives in the coroutine
    // frame, and then resumes the coroutine, so `await_resume` finds the reply already filled in.
    void await_suspend(std::coroutine_handle<> handle)
    {
        transport(std::move(call), [this, handle](BridgeReply r) {
            reply = std::move(r);
            handle.resume();
        });
    }
    BridgeReply await_resume() { return std::move(reply); }
};

// Any value that is not a string gives nothing, whether null, a number or undefined; so a host
// that answers null for "no folder" yields std::nullopt.
std::optional<QString> optionalString(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

} // namespace

const QString DesktopBridge::noHostMessage =
    QStringLiteral("Saving to this computer needs the VeltraTeam desktop app.");
const QString DesktopBridge::writeFailurePrefix =
    QStringLiteral("Could not save a file to this computer");

DesktopBridge::DesktopBridge(QObject *parent)
    : QObject(parent)
{}

DesktopBridge *DesktopBridge::instance()
{
    // Created on first use, has no parent and is never deleted; every later call returns the same
    // object.
    static DesktopBridge *bridge = new DesktopBridge(nullptr);
    return bridge;
}

DesktopBridge *DesktopBridge::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine's garbage collector from deleting the shared instance it
    // is handed.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void DesktopBridge::setTransport(BridgeTransport transport)
{
    // Availability is compared before and after, so availableChanged fires only on a change
    // between no transport and some transport, not when one transport replaces another.
    const bool was = isAvailable();
    m_transport = std::move(transport);
    if (was != isAvailable())
        emit availableChanged();
}

// Tried in order: an object's non-empty "message", then a non-empty string, then a generic text.
// For example {"message":"disk full"} gives "disk full", while the number 5 for archive_free_space
// gives "the desktop app could not run archive_free_space".
QString DesktopBridge::failureMessage(const QJsonValue &failure, const QString &command)
{
    if (failure.isObject()) {
        const QString message = failure.toObject().value(QLatin1String("message")).toString();
        if (!message.isEmpty())
            return message;
    }
    if (failure.isString() && !failure.toString().isEmpty())
        return failure.toString();
    return QStringLiteral("the desktop app could not run ") + command;
}

// For example "a b/c.txt" becomes "a%20b%2Fc.txt": the slash is encoded because it is not among
// the characters kept.
QByteArray DesktopBridge::encodePathHeader(const QString &relativePath)
{
    // What encodeURIComponent leaves alone: letters, digits and - _ . ! ~ * ' ( )
    return QUrl::toPercentEncoding(relativePath, "!~*'()");
}

QCoro::Task<QJsonValue> DesktopBridge::invoke(BridgeCall call, QString messagePrefix)
{
    if (!m_transport)
        throw UserError(noHostMessage);
    // The command is copied before `call` is moved into the awaiter, so the failure message can
    // still name it.
    const QString command = call.command;
    // No temporaries inside co_await: g++ 12 destroys them twice when the awaited task throws.
    TransportAwaiter awaiter{m_transport, std::move(call), {}};
    const BridgeReply reply = co_await awaiter;
    if (!reply.ok) {
        // With a prefix the message reads, for example, "Could not save a file to this computer:
        // disk full". The raw error value is kept as the UserError's cause.
        QString message = failureMessage(reply.error, command);
        if (!messagePrefix.isEmpty())
            message = messagePrefix + QStringLiteral(": ") + message;
        throw UserError(message, reply.error);
    }
    co_return reply.value;
}

QCoro::Task<QJsonValue> DesktopBridge::run(QString command)
{
    // A plain command call: no arguments, no body and no headers.
    BridgeCall call{std::move(command), {}, {}, {}};
    QJsonValue value = co_await invoke(std::move(call));
    co_return value;
}

QCoro::Task<std::optional<QString>> DesktopBridge::getFolder()
{
    const QJsonValue value = co_await run(QStringLiteral("archive_get_folder"));
    co_return optionalString(value);
}

QCoro::Task<std::optional<QString>> DesktopBridge::chooseFolder()
{
    const QJsonValue value = co_await run(QStringLiteral("archive_choose_folder"));
    co_return optionalString(value);
}

QCoro::Task<void> DesktopBridge::clearFolder()
{
    co_await run(QStringLiteral("archive_clear_folder"));
}

QCoro::Task<quint64> DesktopBridge::freeSpace()
{
    const QJsonValue value = co_await run(QStringLiteral("archive_free_space"));
    co_return quint64(qMax(0.0, value.toDouble()));
}

QCoro::Task<QString> DesktopBridge::deviceName()
{
    const QJsonValue value = co_await run(QStringLiteral("device_name"));
    co_return value.toString();
}

QCoro::Task<ArchiveReceipt> DesktopBridge::writeFile(QString relativePath, QByteArray bytes)
{
    // The file's bytes travel as the body, and the path travels encoded in a header.
    BridgeCall call{QStringLiteral("archive_write_file"), {}, std::move(bytes), {}};
    call.headers.append({QByteArrayLiteral("x-archive-path"), encodePathHeader(relativePath)});
    const QJsonValue value = co_await invoke(std::move(call), writeFailurePrefix);
    const QJsonObject r = value.toObject();
    // Missing fields become a size of 0 and empty strings.
    co_return ArchiveReceipt{quint64(qMax(0.0, r.value(QLatin1String("size")).toDouble())),
                             r.value(QLatin1String("sha256")).toString(),
                             r.value(QLatin1String("path")).toString()};
}

QCoro::Task<bool> DesktopBridge::autostartEnabled()
{
    const QJsonValue value = co_await run(QStringLiteral("autostart_get"));
    // Any answer that is not a boolean reads as false.
    co_return value.toBool();
}

QCoro::Task<bool> DesktopBridge::setAutostart(bool enabled)
{
    QJsonObject args;
    args.insert(QStringLiteral("enabled"), enabled);
    BridgeCall call{QStringLiteral("autostart_set"), std::move(args), {}, {}};
    const QJsonValue value = co_await invoke(std::move(call));
    // The host's answer is returned as the setting now in force.
    co_return value.toBool();
}
