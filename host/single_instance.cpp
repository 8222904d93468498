#include "host/single_instance.h"

#include "host/app_config.h"
#include "host/host_log.h"
#include "host/platform/platform.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

namespace {

constexpr int connectTimeoutMs = 1000;
// How long a later launch waits for the running instance to confirm what it was handed, and
// how long the running instance waits for a connection's frame. Generous: a busy machine.
constexpr int receiptTimeoutMs = 5000;
constexpr int receiveTimeoutMs = 5000;
constexpr char receipt = '\x06';
const char *const doneProperty = "veltrateamHandOverDone";

#ifdef Q_OS_WIN
// A named pipe open to the current user only.
constexpr auto serverOptions = QLocalServer::UserAccessOption;
constexpr auto socketOptions = QLocalSocket::NoOptions;
#else
// Abstract names (Linux) cannot be taken over while their owner lives, and vanish with it.
// They have no file permissions: each end checks the other's user instead.
constexpr auto serverOptions = QLocalServer::AbstractNamespaceOption;
constexpr auto socketOptions = QLocalSocket::AbstractNamespaceOption;
#endif

} // namespace

namespace handover {

QByteArray encode(const Message &message)
{
    const QByteArray address = message.address.toUtf8();
    QByteArray frame(headerBytes, '\0');
    frame[0] = char(version);
    frame[1] = char(message.command);
    qToBigEndian(quint32(address.size()), frame.data() + 2);
    return frame + address;
}

Decoded decode(const QByteArray &bytes, Message *message)
{
    if (bytes.isEmpty())
        return Decoded::Incomplete;
    if (quint8(bytes.at(0)) != version)
        return Decoded::Malformed;
    if (bytes.size() < 2)
        return Decoded::Incomplete;
    const auto command = Command(quint8(bytes.at(1)));
    if (command != Command::BringForward && command != Command::OpenAddress)
        return Decoded::Malformed;
    if (bytes.size() < headerBytes)
        return Decoded::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + 2);
    if (length > quint32(maxAddressBytes))
        return Decoded::Malformed;
    if ((command == Command::BringForward) != (length == 0))
        return Decoded::Malformed;
    if (bytes.size() < headerBytes + qsizetype(length))
        return Decoded::Incomplete;
    if (bytes.size() > headerBytes + qsizetype(length))
        return Decoded::Malformed;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString address = utf8(bytes.mid(headerBytes));
    if (utf8.hasError())
        return Decoded::Malformed;
    message->command = command;
    message->address = address;
    return Decoded::Complete;
}

} // namespace handover

SingleInstance::SingleInstance(QString key, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
{
    m_server.setSocketOptions(serverOptions);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            receive(socket);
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

void SingleInstance::receive(QLocalSocket *socket)
{
    if (!platform::peerIsCurrentUser(socket->socketDescriptor())) {
        qCWarning(lcHost) << "refused a connection from another user's process";
        socket->setProperty(doneProperty, true);
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrame(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        readFrame(socket);
        socket->setProperty(doneProperty, true);
        socket->deleteLater();
    });
    QTimer::singleShot(receiveTimeoutMs, socket, [socket] {
        if (socket->property(doneProperty).toBool())
            return;
        qCDebug(lcHost) << "a later launch sent nothing readable in time";
        socket->setProperty(doneProperty, true);
        socket->abort();
        socket->deleteLater();
    });
    readFrame(socket);
}

void SingleInstance::readFrame(QLocalSocket *socket)
{
    if (socket->property(doneProperty).toBool())
        return;
    handover::Message message;
    switch (handover::decode(socket->peek(handover::headerBytes + handover::maxAddressBytes + 1),
                             &message)) {
    case handover::Decoded::Incomplete:
        return;
    case handover::Decoded::Malformed:
        qCDebug(lcHost) << "ignored a malformed message from a later launch";
        socket->setProperty(doneProperty, true);
        socket->abort();
        socket->deleteLater();
        return;
    case handover::Decoded::Complete:
        break;
    }
    socket->setProperty(doneProperty, true);
    socket->readAll();
    socket->write(&receipt, 1);
    socket->disconnectFromServer();
    emit secondLaunch(message.address);
}

SingleInstance::Reached SingleInstance::handOver(const QString &address)
{
    QLocalSocket socket;
    socket.setSocketOptions(socketOptions);
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(connectTimeoutMs))
        return Reached::No;
    // Another user's process holding the name must not learn the address.
    if (!platform::peerIsCurrentUser(socket.socketDescriptor())) {
        socket.abort();
        return Reached::OtherUser;
    }
    handover::Message message;
    if (!address.isEmpty())
        message = {handover::Command::OpenAddress, address};
    socket.write(handover::encode(message));
    socket.waitForBytesWritten(connectTimeoutMs);
    // The running instance confirms once it has read the frame; this process may end then.
    if (!socket.waitForReadyRead(receiptTimeoutMs))
        qCDebug(lcHost) << "the running instance did not confirm the hand-over";
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(connectTimeoutMs);
    }
    return Reached::Yes;
}

bool SingleInstance::claim(const QString &address)
{
    // Let the running instance take the foreground when we hand over to it.
    platform::allowOtherProcessToActivate();
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (handOver(address)) {
        case Reached::Yes:
            return false;
        case Reached::OtherUser:
            qCWarning(lcHost) << "another user's process holds the single-instance name; "
                                 "running without it";
            return true;
        case Reached::No:
            break;
        }
        if (m_server.listen(m_key)) {
            qCDebug(lcHost) << "listening for later launches";
            return true;
        }
        // Lost a race with another starting instance: ask it again.
    }
    // No instance answers and the name cannot be had: run rather than refuse to start.
    return true;
}
