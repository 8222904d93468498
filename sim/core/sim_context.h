#pragma once

#include <QList>
#include <QString>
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

    // The origin the client reached the service at ("http://127.0.0.1:5080"), for addresses
    // handed back to it: a cookie set on a page of that origin must reach its API calls too.
    QUrl origin(const ApiRequest &request) const;
};

} // namespace sim
