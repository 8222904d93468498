/*
 * Seeds a demo audit trail and installs the audit API and its test hooks. seedAuditHistory walks a
 * fixed table of administrators and their sessions. It expands each session into a timed series of
 * events that AuditEventStore inserts one by one, then stores each administrator's last sign-in
 * through AdministratorStore. History is seeded only for the demo seed kind.
 */
#include "areas/audit/audit_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

QString adminId(const QString &key)
{
    // Administrator ids come from seedId on administrator: plus the key; the vm lambda below does
    // the same with vm:.
    return seedId(QStringLiteral("administrator:") + key);
}

// A few weeks of sign-ins, viewing sessions and changes, so that "My Activity" and the audit
// trail have something to show. Every event lies at least some hours in the past.
void seedAuditHistory(Database &db, const QDateTime &now)
{
    AuditEventStore store(db);
    AdministratorStore administrators(db);
    // The counter behind the event ids, so seeded events take their ids from seedId of audit:0,
    // audit:1 and so on, in insertion order.
    int n = 0;
    const auto add = [&](const QDateTime &at, const QString &type, const QString &actor,
                         const QString &result, const QString &vm = {},
                         const QString &metadata = {}, const QString &address = {}) {
        AuditEvent e;
        e.id = seedId(QStringLiteral("audit:%1").arg(n++));
        e.utcTimestamp = at;
        e.eventType = type;
        e.actorId = actor;
        e.vmId = vm;
        e.sourceAddress = address;
        e.result = result;
        e.metadata = metadata;
        store.insert(e);
    };
    const auto vm = [](const char *code) {
        return seedId(QStringLiteral("vm:") + QLatin1String(code));
    };
    const auto dayAt = [&now](int daysAgo, int hour, int minute) {
        // Times are built in UTC on the date daysAgo days before now's date, so now's time of day
        // plays no part.
        return QDateTime(now.date().addDays(-daysAgo), QTime(hour, minute), Qt::UTC);
    };

    // Trailing fields keep their defaults, so a brace list that stops early leaves the rest null
    // or false; {15, nullptr, nullptr, nullptr, nullptr, true} sets only failedFirst.
    struct Session
    {
        int daysAgo;
        const char *viewVm = nullptr; // a live view during the session
        const char *change = nullptr; // an event type done during the session
        const char *changeDetail = nullptr;
        const char *changeVm = nullptr;
        bool failedFirst = false; // a mistyped password before signing in
    };
    struct History
    {
        const char *key;
        const char *address;
        int hour;
        int minute;
        QList<Session> sessions;
        bool secondFactor = false;
        bool viewDenied = false; // the role may not view live
    };
    // In each entry the two booleans after the sessions are secondFactor and viewDenied: the third
    // entry sets only viewDenied, and the fourth only secondFactor.
    const QList<History> histories = {
        {"avery",
         "10.40.0.12",
         8,
         10,
         {{19},
          {15, nullptr, nullptr, nullptr, nullptr, true},
          {12, nullptr, "ConfigurationChanged", "Heartbeat.OfflineSeconds: 120 -> 90"},
          {9, nullptr, "AdministratorCapabilitiesChanged",
           "Blake Rivera: granted DeleteScreenshots, VeltraDnsView, VeltraDnsViewLogs"},
          {7, "VM-0041"},
          {4, nullptr, "ConfigurationChanged", "Recording.SegmentMinutes: 10 -> 5"},
          {2, "VM-0041"},
          {1}}},
        {"blake",
         "10.40.0.27",
         9,
         5,
         {{20},
          {17},
          {14, nullptr, "PasswordChanged"},
          {10, "VM-0042"},
          {8, nullptr, nullptr, nullptr, nullptr, true},
          {5, nullptr, "ScreenshotDeleted", "1 screenshot", "VM-0043"},
          {3, "VM-0042"},
          {1}}},
        {"casey", "10.40.1.8", 10, 15, {{16}, {11}, {6, "VM-0041"}, {2}}, false, true},
        {"dana",
         "172.16.4.21",
         7,
         45,
         {{13, nullptr, nullptr, nullptr, nullptr, true}, {4, "VM-0045"}, {1}},
         true},
    };

    for (const History &h : histories) {
        const QString actor = adminId(QLatin1String(h.key));
        const QString address = QLatin1String(h.address);
        QDateTime lastSignIn;
        for (const Session &s : h.sessions) {
            // The minute shifts by daysAgo mod 7 so that sign-ins do not all fall on the same
            // minute: daysAgo 19 with a base of 8:10 gives 8:15. The largest shift, 6, on the
            // latest base minute, 45, still stays within the hour.
            const QDateTime start = dayAt(s.daysAgo, h.hour, h.minute + s.daysAgo % 7);
            // The failed attempt is placed 40 seconds before the sign-in it precedes.
            if (s.failedFirst)
                add(start.addSecs(-40), audit::adminLoginFailed, actor, audit::failed, {},
                    h.secondFactor ? QStringLiteral("wrong second-factor code")
                                   : QStringLiteral("wrong password"),
                    address);
            add(start, audit::adminLoginSucceeded, actor, audit::success, {},
                h.secondFactor ? QStringLiteral("password and second factor")
                               : QStringLiteral("password"),
                address);
            lastSignIn = start;
            if (s.viewVm) {
                const QString machine = vm(s.viewVm);
                // A view starts 25 minutes after sign-in: the request, authorization one second
                // later, the stream start at four seconds, and the stop 22 minutes after the
                // request.
                const QDateTime at = start.addSecs(25 * 60);
                add(at, QStringLiteral("StreamRequested"), actor, audit::success, machine, {},
                    address);
                // A role that may not view gets only the request and a denial, with no stream
                // events.
                if (h.viewDenied) {
                    add(at.addSecs(1), QStringLiteral("StreamDenied"), actor, audit::denied,
                        machine, QStringLiteral("role may not view live"), address);
                } else {
                    add(at.addSecs(1), QStringLiteral("StreamAuthorized"), actor, audit::success,
                        machine, {}, address);
                    add(at.addSecs(4), QStringLiteral("StreamStarted"), actor, audit::success,
                        machine, QStringLiteral("quality Balanced"), address);
                    add(at.addSecs(22 * 60), QStringLiteral("StreamStopped"), actor, audit::success,
                        machine, {}, address);
                }
            }
            if (s.change) {
                // Changes are stamped 70 minutes after sign-in, after any view has stopped at 47
                // minutes.
                add(start.addSecs(70 * 60), QLatin1String(s.change), actor, audit::success,
                    s.changeVm ? vm(s.changeVm) : QString(),
                    s.changeDetail ? QString::fromUtf8(s.changeDetail) : QString(), address);
            }
            // Every session ends with a logout 7 h 20 min after sign-in.
            add(start.addSecs(7 * 3600 + 20 * 60), audit::adminLogout, actor, audit::success, {},
                {}, address);
        }
        // Sessions are listed from oldest to newest, so the sign-in stored here is the most recent
        // one.
        administrators.recordSignIn(actor, lastSignIn);
    }

    // Accounts that may not sign in still leave a trace when they try.
    add(dayAt(3, 11, 2), audit::adminLoginFailed, adminId(QStringLiteral("frances")), audit::denied,
        {}, QStringLiteral("account disabled"), QStringLiteral("10.40.3.99"));
    add(dayAt(6, 22, 48), audit::adminLoginFailed, adminId(QStringLiteral("gray")), audit::denied,
        {}, QStringLiteral("account locked"), QStringLiteral("203.0.113.45"));
}

} // namespace

void AuditArea::seed(SeedContext &seed)
{
    // Other seed kinds get no audit history.
    if (seed.kind() == SeedKind::Demo)
        seedAuditHistory(seed.db, seed.now);
}

void AuditArea::installRoutes(Router &router, SimContext &ctx)
{
    installAuditApi(router, ctx);
}

void AuditArea::installTestHooks(Router &router, SimContext &ctx)
{
    // The hook paths come from testHookPath; only their final segment is chosen here.
    installAuditTestHooks(router, ctx, testHookPath(QStringLiteral("events")),
                          testHookPath(QStringLiteral("slow-answers")));
}

} // namespace sim
