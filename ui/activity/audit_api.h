#pragma once

// The service's calls of the audit trail: the paged event list, the CSV export, and what the
// Activity Logs page needs beside them (the caller's own account, the names of administrators
// and workstations). Each call throws a UserError (or ApiError) whose text is ready to show:
// the service's text where it gave one, else the call's own sentence.

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiClient;

namespace audit {

extern const QString loadFailure;    // "Failed to load audit events."
extern const QString exportFailure;  // "Failed to export audit events."
extern const QString accountFailure; // "Failed to load your account."
extern const QString adminsFailure;  // "Failed to load administrators."
extern const QString workstationsFailure;

// A filter of the trail; only the keys with a value are sent.
struct Query
{
    QString virtualMachineId;
    QString actorId;
    QString eventType;
    QString search;
    QDateTime fromUtc;
    QDateTime toUtc;
    std::optional<int> page;
    std::optional<int> pageSize;

    // "?key=value&…" of the keys that are set, URL-encoded.
    QString queryString() const;
};

struct Event
{
    QString id;
    QDateTime utcTimestamp; // invalid when unreadable
    std::optional<QString> eventType;
    std::optional<QString> actorId;
    std::optional<QString> vmId;
    std::optional<QString> sourceAddress;
    QString result;
};

struct Page
{
    QList<Event> items;
    qint64 totalCount = 0;
};

struct OwnAccount
{
    QString role;
    bool canExportLogs = false;
};

// The answer's readers, apart from the calls so they can be tried on bad answers.
Page readPage(const QJsonObject &answer);

[[nodiscard]] QCoro::Task<Page> queryEvents(ApiClient *api, Query query);
[[nodiscard]] QCoro::Task<OwnAccount> ownAccount(ApiClient *api);
// Display names by administrator id (the caller's organisation; Super Administrators only).
[[nodiscard]] QCoro::Task<QHash<QString, QString>> administratorNames(ApiClient *api);
// Workstation names by id, from every page of the workstation list.
[[nodiscard]] QCoro::Task<QHash<QString, QString>> workstationNames(ApiClient *api);

// The CSV export of the query, handed to `sink` chunk by chunk as it arrives (never held
// whole). Throws when the service refuses, the transfer ends early or the sink answers false.
[[nodiscard]] QCoro::Task<> exportEvents(ApiClient *api, Query query,
                                         std::function<bool(QByteArrayView)> sink);

// The export written to the file at `path` as it arrives, through a temporary file beside it
// that replaces the file only after the whole answer came: a failed export leaves no file
// (and a file already there as it was). Answers the bytes written; throws a UserError with the
// service's text, or "Could not save “name”: reason" when the file could not be written.
[[nodiscard]] QCoro::Task<qint64> exportToFile(ApiClient *api, Query query, QString path);

} // namespace audit
