#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <optional>

// One native command call as the user interface makes it.
struct BridgeCall
{
    QString command;
    QJsonObject args;
    std::optional<QByteArray> body; // raw bytes instead of JSON arguments
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// The host's answer: a JSON value, or the failure value (normally the error text).
struct BridgeReply
{
    bool ok = false;
    QJsonValue value;
    QJsonValue error;
};

// How calls reach the host. The host answers later, on the caller's thread.
using BridgeTransport = std::function<void(BridgeCall, std::function<void(BridgeReply)>)>;

// What archive_write_file left on disk.
struct ArchiveReceipt
{
    quint64 size = 0;
    QString sha256;
    QString path;
};

// The user interface's single client of the host's native commands. Without a host (no
// transport installed) every method fails without trying the call.
class DesktopBridge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)

public:
    // No default argument: Qt 6.4 builds its own instance of a default-constructible singleton
    // instead of calling create().
    explicit DesktopBridge(QObject *parent);

    // The process's bridge; the host installs its transport at start-up.
    static DesktopBridge *instance();
    static DesktopBridge *create(QQmlEngine *, QJSEngine *);

    void setTransport(BridgeTransport transport);
    bool isAvailable() const { return static_cast<bool>(m_transport); }

    [[nodiscard]] QCoro::Task<std::optional<QString>> getFolder();
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder();
    [[nodiscard]] QCoro::Task<void> clearFolder();
    [[nodiscard]] QCoro::Task<quint64> freeSpace();
    [[nodiscard]] QCoro::Task<QString> deviceName();
    [[nodiscard]] QCoro::Task<ArchiveReceipt> writeFile(QString relativePath, QByteArray bytes);
    [[nodiscard]] QCoro::Task<bool> autostartEnabled();
    [[nodiscard]] QCoro::Task<bool> setAutostart(bool enabled);

    static const QString noHostMessage;
    static const QString writeFailurePrefix;

    // The message a failed command is shown with.
    static QString failureMessage(const QJsonValue &failure, const QString &command);
    // The standard URI-component encoding of a relative path.
    static QByteArray encodePathHeader(const QString &relativePath);

signals:
    void availableChanged();

private:
    [[nodiscard]] QCoro::Task<QJsonValue> invoke(BridgeCall call, QString messagePrefix = {});
    [[nodiscard]] QCoro::Task<QJsonValue> run(QString command);

    BridgeTransport m_transport;
};
