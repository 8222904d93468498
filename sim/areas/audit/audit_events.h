#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace sim {

class Database;

// Event types and results of the audit trail that the service itself records.
namespace audit {
inline const QString adminLoginSucceeded = QStringLiteral("AdminLoginSucceeded");
inline const QString adminLoginFailed = QStringLiteral("AdminLoginFailed");
inline const QString adminLogout = QStringLiteral("AdminLogout");
inline const QString passwordChanged = QStringLiteral("PasswordChanged");
inline const QString profilePictureChanged = QStringLiteral("ProfilePictureChanged");
inline const QString exportAction = QStringLiteral("ExportAction");

inline const QString success = QStringLiteral("Success");
inline const QString denied = QStringLiteral("Denied");
inline const QString failed = QStringLiteral("Failed");
inline const QString abandoned = QStringLiteral("Abandoned");
} // namespace audit

struct AuditEvent
{
    qint64 seq = 0;
    QString id; // a new UUID when inserted without one
    QDateTime utcTimestamp;
    QString eventType; // null when unknown
    QString actorId;   // administrator who acted, or null
    QString vmId;      // workstation concerned, or null
    QString sourceAddress;
    QString result;
    QString metadata; // free text that search also reads

    QJsonObject toJson() const;
};

// A filtered page of the trail, newest first. Null members do not filter.
struct AuditQuery
{
    QString virtualMachineId;
    QString actorId;
    QString eventType;
    QString search; // part of the result, source address, type or metadata, any letter case
    QDateTime fromUtc;
    QDateTime toUtc;
    int page = 1;
    int pageSize = 25;
    // Only events whose actor or workstation belongs to this organisation; null: every event.
    QString organizationId;
    // Only events of a workstation of no organisation, or of an actor of none who is not a
    // Super Administrator (what an administrator of no organisation sees).
    bool onlyUnassigned = false;
};

struct AuditPage
{
    QList<AuditEvent> items;
    qint64 totalCount = 0;
};

// An event as the CSV export writes it: with the names of its administrator and workstation.
struct AuditExportRow
{
    AuditEvent event;
    QString actorName; // null when unknown
    QString vmName;    // null when unknown
};

class AuditEventStore
{
public:
    explicit AuditEventStore(Database &db)
        : m_db(db)
    {}

    // Returns the stored event's id.
    QString insert(AuditEvent event);
    AuditPage query(const AuditQuery &query);
    // Up to `limit` events of the query (paging ignored) in the trail's order, after the event
    // `after` (null: from the newest). An export reads the trail batch by batch this way.
    QList<AuditExportRow> exportBatch(const AuditQuery &query, const AuditEvent *after, int limit);

private:
    // The FROM and WHERE clauses of a query, its values appended to `values`.
    static QString filterOf(const AuditQuery &query, QVariantList &values);

    Database &m_db;
};

} // namespace sim
