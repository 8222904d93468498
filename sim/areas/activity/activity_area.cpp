/*
 * Plays the agents' side for the demo and registers the activity routes and test hook. Seeding
 * adds demo activity only for the demo seed. While fleet simulation is on, start() runs a timer
 * that calls reportActivity every reportIntervalSeconds. Each call records one sample per online
 * workstation covering the time since the previous call, inside one transaction.
 */
#include "areas/activity/activity_area.h"

#include "areas/activity/activity.h"
#include "core/db/database.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"

namespace sim {

void ActivityArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoActivity(seed.db, seed.now);
}

void ActivityArea::installRoutes(Router &router, SimContext &ctx)
{
    installActivityApi(router, ctx);
}

void ActivityArea::installTestHooks(Router &router, SimContext &ctx)
{
    installActivityTestHooks(router, ctx, testHookPath(QStringLiteral("samples")));
}

void ActivityArea::start(SimContext &ctx)
{
    // The agents are simulated with the fleet (the demo).
    if (!ctx.config.fleetSimulation)
        return;
    // The first tick then covers about one interval instead of the time since startup.
    m_lastReport = ctx.clock.now();
    m_timer = std::make_unique<QTimer>();
    // The lambda keeps ctx by reference, so ctx must outlive the timer; stop() destroys the timer.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this, &ctx] { reportActivity(ctx); });
    m_timer->start(reportIntervalSeconds * 1000);
}

void ActivityArea::stop()
{
    m_timer.reset();
}

int ActivityArea::reportActivity(SimContext &ctx)
{
    const QDateTime now = ctx.clock.now();
    // When called without start(), one interval is assumed to have passed.
    if (!m_lastReport.isValid())
        m_lastReport = now.addSecs(-reportIntervalSeconds);
    // A clock that went backwards gives 0, so nothing is recorded; a 5-hour gap gives 3600, one
    // hour-long sample per machine.
    const int seconds = int(qBound(qint64(0), m_lastReport.secsTo(now), qint64(3600)));
    m_lastReport = now;
    if (seconds == 0)
        return 0;
    ActivityStore store(ctx.db);
    int recorded = 0;
    Transaction transaction(ctx.db);
    for (const FleetMachine &machine : FleetStore(ctx.db).all()) {
        if (machine.status != QLatin1String("Online"))
            continue;
        // Each agent moves on to something else now and then; a locked screen reports nothing.
        const ActivitySample s = simulatedSample(machine, m_index / 5 + recorded, now, seconds);
        ++m_index;
        if (s.applicationName.isEmpty())
            continue;
        store.record(s);
        ++recorded;
    }
    transaction.commit();
    return recorded;
}

} // namespace sim
