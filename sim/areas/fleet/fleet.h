#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class Database;

// A workstation with its live state, as the fleet endpoints answer it.
struct FleetMachine
{
    QString id;
    QString vmCode;
    QString name;
    QString employeeName;
    QString department;
    QString organizationId;
    QString
        status; // Online, Connecting, Reconnecting, AgentStopped, UpdateRequired, Error, Offline
    QString captureState;
    QString captureDetail;
    std::optional<double> cpuPercent;
    std::optional<double> memoryPercent;
    QDateTime lastSeenUtc;
    QString tailscaleAddress;
    QString operatingSystem;
    QString agentVersion;
    QString enrollmentState;
    QString sourceResolution;
    QJsonArray displays;
    int liveViewers = 0;

    // The VM record the console reads.
    QJsonObject toJson() const;
};

struct Administrator;

// Which workstations are seen: one organisation's, only those of no organisation, or (the
// default, for the service's own work) all of them.
struct FleetScope
{
    QString organizationId;      // the organisation whose workstations are seen
    bool onlyUnassigned = false; // only the workstations of no organisation

    // What an administrator sees: every workstation for a Super Administrator, the
    // organisation's for an administrator of one, those of no organisation for one of none.
    static FleetScope of(const Administrator &administrator);
    bool everything() const { return organizationId.isEmpty() && !onlyUnassigned; }
    // Whether a workstation of that organisation (empty: of none) is seen.
    bool sees(const QString &workstationOrganizationId) const;
};

// The fleet's live state: statuses, breaks, security violations and maintenance mode.
class FleetStore
{
public:
    explicit FleetStore(Database &db)
        : m_db(db)
    {}

    qint64 count(const FleetScope &scope);
    // One page (from 1) in code order.
    QList<FleetMachine> page(const FleetScope &scope, int page, int pageSize);
    QList<FleetMachine> all(const FleetScope &scope = {});
    std::optional<FleetMachine> byId(const FleetScope &scope, const QString &id);

    void updateLiveState(const FleetMachine &machine);
    void setStatus(const QString &id, const QString &status, const QDateTime &lastSeenUtc);

    // Today's break summaries for [from, to] at `now`, one per workstation.
    QJsonArray breakSummary(const FleetScope &scope, const QDateTime &from, const QDateTime &to,
                            const QDateTime &now);
    // The running break of a workstation: id, start and planned seconds.
    struct RunningBreak
    {
        qint64 id = 0;
        QDateTime startedUtc;
        int plannedSeconds = 0;
    };
    std::optional<RunningBreak> runningBreak(const QString &vmId);
    void startBreak(const QString &vmId, const QDateTime &at, int plannedSeconds);
    void endBreak(const QString &vmId, const QDateTime &at);

    QJsonArray violations(const FleetScope &scope, std::optional<bool> cleared);
    void addViolation(const QString &id, const QString &vmId, const QString &kind,
                      const QString &detail, const QDateTime &at, bool lockout);
    QJsonArray maintenance(const FleetScope &scope);
    void setMaintenance(const QString &vmId, const QString &reason, const QDateTime &since);

private:
    Database &m_db;
};

} // namespace sim
