#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class ArchiveStore;
namespace platform {
class Autostart;
}

// One call from the user interface: a command name with either a JSON argument object or
// raw bytes, and request headers (names in lower case).
struct CommandRequest
{
    QString command;
    std::variant<QJsonObject, QByteArray> payload;
    QHash<QByteArray, QByteArray> headers;
};

// A command's outcome: a JSON result, or an error text.
struct CommandOutcome
{
    bool ok = false;
    QJsonValue value;
    QString error;

    static CommandOutcome success(QJsonValue v) { return {true, std::move(v), {}}; }
    static CommandOutcome failure(QString text) { return {false, {}, std::move(text)}; }
};

// The host's native commands. dispatch() runs one command to completion on the calling
// thread; the folder picker is not here, since it waits for the user (see CommandHost).
class CommandDispatcher
{
public:
    using DeviceNameSource = std::function<std::optional<QString>()>;

    CommandDispatcher(ArchiveStore &store, platform::Autostart &autostart,
                      DeviceNameSource deviceName);

    CommandOutcome dispatch(const CommandRequest &request);

    // Every command this host answers.
    static const QStringList &commandNames();

    // The x-archive-path header decoded to the relative path, or the error text.
    static std::variant<QString, QString> decodeArchivePath(const std::optional<QByteArray> &raw);

private:
    ArchiveStore &m_store;
    platform::Autostart &m_autostart;
    DeviceNameSource m_deviceName;
};
