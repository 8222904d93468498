/*
 * Records outgoing mail in the outbox table instead of delivering it, and reads back what was sent
 * to one recipient. send stores the row stamped with the clock's current time and echoes the
 * subject and each body line to the mail log; messagesTo returns the rows by descending id.
 */
#include "core/outbox.h"

#include "core/db/database.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_log.h"

namespace sim {

Outbox::Outbox(Database &db, const SimClock &clock)
    : m_db(db)
    , m_clock(clock)
{}

void Outbox::send(const QString &recipient, const QString &subject, const QString &body,
                  const QString &link)
{
    // created_utc comes from the injected clock, so a set clock in tests yields its own times.
    m_db.exec(QStringLiteral("INSERT INTO outbox (recipient, subject, body, link, created_utc) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {recipient, subject, body, nullable(link), isoUtc(m_clock.now())});
    qCInfo(lcSimMail).noquote() << "mail to" << recipient << "-" << subject;
    // Each body line is logged on its own line, so multi-line mail stays readable in the log.
    for (const QString &line : body.split(QLatin1Char('\n')))
        qCInfo(lcSimMail).noquote() << "  |" << line;
}

QList<OutboxMessage> Outbox::messagesTo(const QString &recipient)
{
    QList<OutboxMessage> messages;
    // COLLATE NOCASE finds rows whose recipient differs only in letter case from the one asked
    // for.
    const auto rows = m_db.all(QStringLiteral("SELECT recipient, subject, body, link, created_utc "
                                              "FROM outbox WHERE recipient = ? COLLATE NOCASE "
                                              "ORDER BY id DESC"),
                               {recipient});
    for (const QSqlRecord &row : rows) {
        // A NULL link comes back as a null QString through columnText.
        messages.append({columnText(row, "recipient"), columnText(row, "subject"),
                         columnText(row, "body"), columnText(row, "link"),
                         columnTime(row, "created_utc")});
    }
    return messages;
}

} // namespace sim
