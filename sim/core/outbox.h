#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace sim {

class Database;
class SimClock;

struct OutboxMessage
{
    QString recipient;
    QString subject;
    QString body;
    QString link; // the action the message offers, when it has one
    QDateTime createdUtc;
};

// The service's outgoing e-mail. Nothing leaves the machine: each message is stored and written
// to the log, where a tester picks up the link it carries.
class Outbox
{
public:
    Outbox(Database &db, const SimClock &clock);

    void send(const QString &recipient, const QString &subject, const QString &body,
              const QString &link = {});
    // Newest first.
    QList<OutboxMessage> messagesTo(const QString &recipient);

private:
    Database &m_db;
    const SimClock &m_clock;
};

} // namespace sim
