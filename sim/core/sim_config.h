#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace sim {

enum class SeedKind {
    Demo,  // organisations, every kind of administrator, employees, workstations, SSO
    Empty, // one Super Administrator
    Fleet, // one Super Administrator and a fleet of a chosen size (benchmarks)
};

// How lively the simulated fleet is. Calm reads as a real, mostly healthy fleet: an incident
// now and then that resolves by itself, a couple of breaks an hour per workstation. Busy moves
// two workstations along a status cycle and a break every few seconds, for tests and
// benchmarks that want a steady stream of events.
enum class FleetPace {
    Calm,
    Busy,
};

// The largest fleet the fleet seed makes.
inline constexpr int maxSeedFleetSize = 10000;

// Everything a run of the stand-in service can be told.
struct SimConfig
{
    QString dataFile; // SQLite file; empty keeps the state in memory
    SeedKind seed = SeedKind::Demo;
    int fleetSize = 0; // workstations of the fleet seed
    int accessTokenLifetimeSeconds = 300;
    int employeeTokenLifetimeSeconds = 8 * 3600;
    int refreshLifetimeSeconds = 14 * 24 * 3600;
    int resetTokenLifetimeSeconds = 3600;
    QByteArray jwtSecret; // empty: a random key for this run
    QUrl consoleReturnUrl{QStringLiteral("veltrateam://app/")};
    // PBKDF2-SHA256 rounds for new hashes. Qt's PBKDF2 costs about 4 µs a round here, so this
    // keeps a sign-in near 40 ms; the stored hash records its rounds, so the value can change.
    int passwordIterations = 10000;
    int maxFailedSignIns = 5; // per e-mail and window before 429
    int signInWindowSeconds = 60;
    // Test-only additions: the hub method Ping and the /api/test-hooks/<area>/… endpoints
    // (steering the fleet and viewing sessions, adding media, switching on faults).
    bool testHooks = false;
    // Storage the service has for uploaded media; intake pauses when less than a tenth is free.
    qint64 mediaStorageBytes = 50LL << 30;
    // Simulated agents change statuses and breaks every few seconds (see FleetSimulation).
    bool fleetSimulation = false;
    FleetPace fleetPace = FleetPace::Calm;
};

} // namespace sim
