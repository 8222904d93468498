#include "areas/viewing/viewing_area.h"

#include "areas/fleet/fleet.h"
#include "areas/viewing/viewing_sessions.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// What the users of the demo workstations consented to in live views: Jordan and Morgan to
// everything, Sam to audio only, Taylor to remote control; the rest vary, as their agents
// report them. What the owner's policy allows is seeded with the monitoring policies.
void seedDemoLiveAccess(Database &db, const QDateTime &now)
{
    ViewingSessionStore store(db);
    const QList<FleetMachine> all = FleetStore(db).all();
    const QDateTime granted = now.addDays(-12);
    const QDateTime never;
    for (int n = 0; n < all.size(); ++n) {
        const QString vmId = all.at(n).id;
        LiveConsents consents;
        switch (n) {
        case 0:
        case 1:
            consents = {granted, granted, granted};
            break;
        case 2:
            consents = {granted, never, never};
            break;
        case 3:
            break;
        case 4:
            consents = {never, granted, never};
            break;
        default:
            consents = {n % 3 != 2 ? granted : never, n % 2 == 1 ? granted : never,
                        n % 5 == 0 ? granted : never};
        }
        const auto time = [](const QDateTime &t) {
            return t.isValid() ? QVariant(isoUtc(t)) : QVariant();
        };
        const int accounts = db.change(
            QStringLiteral("UPDATE employees SET audio_consent_utc = ?, "
                           "remote_control_consent_utc = ?, microphone_consent_utc = ? WHERE "
                           "virtual_machine_id = ?"),
            {time(consents.audioUtc), time(consents.remoteControlUtc), time(consents.microphoneUtc),
             vmId});
        if (accounts == 0)
            store.setMachineConsents(vmId, consents);
    }
}

} // namespace

void ViewingArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoLiveAccess(seed.db, seed.now);
}

} // namespace sim
