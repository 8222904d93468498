#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sim {

class ApiRequest;
class Database;
class MonitorHub;
class Outbox;
class RateLimiter;
class SessionService;
class SimClock;
class ViewingAgents;
struct SimConfig;

// Faults of the media archive endpoints, switched on by tests (see --test-faults).
struct MediaFaults
{
    int truncateDownloads = 0; // the next N downloads answer fewer bytes than listed
    int extendDownloads = 0;   // the next N downloads answer more bytes than listed
    QString failCall;          // "pending", "download", "receipts", "status" or "clear"
    int failCount = 0;         // how many calls of failCall answer 500
    int refuseReceipts = 0;    // the next N receipt items are refused
    int slowDownloadMs = 0;    // every download waits this long first
};

// What the media archive endpoints were asked, for tests to look at.
struct MediaJournal
{
    QStringList calls;         // "pending", "download", "receipts", "status", "clear"
    QList<int> receiptBatches; // items per receipt request, in order
};

// What the request handlers of every area share.
struct SimContext
{
    const SimConfig &config;
    SimClock &clock;
    Database &db;
    SessionService &sessions;
    RateLimiter &adminSignIns;
    RateLimiter &employeeSignIns;
    Outbox &outbox;
    MonitorHub *hub = nullptr;        // set once the server has its hub
    ViewingAgents *viewing = nullptr; // set with the hub
    quint16 port = 0;                 // set once the server listens
    MediaFaults mediaFaults;
    MediaJournal mediaJournal;

    // The origin the client reached the service at ("http://127.0.0.1:5080"), for addresses
    // handed back to it: a cookie set on a page of that origin must reach its API calls too.
    QUrl origin(const ApiRequest &request) const;
};

} // namespace sim
