#pragma once

#include <QObject>
#include <QUdpSocket>

namespace sim {

// A STUN server of the smallest kind on a loopback UDP port: it answers every Binding request
// with a Binding success that carries the sender's address (XOR-MAPPED-ADDRESS), which is all
// ICE asks of the STUN servers in a stream ticket. Anything else is ignored.
class StunResponder : public QObject
{
    Q_OBJECT

public:
    explicit StunResponder(QObject *parent = nullptr);

    // Binds 127.0.0.1 on a free port; false when that fails.
    bool start();
    // 0 when not started.
    quint16 port() const;
    // The answer to one datagram, empty when it is not a Binding request.
    static QByteArray answer(const QByteArray &request, const QHostAddress &sender,
                             quint16 senderPort);

private:
    void onReadyRead();

    QUdpSocket m_socket;
};

} // namespace sim
