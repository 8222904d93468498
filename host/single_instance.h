#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// What a later launch hands over to the running instance: one frame of a version byte, a
// command byte, the address's length in bytes (4 bytes, big-endian) and the address in UTF-8.
namespace handover {

constexpr quint8 version = 1;
enum class Command : quint8 { BringForward = 1, OpenAddress = 2 };
// Longest address a frame may carry, in bytes.
constexpr qsizetype maxAddressBytes = 4096;
constexpr qsizetype headerBytes = 6;

struct Message
{
    Command command = Command::BringForward;
    QString address; // empty for BringForward
};

QByteArray encode(const Message &message);

enum class Decoded { Incomplete, Malformed, Complete };
// Reads one frame from all the bytes received so far. Malformed: another version, an unknown
// command, a length over the limit, an address for BringForward or none for OpenAddress,
// bytes that are not UTF-8, or anything after the frame.
Decoded decode(const QByteArray &bytes, Message *message);

} // namespace handover

// One instance per user session. The first process listens on a local socket that only its
// user can reach; a later launch connects to it and hands over its address (or only asks it
// to come to the front), then ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString key, QObject *parent = nullptr);

    // True when this process is the first and now listens for later launches; false when a
    // running instance was reached and given `address` (empty: only come forward).
    bool claim(const QString &address = {});

    // The socket name for this user and application (VELTRATEAM_INSTANCE_KEY overrides the
    // user part, so that tests and side-by-side profiles do not meet).
    static QString defaultKey();

signals:
    // A later launch came; `address` is what it handed over, empty when nothing. The address
    // is only well-formed: what it may open is for the receiver to check.
    void secondLaunch(const QString &address);

private:
    enum class Reached { No, Yes, OtherUser };
    Reached handOver(const QString &address);
    void receive(QLocalSocket *socket);
    void readFrame(QLocalSocket *socket);

    QString m_key;
    QLocalServer m_server;
};
