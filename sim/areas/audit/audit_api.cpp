// The audit trail: a filtered, paged list of events, newest first, and its CSV export.

#include "areas/audit/audit_area.h"

#include "areas/administrators/administrators.h"
#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_csv.h"
#include "areas/audit/audit_events.h"
#include "areas/audit/audit_trail.h"
#include "core/db/database.h"
#include "core/http/paging.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;

// The cap passed to pagingOf for the event list; the CSV export is not paged.
constexpr int maxPageSize = 200;

// A query key's value; null when absent or empty, so that an empty filter filters nothing.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    // Trimmed first, so a value of only spaces also counts as absent.
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
    return value.isEmpty() ? QString() : value;
}

QDateTime timeValue(const QUrlQuery &query, const QString &key)
{
    const QString text = queryValue(query, key);
    // An absent time leaves that bound open instead of failing.
    if (text.isNull())
        return {};
    const QDateTime time = fromIsoUtc(text);
    // A time that is present but cannot be parsed fails the whole request with 400, naming the
    // key.
    if (!time.isValid())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("%1 must be an ISO-8601 time, e.g. "
                                        "2024-05-01T09:30:00Z.")
                             .arg(key),
                         QStringLiteral("validation_failed"));
    return time;
}

// The filters of a query (no paging), limited to what the caller's organisation sees.
AuditQuery filtersOf(const ApiRequest &request)
{
    // Both the list and the export build their filters here, so the organisation limit is the same
    // for what is listed and what is exported.
    const QUrlQuery query = request.query();
    AuditQuery q;
    q.virtualMachineId = queryValue(query, QStringLiteral("virtualMachineId"));
    q.actorId = queryValue(query, QStringLiteral("actorId"));
    q.eventType = queryValue(query, QStringLiteral("eventType"));
    q.search = queryValue(query, QStringLiteral("search"));
    q.fromUtc = timeValue(query, QStringLiteral("fromUtc"));
    q.toUtc = timeValue(query, QStringLiteral("toUtc"));
    // A Super Administrator sees every event; an administrator of an organisation its events,
    // and one of no organisation the events of workstations and administrators of none.
    const Administrator &self = request.requireAdmin().administrator;
    if (self.role != roles::superAdministrator) {
        q.organizationId = self.organizationId;
        q.onlyUnassigned = self.organizationId.isEmpty();
    }
    return q;
}

QHttpServerResponse listEvents(SimContext &ctx, ApiRequest &request)
{
    AuditQuery q = filtersOf(request);
    const Paging paging = pagingOf(request.query(), 25, maxPageSize);
    q.page = paging.page;
    q.pageSize = paging.pageSize;

    const AuditPage page = AuditEventStore(ctx.db).query(q);
    QJsonArray items;
    for (const AuditEvent &event : page.items)
        items.append(event.toJson());
    return http::json(QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("totalCount"), page.totalCount}});
}

// Writes the CSV of a query to a socket as chunks of HTTP/1.1 chunked transfer, a batch of
// events whenever the socket has sent what it had, so that a trail of any length never sits
// whole in memory. Ends itself when done or when the client goes.
class AuditCsvExport : public QObject
{
public:
    static constexpr int batchSize = 1000;
    // Another batch is fetched only while less than 256 KiB waits in the socket's write buffer,
    // which keeps memory near that amount plus one batch.
    static constexpr qint64 lowWater = 256 * 1024;

    AuditCsvExport(Database &db, AuditQuery query, QHttpServerResponder &&responder)
        : m_db(db)
        , m_query(std::move(query))
        , m_responder(std::move(responder))
        , m_socket(m_responder.socket())
    {
        // Each time the socket reports bytes written, pump tops the buffer up again; this signal
        // is what drives the export after the first round.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &AuditCsvExport::pump);
        // Both a disconnect and the socket's destruction schedule this object's deletion, so it
        // goes away with its client.
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QObject::destroyed, this, &QObject::deleteLater);
    }

    void begin(const QString &fileName)
    {
        // The status line and headers are written by hand on the raw socket because the chunked
        // framing is done here; the file name is sent as Latin-1.
        QByteArray head = "HTTP/1.1 200 OK\r\n"
                          "Content-Type: text/csv; charset=utf-8\r\n"
                          "Content-Disposition: attachment; filename=\"" +
                          fileName.toLatin1() +
                          "\"\r\n"
                          "Cache-Control: no-store\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
        m_socket->write(head);
        // A byte-order mark, so that spreadsheets read the cells as UTF-8.
        writeChunk(QByteArray("\xEF\xBB\xBF") +
                   csv::row({QStringLiteral("id"), QStringLiteral("utcTimestamp"),
                             QStringLiteral("eventType"), QStringLiteral("actorId"),
                             QStringLiteral("actorName"), QStringLiteral("vmId"),
                             QStringLiteral("vmName"), QStringLiteral("sourceAddress"),
                             QStringLiteral("result"), QStringLiteral("metadata")}));
        // The first pump fills the buffer up to the low-water mark; later rounds come from
        // bytesWritten.
        pump();
    }

private:
    void writeChunk(const QByteArray &data)
    {
        // An empty chunk would be read as the end of the body, so an empty batch writes nothing.
        if (data.isEmpty())
            return;
        // Each chunk is its length in hexadecimal, a line break, the bytes and another line break;
        // 300 bytes give the prefix 12c.
        m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    }

    void pump()
    {
        // Stops writing after the terminating chunk, once the socket is gone (the QPointer turns
        // null), or once it has left the connected state.
        if (m_done || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        while (m_socket->bytesToWrite() < lowWater) {
            // The last written event is the cursor for the next batch; a seq of 0 means nothing
            // has been written yet, so the first batch passes no cursor.
            const QList<AuditExportRow> rows = AuditEventStore(m_db).exportBatch(
                m_query, m_last.seq > 0 ? &m_last : nullptr, batchSize);
            QByteArray data;
            for (const AuditExportRow &row : rows) {
                const AuditEvent &e = row.event;
                data +=
                    csv::row({e.id, isoUtc(e.utcTimestamp), e.eventType, e.actorId, row.actorName,
                              e.vmId, row.vmName, e.sourceAddress, e.result, e.metadata});
            }
            writeChunk(data);
            if (!rows.isEmpty())
                m_last = rows.last().event;
            // With 2000 matching events, two full batches of 1000 are written, the third fetch
            // returns none and writes nothing, and the terminating chunk follows. With 1500, the
            // second batch of 500 ends the export at once.
            if (rows.size() < batchSize) {
                m_socket->write("0\r\n\r\n");
                // m_done keeps a bytesWritten signal that arrives before deletion from starting
                // another round.
                m_done = true;
                deleteLater();
                return;
            }
        }
    }

    Database &m_db;
    const AuditQuery m_query;
    QHttpServerResponder m_responder; // held while the answer is written
    QPointer<QTcpSocket> m_socket;
    // Default-constructed until the first non-empty batch; its seq decides whether a cursor is
    // passed.
    AuditEvent m_last;
    bool m_done = false;
};

void exportEvents(SimContext &ctx, ApiRequest &request, QHttpServerResponder &&responder)
{
    // A refused export is itself recorded as denied before the 403 is thrown, so refusals appear
    // in the trail.
    const Administrator &administrator = request.requireAdmin().administrator;
    if (!mayExportAuditTrail(ctx, administrator)) {
        recordAudit(ctx, request, audit::exportAction, administrator.id, audit::denied,
                    QStringLiteral("audit events as CSV"));
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can export audit logs."),
                         QStringLiteral("export_not_allowed"));
    }
    const AuditQuery query = filtersOf(request);
    // The detail adds the search text and the event type when they were given, so the trail shows
    // what was exported.
    QStringList detail{QStringLiteral("audit events as CSV")};
    if (!query.search.isNull())
        detail << QStringLiteral("search \"%1\"").arg(query.search);
    if (!query.eventType.isNull())
        detail << QStringLiteral("type %1").arg(query.eventType);
    // The export is recorded as successful before any row is sent, so a client that leaves early
    // still leaves an entry.
    recordAudit(ctx, request, audit::exportAction, administrator.id, audit::success,
                detail.join(QStringLiteral("; ")));
    // With no socket there is nowhere to write; the audit entry has already been made.
    if (!responder.socket())
        return;
    // The date in the name comes from ctx.clock, in ISO year-month-day form.
    const QString fileName = QStringLiteral("veltrapro-audit-logs-%1.csv")
                                 .arg(ctx.clock.now().date().toString(Qt::ISODate));
    // Created with no parent. It deletes itself through deleteLater when it finishes or when its
    // socket disconnects or is destroyed.
    auto *stream = new AuditCsvExport(ctx.db, query, std::move(responder));
    stream->begin(fileName);
}

// A made-up event of the trail for load tests: types, results and details vary, and some
// details hold what a CSV must quote or defuse.
const QStringList &syntheticTypes()
{
    // addEvents cycles through these when no eventType is given, so event i gets entry i mod 8.
    static const QStringList types = {
        QStringLiteral("AdminLoginSucceeded"), QStringLiteral("AdminLoginFailed"),
        QStringLiteral("StreamRequested"),     QStringLiteral("StreamAuthorized"),
        QStringLiteral("StreamStopped"),       QStringLiteral("ConfigurationChanged"),
        QStringLiteral("ScreenshotDeleted"),   QStringLiteral("AdminLogout"),
    };
    return types;
}

const QStringList &syntheticDetails()
{
    // The null entry leaves every sixth synthetic event (indices 5, 11, 17 and so on) without
    // metadata.
    static const QStringList details = {
        QStringLiteral("password"),
        QStringLiteral("quality Balanced, display 1"),
        QStringLiteral("Heartbeat.OfflineSeconds: 120 -> 90"),
        QStringLiteral("=HYPERLINK(\"http://example.invalid\")"),
        QStringLiteral("wrong password for \"jürgen.müller@example.com\""),
        QString(),
    };
    return details;
}

// {"count", "eventType", "result", "actorId", "virtualMachineId", "sourceAddress", "metadata",
// "fromUtc", "stepSeconds"}: count events from fromUtc (default: count × step seconds ago),
// stepSeconds apart (default 1), in one transaction.
QHttpServerResponse addEvents(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    // An absent count defaults to 1; a count outside 1 to 1,000,000 is rejected before anything is
    // written.
    const qint64 count = body.value(QStringLiteral("count")).toInteger(1);
    if (count < 1 || count > 1000000)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("count must be a whole number from 1 to 1000000."),
                         QStringLiteral("validation_failed"));
    // A negative step is clamped to 0, which puts every event at the same time.
    const qint64 step = qMax<qint64>(0, body.value(QStringLiteral("stepSeconds")).toInteger(1));
    const QString fromText = jsonString(body, QStringLiteral("fromUtc"));
    // The default start is count × step + 1 seconds before now, so the last event falls step + 1
    // seconds before now: 10 events 1 second apart run from now − 11 s to now − 2 s.
    const QDateTime from =
        fromText.isNull() ? ctx.clock.now().addSecs(-count * step - 1) : fromIsoUtc(fromText);
    if (!from.isValid())
        throw ApiFailure(Status::BadRequest, QStringLiteral("fromUtc must be an ISO-8601 time."),
                         QStringLiteral("validation_failed"));
    const QString type = jsonString(body, QStringLiteral("eventType"));
    const QString result = jsonString(body, QStringLiteral("result"));
    const QString actor = jsonString(body, QStringLiteral("actorId"));
    const QString vm = jsonString(body, QStringLiteral("virtualMachineId"));
    const QString address = jsonString(body, QStringLiteral("sourceAddress"));
    // Whether metadata was sent is kept apart from its value, so a metadata value that was sent as
    // empty or null is used as given instead of cycling the synthetic details.
    const bool metadataGiven = body.contains(QStringLiteral("metadata"));
    const QString metadata = jsonString(body, QStringLiteral("metadata"));

    // One transaction and one prepared statement serve all rows, so even a million inserts are
    // committed once.
    Transaction transaction(ctx.db);
    QSqlQuery insert = ctx.db.prepare(
        QStringLiteral("INSERT INTO audit_events (id, utc_timestamp, event_type, actor_id, vm_id, "
                       "source_address, result, metadata) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Eight characters of a fresh UUID prefix the ids, giving prefix-0, prefix-1 and so on, so
    // repeated calls are unlikely to clash.
    const QString prefix = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    for (qint64 i = 0; i < count; ++i) {
        const QString eventType =
            type.isNull() ? syntheticTypes().at(int(i % syntheticTypes().size())) : type;
        // When no result is given, events whose index leaves 3 when divided by 17 fail: 3, 20, 37
        // and so on.
        const QString outcome =
            !result.isNull() ? result : (i % 17 == 3 ? audit::failed : audit::success);
        const QString detail =
            metadataGiven ? metadata : syntheticDetails().at(int(i % syntheticDetails().size()));
        Database::run(insert,
                      {QStringLiteral("%1-%2").arg(prefix).arg(i), isoUtc(from.addSecs(i * step)),
                       eventType, nullable(actor), nullable(vm),
                       address.isNull()
                           ? QStringLiteral("10.40.%1.%2").arg((i / 250) % 250).arg(i % 250 + 1)
                           : address,
                       outcome, nullable(detail)});
    }
    transaction.commit();
    // toUtc is the time of the last event, from + (count − 1) × step.
    return http::json(
        QJsonObject{{QStringLiteral("count"), count},
                    {QStringLiteral("fromUtc"), isoUtc(from)},
                    {QStringLiteral("toUtc"), isoUtc(from.addSecs((count - 1) * step))}});
}

// {"path", "delayMs", "count"}: the next `count` answers (default 1) to `path` wait delayMs.
QHttpServerResponse slowAnswers(Router &router, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QString path = jsonString(body, QStringLiteral("path"));
    const int ms = body.value(QStringLiteral("delayMs")).toInt();
    const int count = body.value(QStringLiteral("count")).toInt(1);
    // The path must be non-empty and start with /, and the delay must lie between 0 and 60000 ms.
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || ms < 0 || ms > 60000)
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Give a path starting with / and delayMs from 0 to 60000."),
                         QStringLiteral("validation_failed"));
    router.delayAnswers(path, ms, count);
    return http::json(QJsonObject{{QStringLiteral("path"), path},
                                  {QStringLiteral("delayMs"), ms},
                                  {QStringLiteral("count"), count}});
}

} // namespace

void installAuditApi(Router &router, SimContext &ctx)
{
    // The handlers capture ctx by reference, so the context must outlive the router.
    router.add(Router::Method::Get, QStringLiteral("/api/audit-events"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) { return listEvents(ctx, r); });
    // Registered as streamed, so the handler receives the responder and can keep writing after it
    // returns.
    router.addStreamed(Router::Method::Get, QStringLiteral("/api/audit-events/export"),
                       Router::Access::Administrator,
                       [&ctx](ApiRequest &r, QHttpServerResponder &&responder) {
                           exportEvents(ctx, r, std::move(responder));
                       });
}

void installAuditTestHooks(Router &router, SimContext &ctx, const QString &eventsPath,
                           const QString &slowPath)
{
    // Both hooks are open without sign-in; the caller chooses the paths.
    router.add(Router::Method::Post, eventsPath, Router::Access::Public,
               [&ctx](ApiRequest &r) { return addEvents(ctx, r); });
    // Captures the router by reference, so delays are set on the router that serves the requests.
    router.add(Router::Method::Post, slowPath, Router::Access::Public,
               [&router](ApiRequest &r) { return slowAnswers(router, r); });
}

} // namespace sim
