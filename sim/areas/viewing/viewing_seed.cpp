#include "areas/viewing/viewing_area.h"

#include "areas/fleet/fleet.h"
#include "areas/viewing/viewing_sessions.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// What live views of each demo workstation may do. The first two (Jordan's and Morgan's, both
// online) allow everything; Sam granted audio only; the rest vary, their users' consents as
// their agents report them.
void seedDemoLiveAccess(Database &db, const QDateTime &now)
{
    ViewingSessionStore store(db);
    const QList<FleetMachine> all = FleetStore(db).all();
    const QDateTime granted = now.addDays(-12);
    const QDateTime never;
    for (int n = 0; n < all.size(); ++n) {
        const QString vmId = all.at(n).id;
        LivePolicy policy;
        LiveConsents consents;
        switch (n) {
        case 0:
        case 1:
            policy = {true, true, true, true};
            consents = {granted, granted, granted};
            break;
        case 2:
            policy = {true, true, true, false};
            consents = {granted, never, never};
            break;
        case 3:
            policy = {true, true, true, true};
            break;
        case 4:
            policy = {false, true, true, false};
            consents = {never, granted, never};
            break;
        default:
            policy = {n % 2 == 1, n % 3 == 0, n % 4 != 2, n % 6 == 5};
            consents = {n % 3 != 2 ? granted : never, n % 2 == 1 ? granted : never,
                        n % 5 == 0 ? granted : never};
        }
        store.setPolicy(vmId, policy);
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
