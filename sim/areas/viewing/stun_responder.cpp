/*
 * Answers STUN Binding requests on a loopback UDP socket. start() binds the socket, onReadyRead()
 * drains every waiting datagram through the static answer(), and each non-empty reply goes back to
 * the address and port the datagram came from. answer() needs no socket: it builds a Binding
 * success whose only attribute is the sender's port and address XORed with the magic cookie, and
 * for IPv6 with the transaction id as well.
 */
#include "areas/viewing/stun_responder.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace sim {

namespace {

constexpr quint16 bindingRequest = 0x0001;
constexpr quint16 bindingSuccess = 0x0101;
constexpr quint16 xorMappedAddress = 0x0020;
constexpr quint32 magicCookie = 0x2112A442;
constexpr int headerSize = 20;

void appendU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

StunResponder::StunResponder(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &StunResponder::onReadyRead);
}

bool StunResponder::start()
{
    // A second start() on a bound socket keeps the port it already has instead of binding again.
    if (m_socket.state() == QAbstractSocket::BoundState)
        return true;
    // Port 0 lets the system pick a free port; port() reads it back afterwards.
    return m_socket.bind(QHostAddress::LocalHost, 0);
}

quint16 StunResponder::port() const
{
    return m_socket.state() == QAbstractSocket::BoundState ? m_socket.localPort() : 0;
}

QByteArray StunResponder::answer(const QByteArray &request, const QHostAddress &sender,
                                 quint16 senderPort)
{
    // Anything shorter than the 20-byte header is dropped before any field is read.
    if (request.size() < headerSize)
        return {};
    const auto *data = reinterpret_cast<const uchar *>(request.constData());
    const quint16 type = qFromBigEndian<quint16>(data);
    const quint16 length = qFromBigEndian<quint16>(data + 2);
    const quint32 cookie = qFromBigEndian<quint32>(data + 4);
    // The two top bits of a STUN message are zero and its length a multiple of four.
    if (type != bindingRequest || cookie != magicCookie || length % 4 != 0 ||
        headerSize + length != request.size())
        return {};

    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    QByteArray attribute;
    if (isV4) {
        appendU16(attribute, 0x0001); // reserved byte, family IPv4
        // The port is XORed with the cookie's top 16 bits: port 50000 (0xC350) ^ 0x2112 gives
        // 0xE242.
        appendU16(attribute, senderPort ^ quint16(magicCookie >> 16));
        appendU32(attribute, v4 ^ magicCookie);
    } else {
        // IPv6: XOR with the cookie and the transaction id.
        appendU16(attribute, 0x0002);
        appendU16(attribute, senderPort ^ quint16(magicCookie >> 16));
        const Q_IPV6ADDR address = sender.toIPv6Address();
        QByteArray key;
        appendU32(key, magicCookie);
        // The key is the 4-byte cookie followed by the 12-byte transaction id: 16 bytes, one for
        // each byte of the IPv6 address.
        key.append(request.mid(8, 12));
        for (int i = 0; i < 16; ++i)
            attribute.append(char(address[i] ^ quint8(key.at(i))));
    }

    QByteArray out;
    appendU16(out, bindingSuccess);
    // The length counts everything after the header: the 4-byte attribute header plus its value,
    // so 12 for IPv4 and 24 for IPv6.
    appendU16(out, quint16(4 + attribute.size()));
    appendU32(out, magicCookie);
    out.append(request.mid(8, 12)); // the transaction id
    appendU16(out, xorMappedAddress);
    appendU16(out, quint16(attribute.size()));
    out.append(attribute);
    return out;
}

void StunResponder::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        // At most 2048 bytes are read from each datagram; a longer request then fails the length
        // check in answer() and gets no reply.
        const QNetworkDatagram datagram = m_socket.receiveDatagram(2048);
        const QByteArray reply =
            answer(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
        // An empty reply means the datagram was not a valid Binding request, so nothing is sent
        // back.
        if (!reply.isEmpty())
            m_socket.writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

} // namespace sim
