#include "host/single_instance.h"

#include "host/app_config.h"
#include "host/host_log.h"
#include "host/platform/platform.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace {

constexpr int connectTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString key, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
{
    // Abstract names (Linux) cannot be taken over while their owner lives, and vanish with it.
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            emit secondLaunch();
        }
    });
}

QString SingleInstance::defaultKey()
{
    QString user = qEnvironmentVariable("VELTRATEAM_INSTANCE_KEY");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    const QByteArray hash = QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256);
    return AppConfig::identifier + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(16));
}

bool SingleInstance::notifyRunning()
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write("activate\n");
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return true;
}

bool SingleInstance::claim()
{
    // Let the running instance take the foreground when we hand over to it.
    platform::allowOtherProcessToActivate();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (notifyRunning())
            return false;
        if (m_server.listen(m_key)) {
            qCDebug(lcHost) << "listening for later launches";
            return true;
        }
        // Lost a race with another starting instance: ask it again.
    }
    // No instance answers and the name cannot be had: run rather than refuse to start.
    return true;
}
