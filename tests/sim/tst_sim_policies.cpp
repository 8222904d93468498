// Monitoring policies and the service's settings against the in-process stand-in: versions and
// stale saves, partial and unknown switches, who may change what, the policy in effect driving
// live-view permissions and the maintenance list, the settings checks (the case table shared
// with the console's tests), overrides, and the heartbeat thresholds reaching the fleet.

#include "areas/areas.h"
#include "areas/fleet/fleet.h"
#include "areas/fleet/fleet_simulation.h"
#include "areas/fleet/virtual_machines.h"
#include "areas/policies/monitoring_policies.h"
#include "core/db/database.h"
#include "core/db/migrations.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_server.h"
#include "settings_cases.h"
#include "sim_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace sim;

namespace {

// Drives an in-process HTTP server through a client with bearer tokens, checking monitoring
// policies and service settings from the outside by their status codes, messages, JSON bodies and
// audit entries. Each test function normally gets a fresh seeded server from init and loses it in
// cleanup; the rows of three data-driven functions share one, so their rows must leave behind
// nothing a later row reads. The helper methods sign in lazily once per account, resolve machine
// codes to ids straight from the database, wrap every request in JSON with a token, and read back
// a machine's ConfigurationChanged audit metadata.
const QString avery = QStringLiteral("avery.stone@northwind.example");  // Super Administrator
const QString blake = QStringLiteral("blake.rivera@northwind.example"); // Administrator
const QString casey = QStringLiteral("casey.lin@northwind.example");    // Read-Only Monitor

// Any address other than the first two accounts gets the Read-Only Monitor's password, so a new
// account here needs its own branch.
QString passwordOf(const QString &email)
{
    if (email == avery)
        return QStringLiteral("SuperDemo-1");
    if (email == blake)
        return QStringLiteral("AdminDemo-1");
    return QStringLiteral("MonitorDemo-1");
}

// The policy switch names in the order the tests expect: the defaults test builds its list of
// switches that are on in this order, and both the defaults and the migration test require the
// toggle count to equal this list's size.
const QStringList policyKeys = {"screenStreaming",
                                "screenRecording",
                                "nightRecording",
                                "activityLogging",
                                "periodicScreenshots",
                                "urlFiltering",
                                "gitHubAccountRestriction",
                                "deviceLockdown",
                                "blockedApplicationReporting",
                                "audio",
                                "remoteControl",
                                "twoWayChat",
                                "microphone",
                                "antiTamper",
                                "violationLockout",
                                "maintenanceMode",
                                "aiDailyReport"};

// The entry of `key` in a settings list.
QJsonObject entryOf(const QJsonArray &list, const QString &key)
{
    // Returns the first entry whose "key" matches; when none does, the empty object makes any
    // later value() lookup undefined, so a missing key shows up as an empty string rather than a
    // crash.
    for (const QJsonValue &v : list) {
        if (v.toObject().value("key").toString() == key)
            return v.toObject();
    }
    return {};
}

} // namespace

// Each private slot is one test function run by QTest in declaration order, with init before and
// cleanup after every function and, for data-driven ones, every row.
class TestSimPolicies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtInDefaultsBeforeAnythingIsStored();
    void olderDataFilesKeepTheirLiveViewSwitches();
    void storingBumpsTheVersionAndKeepsWhatWasNotSent();
    void machineOverrideReplacesTheGlobalPolicy();
    void refusedSaves_data();
    void refusedSaves();
    void rolesAndScope_data();
    void rolesAndScope();
    void remoteControlOffRefusesItInTheNextTicket();
    void maintenanceListFollowsThePolicyInEffect();

    void settingValues_data();
    void settingValues();
    void settingsAreAllOrNothing();
    void machineSettingsListAndClear();
    void onlySuperAdministratorsChangeSettings();
    void offlineThresholdReachesTheFleet();

private:
    QString login(const QString &email);
    QString vmId(const QString &code);
    SimReply send(const QByteArray &method, const QString &path, const QString &who,
                  const QJsonObject &body = {});
    QJsonArray auditMetadata(const QString &vmId);

    // True only for the three data-driven functions whose rows may reuse one server; both init and
    // cleanup consult it.
    static bool sharedAcrossRows();

    // Created in init or by a test that needs a different seed; the client is always built from
    // this server's base URL.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    // Bearer tokens by account address, filled lazily by login; they are only valid for the server
    // that issued them, so they are cleared whenever the server is replaced.
    QHash<QString, QString> m_tokens;
    QByteArray m_serverFor; // the test function the server was made for
};

void TestSimPolicies::initTestCase()
{
    // Turns off info-level output from every logging category whose name starts with the given
    // prefix, for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

// The rows of a table share one server when they leave it as they found it (or change
// nothing a later row reads): a demo seed costs about a second.
bool TestSimPolicies::sharedAcrossRows()
{
    // Matches on the running function's name, so a newly added data-driven function only shares a
    // server once it is named here.
    const QByteArray function = QTest::currentTestFunction();
    return function == "settingValues" || function == "rolesAndScope" || function == "refusedSaves";
}

void TestSimPolicies::init()
{
    // Reuse needs all three: a server exists, the function shares, and the server was made for
    // this same function; the first row of a shared function therefore still gets a fresh server,
    // because the previous function's name is in m_serverFor.
    if (m_server && sharedAcrossRows() && m_serverFor == QTest::currentTestFunction())
        return;
    // The client goes first and is rebuilt against the new server's base URL; keeping the old
    // client would aim requests at the replaced server.
    m_client.reset();
    m_server = std::make_unique<SimServer>(quickSimConfig());
    // Port 0 lets the server pick any free port; a zero result means listening failed and the
    // function stops here.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_tokens.clear();
    m_serverFor = QTest::currentTestFunction();
}

void TestSimPolicies::cleanup()
{
    // A shared server survives a passing row but is torn down after a failing one, so a row that
    // left state behind cannot poison the next; init then sees no server and builds one.
    if (sharedAcrossRows() && !QTest::currentTestFailed())
        return;
    m_client.reset();
    m_server.reset();
}

QString TestSimPolicies::login(const QString &email)
{
    // The first call for an account signs in; later calls reuse the cached token.
    if (!m_tokens.contains(email))
        m_tokens.insert(email, signInAs(*m_client, email, passwordOf(email)));
    return m_tokens.value(email);
}

QString TestSimPolicies::vmId(const QString &code)
{
    // Reads the database directly rather than through the API, so it works for any machine
    // regardless of who is asking; an unknown code yields an empty id.
    const auto row = m_server->database().one(
        QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = ?"), {code});
    return row ? row->value(0).toString() : QString();
}

SimReply TestSimPolicies::send(const QByteArray &method, const QString &path, const QString &who,
                               const QJsonObject &body)
{
    // Every request signs in as the given account first, so who is always decides the token and
    // hence the role checked by the server.
    HeaderList headers = bearer(login(who));
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // GET and DELETE go out with no body, so the body argument is ignored for them; rolesAndScope
    // and onlySuperAdministratorsChangeSettings rely on this when they pass one body for every
    // method.
    return m_client->send(method, path,
                          method == "GET" || method == "DELETE"
                              ? QByteArray()
                              : QJsonDocument(body).toJson(QJsonDocument::Compact),
                          headers);
}

// The metadata of the workstation's ConfigurationChanged events, newest first.
QJsonArray TestSimPolicies::auditMetadata(const QString &vm)
{
    // Always asked as the Super Administrator, so the trail is visible whichever organisation owns
    // the machine; at most 50 entries are read.
    const SimReply reply =
        send("GET",
             "/api/audit-events?eventType=ConfigurationChanged&pageSize=50&virtualMachineId=" + vm,
             avery);
    QJsonArray texts;
    // Keeps only each item's metadata, in the order the service returns them.
    for (const QJsonValue &e : reply.json.value("items").toArray())
        texts.append(e.toObject().value("metadata"));
    return texts;
}

void TestSimPolicies::builtInDefaultsBeforeAnythingIsStored()
{
    // Replaces the server init just made with one seeded empty, before any token was cached, so
    // the first sign-in in send goes to this server.
    SimConfig config = quickSimConfig();
    config.seed = SeedKind::Empty;
    m_server = std::make_unique<SimServer>(config);
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());

    const SimReply global = send("GET", "/api/monitoring-policies/global", avery);
    QCOMPARE(global.status, 200);
    // The default of -1 tells a missing version apart from the expected 0.
    QCOMPARE(global.json.value("version").toInt(-1), 0);
    QVERIFY(!global.json.contains("updatedUtc"));
    QVERIFY(!global.json.contains("virtualMachineId"));
    const QJsonObject toggles = global.json.value("toggles").toObject();
    // Every known switch is present even though nothing is stored yet, and no extra ones appear.
    QCOMPARE(toggles.size(), policyKeys.size());
    QStringList on;
    for (const QString &key : policyKeys) {
        QVERIFY2(toggles.value(key).isBool(), qPrintable(key));
        if (toggles.value(key).toBool())
            on << key;
    }
    // The expected list is written in policyKeys order, since on was built by walking that list.
    QCOMPARE(on, QStringList({"screenStreaming", "screenRecording", "activityLogging",
                              "periodicScreenshots", "urlFiltering", "blockedApplicationReporting",
                              "antiTamper", "aiDailyReport"}));

    // Nothing in maintenance, and the first store is version 1.
    QCOMPARE(send("GET", "/api/monitoring-policies/maintenance", avery).array.size(), 0);
    // Sending the defaults back unchanged still counts as a store and makes the first version.
    const SimReply stored = send("PUT", "/api/monitoring-policies/global", avery, toggles);
    QCOMPARE(stored.status, 200);
    QCOMPARE(stored.json.value("version").toInt(), 1);
    QVERIFY(stored.json.contains("updatedUtc"));
}

// A data file from before the policies (schema 10) had its live-view switches in a table of
// their own: they become the machines' own policies, and a maintenance record switches
// maintenance mode on.
void TestSimPolicies::olderDataFilesKeepTheirLiveViewSwitches()
{
    // Collects every area's migrations and puts them in the order they would run, so the first ten
    // steps bring a new file to schema 10.
    QList<Migration> steps;
    for (const auto &area : makeAreas())
        steps << area->migrations();
    steps = orderedSteps(steps);
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("old.sqlite")));
    // Only the first ten steps run here, leaving the file as an older service would have written
    // it.
    migrate(db, steps.mid(0, 10));
    QCOMPARE(db.userVersion(), 10);
    const QDateTime created = QDateTime::currentDateTimeUtc();
    VirtualMachineStore machines(db);
    // The code fills each of the first three fields, so the ids that the raw inserts below name
    // match these machines.
    for (const char *code : {"VM-1", "VM-2", "VM-3"})
        machines.insert({QLatin1String(code), QLatin1String(code), QLatin1String(code),
                         QStringLiteral("Someone"), QString(), QString(), created});
    // VM-1 allows audio and chat, VM-2 allows remote control only, and VM-3 gets no row at all.
    db.exec("INSERT INTO vm_live_policies (virtual_machine_id, audio, remote_control, "
            "two_way_chat, microphone) VALUES ('VM-1', 1, 0, 1, 0), ('VM-2', 0, 1, 0, 0)");
    db.exec("INSERT INTO vm_maintenance (virtual_machine_id, reason, since_utc) VALUES "
            "('VM-2', 'Disk swap', ?)",
            {isoUtc(created)});

    // The full list now runs on the schema-10 file, which is where the live-view rows and the
    // maintenance record get carried over.
    migrate(db, steps);
    MonitoringPolicyStore store(db);
    const auto first = store.own("VM-1");
    QVERIFY(first);
    // A machine policy created by the migration starts at version 1.
    QCOMPARE(first->version, 1);
    QVERIFY(first->on("audio") && first->on("twoWayChat"));
    QVERIFY(!first->on("remoteControl") && !first->on("microphone"));
    // Switches the old table never held take the built-in defaults: streaming on, and maintenance
    // off because VM-1 had no maintenance record.
    QVERIFY(first->on("screenStreaming") && !first->on("maintenanceMode"));
    QCOMPARE(first->toggles.size(), policyKeys.size());
    const auto second = store.own("VM-2");
    QVERIFY(second);
    QVERIFY(second->on("remoteControl") && second->on("maintenanceMode"));
    // No live-view row means no own policy, so the machine keeps following the global one.
    QVERIFY(!store.own("VM-3")); // follows the global policy
    // Only VM-2's maintenance record produces an entry.
    QCOMPARE(FleetStore(db).maintenance({}).size(), 1);
}

void TestSimPolicies::storingBumpsTheVersionAndKeepsWhatWasNotSent()
{
    const SimReply before = send("GET", "/api/monitoring-policies/global", blake);
    QCOMPARE(before.status, 200);
    const int version = before.json.value("version").toInt();
    // The demo seed stores a global policy, so the version here is at least 1 and a stored
    // updatedUtc exists to compare against.
    QVERIFY(version >= 1); // the demo's stored policy
    const QJsonObject old = before.json.value("toggles").toObject();
    QVERIFY(!old.value("audio").toBool());

    // A partial body: only what was sent changes; an unknown switch is kept as sent.
    m_server->clock().advance(60);
    SimReply stored = send("PUT", "/api/monitoring-policies/global", blake,
                           {{"audio", true}, {"futureSwitch", true}});
    QCOMPARE(stored.status, 200);
    QCOMPARE(stored.json.value("version").toInt(), version + 1);
    const QDateTime updated = fromIsoUtc(stored.json.value("updatedUtc").toString());
    // Greater than the previous save plus 59 seconds, and not after the clock's now, pins the new
    // time into the advanced minute.
    QVERIFY(updated > fromIsoUtc(before.json.value("updatedUtc").toString()).addSecs(59));
    QVERIFY(updated <= m_server->clock().now());
    // Expected is the previous switches with just the two sent values changed, which shows a
    // partial body leaves every other switch as it was.
    QJsonObject expected = old;
    expected.insert("audio", true);
    expected.insert("futureSwitch", true);
    QCOMPARE(stored.json.value("toggles").toObject(), expected);

    // The switches may also come wrapped in `toggles`; the unknown one survives a save
    // that leaves it out, and a fresh read agrees.
    stored = send("PUT", "/api/monitoring-policies/global", blake,
                  {{"toggles", QJsonObject{{"audio", false}}}});
    // A second store bumps the version once more; futureSwitch is absent from this body yet must
    // still read back as on.
    QCOMPARE(stored.json.value("version").toInt(), version + 2);
    expected.insert("audio", false);
    QCOMPARE(send("GET", "/api/monitoring-policies/global", blake).json.value("toggles").toObject(),
             expected);

    // Every store is in the audit trail with what changed.
    const SimReply trail =
        send("GET", "/api/audit-events?eventType=ConfigurationChanged&pageSize=2", avery);
    // The page of 2 holds exactly the two stores above, newest first.
    const QJsonArray items = trail.json.value("items").toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(
        items.at(0).toObject().value("metadata").toString(),
        QStringLiteral("Monitoring policy (global), version %1: audio on -> off").arg(version + 2));
    QCOMPARE(items.at(1).toObject().value("metadata").toString(),
             QStringLiteral("Monitoring policy (global), version %1: audio off -> on, "
                            "futureSwitch unset -> on")
                 .arg(version + 1));
}

void TestSimPolicies::machineOverrideReplacesTheGlobalPolicy()
{
    // VM-0101 follows the global policy: its effective policy is the global one, without the
    // machine's id.
    const QString vm = vmId("VM-0101");
    // The machine's own policy lives at this path; its effective policy, global or own, at path
    // plus /effective.
    const QString path = "/api/monitoring-policies/vm/" + vm;
    const SimReply global = send("GET", "/api/monitoring-policies/global", blake);
    SimReply effective = send("GET", path + "/effective", blake);
    QCOMPARE(effective.status, 200);
    // While following the global policy, the effective answer is identical to the global one,
    // version and timestamps included.
    QCOMPARE(effective.json, global.json);

    // Its first save names the global version and creates version 1 of its own.
    QJsonObject body = global.json.value("toggles").toObject();
    body.insert("screenRecording", false);
    body.insert("version", global.json.value("version"));
    const SimReply own = send("PUT", path, blake, body);
    QCOMPARE(own.status, 200);
    // The override keeps its own numbering, starting at 1 whatever the global version was.
    QCOMPARE(own.json.value("version").toInt(), 1);
    QCOMPARE(own.json.value("virtualMachineId").toString(), vm);
    QVERIFY(!own.json.value("toggles").toObject().value("screenRecording").toBool());
    effective = send("GET", path + "/effective", blake);
    QCOMPARE(effective.json, own.json);

    // From now on the global policy no longer reaches it; other machines still follow it.
    send("PUT", "/api/monitoring-policies/global", blake, {{"periodicScreenshots", false}});
    effective = send("GET", path + "/effective", blake);
    // Still on, because the override copied the value when it was created and global changes no
    // longer reach it.
    QVERIFY(effective.json.value("toggles").toObject().value("periodicScreenshots").toBool());
    const SimReply other =
        send("GET", "/api/monitoring-policies/vm/" + vmId("VM-0102") + "/effective", blake);
    // A machine that follows the global policy picks up the change at once.
    QVERIFY(!other.json.value("toggles").toObject().value("periodicScreenshots").toBool());
    QVERIFY(!other.json.contains("virtualMachineId"));

    // The next save names version 1 and makes version 2.
    const SimReply second = send("PUT", path, blake, {{"screenRecording", true}, {"version", 1}});
    QCOMPARE(second.status, 200);
    QCOMPARE(second.json.value("version").toInt(), 2);
    // auditMetadata is newest first, so first is the version 2 save and last is the save that
    // created the override.
    QCOMPARE(auditMetadata(vm).first().toString(),
             QStringLiteral("Monitoring policy of VM-0101, version 2: screenRecording off -> on"));
    QCOMPARE(auditMetadata(vm).last().toString(),
             QStringLiteral("Monitoring policy of VM-0101 (new override), version 1: "
                            "screenRecording on -> off"));
}

void TestSimPolicies::refusedSaves_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // The argument is the version currently stored, so the message tells the caller which version
    // to reload.
    const QString stale = "This machine's policy was changed by someone else (now version %1). "
                          "Reload it and apply your changes again.";
    // VM-0041 has its own policy at version 1; VM-0101 follows the global one at version 2.
    QTest::newRow("own policy, stale version")
        << "VM-0041" << QJsonObject{{"audio", false}, {"version", 0}} << 409 << stale.arg(1);
    QTest::newRow("own policy, version from the future")
        << "VM-0041" << QJsonObject{{"audio", false}, {"version", 5}} << 409 << stale.arg(1);
    // A machine still following the global policy is checked against the global version, 2 in the
    // seed.
    QTest::newRow("following global, stale version")
        << "VM-0101" << QJsonObject{{"audio", true}, {"version", 1}} << 409 << stale.arg(2);
    // Missing, textual, fractional and negative versions are refused with 400 rather than treated
    // as stale.
    const QString noVersion = "Send the version of the policy you loaded, as a whole number.";
    QTest::newRow("no version") << "VM-0041" << QJsonObject{{"audio", false}} << 400 << noVersion;
    QTest::newRow("version as text")
        << "VM-0041" << QJsonObject{{"audio", false}, {"version", "1"}} << 400 << noVersion;
    QTest::newRow("version not whole")
        << "VM-0041" << QJsonObject{{"audio", false}, {"version", 1.5}} << 400 << noVersion;
    QTest::newRow("version negative")
        << "VM-0041" << QJsonObject{{"audio", false}, {"version", -1}} << 400 << noVersion;
    // Switch values must be JSON booleans; this holds for unknown switch names too.
    QTest::newRow("switch as text") << "VM-0041" << QJsonObject{{"audio", "off"}, {"version", 1}}
                                    << 400 << "“audio” must be true or false.";
    QTest::newRow("unknown switch not boolean")
        << "VM-0041" << QJsonObject{{"futureSwitch", 1}, {"version", 1}} << 400
        << "“futureSwitch” must be true or false.";
}

void TestSimPolicies::refusedSaves()
{
    QFETCH(QString, code);
    QFETCH(QJsonObject, body);
    const QString path = "/api/monitoring-policies/vm/" + vmId(code);
    // Read first so the check after the refusal can show nothing changed; since no row stores
    // anything, the rows can share one server.
    const SimReply before = send("GET", path + "/effective", blake);

    const SimReply refused = send("PUT", path, blake, body);
    // QTEST compares against the column of the same name in the current row.
    QTEST(refused.status, "status");
    QTEST(refused.message(), "message");
    // Nothing was stored.
    QCOMPARE(send("GET", path + "/effective", blake).json, before.json);
}

void TestSimPolicies::rolesAndScope_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("method");
    // The placeholders are replaced in the test with the ids of these two machines, which belong
    // to different organisations.
    QTest::addColumn<QString>("path"); // {vm}: VM-0041 (Northwind), {other}: VM-0045 (Contoso)
    QTest::addColumn<int>("status");

    QTest::newRow("monitor reads global")
        << casey << QByteArray("GET") << "/api/monitoring-policies/global" << 200;
    QTest::newRow("monitor stores global")
        << casey << QByteArray("PUT") << "/api/monitoring-policies/global" << 403;
    QTest::newRow("monitor reads a machine's")
        << casey << QByteArray("GET") << "/api/monitoring-policies/vm/{vm}/effective" << 200;
    QTest::newRow("monitor stores a machine's")
        << casey << QByteArray("PUT") << "/api/monitoring-policies/vm/{vm}" << 403;
    // The only successful stores touch VM-0041 and VM-0045 once each, and no later row reads them,
    // which is why these rows may share a server.
    QTest::newRow("administrator stores a machine's")
        << blake << QByteArray("PUT") << "/api/monitoring-policies/vm/{vm}" << 200;
    QTest::newRow("super administrator stores a machine's")
        << avery << QByteArray("PUT") << "/api/monitoring-policies/vm/{other}" << 200;
    QTest::newRow("another organisation's machine")
        << blake << QByteArray("GET") << "/api/monitoring-policies/vm/{other}/effective" << 404;
    QTest::newRow("another organisation's machine, stored")
        << blake << QByteArray("PUT") << "/api/monitoring-policies/vm/{other}" << 404;
    QTest::newRow("monitor, another organisation's machine")
        << casey << QByteArray("PUT") << "/api/monitoring-policies/vm/{other}" << 404;
    QTest::newRow("unknown machine")
        << blake << QByteArray("GET") << "/api/monitoring-policies/vm/nope/effective" << 404;
    // The Super Administrator sees across organisations, while an Administrator gets 404 for
    // another organisation's machine, not 403.
    QTest::newRow("another organisation's settings")
        << avery << QByteArray("GET") << "/api/settings/vm/{other}" << 200;
    QTest::newRow("administrator, another organisation's settings")
        << blake << QByteArray("GET") << "/api/settings/vm/{other}" << 404;
}

void TestSimPolicies::rolesAndScope()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // replace changes the string in place and returns it, so both placeholders are filled in one
    // chain; a path without them is left unchanged.
    path.replace("{vm}", vmId("VM-0041")).replace("{other}", vmId("VM-0045"));
    // The same body goes with every row; send drops it for GET.
    const SimReply reply = send(method, path, who, {{"audio", true}, {"version", 1}});
    QTEST(reply.status, "status");
    // A refused role gets the policy message; a machine outside the caller's scope or unknown gets
    // the vm_not_found code instead.
    if (reply.status == 403)
        QCOMPARE(reply.message(), QStringLiteral("Only Super Administrators and Administrators "
                                                 "can change monitoring policies."));
    if (reply.status == 404)
        QCOMPARE(reply.code(), QStringLiteral("vm_not_found"));
}

void TestSimPolicies::remoteControlOffRefusesItInTheNextTicket()
{
    const QString vm = vmId("VM-0041"); // its policy and its user allow everything
    const QString ticketPath = "/api/vms/" + vm + "/stream-ticket";
    // Null display and quality leave both choices to the service.
    const QJsonObject ticketBody{{"displayId", QJsonValue::Null},
                                 {"qualityMode", QJsonValue::Null}};
    SimReply ticket = send("POST", ticketPath, blake, ticketBody);
    QCOMPARE(ticket.status, 200);
    QVERIFY(ticket.json.value("remoteControlPermitted").toBool());

    const SimReply policy = send("GET", "/api/monitoring-policies/vm/" + vm + "/effective", blake);
    // The whole current policy is sent back with remoteControl off, and with the version just read
    // so the save is not stale.
    QJsonObject body = policy.json.value("toggles").toObject();
    body.insert("remoteControl", false);
    body.insert("version", policy.json.value("version"));
    QCOMPARE(send("PUT", "/api/monitoring-policies/vm/" + vm, blake, body).status, 200);

    ticket = send("POST", ticketPath, blake, ticketBody);
    QCOMPARE(ticket.status, 200);
    // Only remote control is withdrawn in the next ticket; the other live-view permissions stay
    // granted.
    QVERIFY(!ticket.json.value("remoteControlPermitted").toBool());
    QVERIFY(ticket.json.value("audioPermitted").toBool());
    QVERIFY(ticket.json.value("twoWayChat").toBool());
    QVERIFY(ticket.json.value("microphonePermitted").toBool());

    // The global policy decides for the machines that follow it: some whose users consented
    // get remote control once the global policy allows it.
    const auto controlled = [&] {
        QStringList ids;
        // Walks VM-0101 to VM-0135: the code is zero-padded to four digits, so n = 101 becomes
        // VM-0101.
        for (int n = 101; n <= 135; ++n) {
            const QString id = vmId(QStringLiteral("VM-%1").arg(n, 4, 10, QLatin1Char('0')));
            const SimReply t = send("POST", "/api/vms/" + id + "/stream-ticket", blake, ticketBody);
            if (t.json.value("remoteControlPermitted").toBool())
                ids << id;
        }
        return ids;
    };
    // Before the global policy allows remote control, none of these machines is permitted it.
    QCOMPARE(controlled(), QStringList());
    send("PUT", "/api/monitoring-policies/global", blake, {{"remoteControl", true}});
    // Some of them, not necessarily all, since each machine's user must also have consented.
    QVERIFY(!controlled().isEmpty());
}

void TestSimPolicies::maintenanceListFollowsThePolicyInEffect()
{
    // Reads the maintenance list as the Administrator, so only machines in that account's
    // organisation appear.
    const auto listed = [this] {
        QStringList ids;
        for (const QJsonValue &v : send("GET", "/api/monitoring-policies/maintenance", blake).array)
            ids << v.toObject().value("virtualMachineId").toString();
        return ids;
    };
    const QStringList seeded = listed();
    QCOMPARE(seeded.size(), 2); // the demo's two machines in maintenance

    // Switching it on for a machine lists it, with the time it was switched on.
    const QString vm = vmId("VM-0042");
    const SimReply policy = send("GET", "/api/monitoring-policies/vm/" + vm + "/effective", blake);
    // Only maintenanceMode is sent; the version comes from the effective policy, whether that is
    // the machine's own or the global one.
    SimReply stored = send("PUT", "/api/monitoring-policies/vm/" + vm, blake,
                           {{"maintenanceMode", true}, {"version", policy.json.value("version")}});
    QCOMPARE(stored.status, 200);
    QVERIFY(listed().contains(vm));
    const QJsonArray list = send("GET", "/api/monitoring-policies/maintenance", blake).array;
    // The earlier contains check guarantees the entry is present, so this loop always reaches the
    // comparisons.
    for (const QJsonValue &v : list) {
        const QJsonObject entry = v.toObject();
        if (entry.value("virtualMachineId") == vm) {
            QCOMPARE(entry.value("employeeName").toString(), QStringLiteral("Morgan Lee"));
            // The listed time is the time the policy was stored, not the time of the request.
            QCOMPARE(entry.value("sinceUtc").toString(),
                     stored.json.value("updatedUtc").toString());
        }
    }

    // Switching it off for a seeded one removes it.
    const QString first = seeded.first();
    const SimReply own = send("GET", "/api/monitoring-policies/vm/" + first + "/effective", blake);
    QVERIFY(own.json.value("toggles").toObject().value("maintenanceMode").toBool());
    stored = send("PUT", "/api/monitoring-policies/vm/" + first, blake,
                  {{"maintenanceMode", false}, {"version", own.json.value("version")}});
    QCOMPARE(stored.status, 200);
    QVERIFY(!listed().contains(first));
    // Two seeded minus the one switched off, plus VM-0042, gives two again.
    QCOMPARE(listed().size(), 2);

    // The global policy in maintenance mode lists every machine that follows it.
    send("PUT", "/api/monitoring-policies/global", blake, {{"maintenanceMode", true}});
    // Machines with their own policy keep their own setting, so only those still following the
    // global policy join.
    const QStringList all = listed();
    QVERIFY(all.contains(vmId("VM-0101")));
    QVERIFY(!all.contains(first));           // its own policy says off
    QVERIFY(!all.contains(vmId("VM-0041"))); // so does this one's
    QVERIFY(!all.contains(vmId("VM-0045"))); // Contoso's machines are not Blake's
}

void TestSimPolicies::settingValues_data()
{
    QTest::addColumn<SettingCase>("c");
    // Each row's name comes from the case, so QTest reports failures under that name.
    for (const SettingCase &c : settingCases())
        QTest::newRow(qPrintable(c.name())) << c;
}

void TestSimPolicies::settingValues()
{
    QFETCH(SettingCase, c);
    const QString vm = vmId("VM-0043");
    // Per-machine cases go to VM-0043's override list, the rest to the fleet-wide list.
    const QString path = c.perMachine ? "/api/settings/vm/" + vm : QStringLiteral("/api/settings");
    // The old fleet value is read before the change so the guard below can put it back.
    const QString before = entryOf(send("GET", path, avery).array, c.key).value("value").toString();
    const SimReply reply = send("PUT", path, avery, {{c.key, c.value}});
    // The rows share a server: each leaves the values as it found them.
    const auto restore = qScopeGuard([&] {
        if (reply.status != 200)
            return;
        if (c.perMachine)
            send("DELETE", path + "/" + c.key, avery);
        else
            send("PUT", path, avery, {{c.key, before}});
    });
    QCOMPARE(reply.status, c.accepted ? 200 : 400);
    if (!c.accepted) {
        QVERIFY2(reply.message().contains(c.messageContains), qPrintable(reply.message()));
        return;
    }
    // The answer is the list with the new value in effect.
    const QJsonObject entry = entryOf(reply.array, c.key);
    // A successful PUT answers with the whole list, already showing the new value.
    QCOMPARE(entry.value("value").toString(), c.value);
    if (c.perMachine)
        QCOMPARE(entry.value("source").toString(), QStringLiteral("Vm"));
    // A fresh read must give the entry exactly as the PUT answer did.
    QCOMPARE(entryOf(send("GET", path, avery).array, c.key), entry);
}

void TestSimPolicies::settingsAreAllOrNothing()
{
    // Reads one key's fleet-wide value as text, or an empty string if the key is not listed.
    const auto fleetValue = [this](const QString &key) {
        return entryOf(send("GET", "/api/settings", avery).array, key).value("value").toString();
    };
    // One refused value and nothing is stored.
    SimReply reply =
        send("PUT", "/api/settings", avery,
             {{"Capture.ScreenshotIntervalSeconds", "30"}, {"Heartbeat.OfflineSeconds", ""}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(fleetValue("Capture.ScreenshotIntervalSeconds"), QStringLiteral("60"));
    // Update.Channel may be overridden but the heartbeat threshold may not, so the whole body is
    // refused and the channel stays Global.
    reply = send("PUT", "/api/settings/vm/" + vmId("VM-0043"), avery,
                 {{"Update.Channel", "Pilot"}, {"Heartbeat.OfflineSeconds", "120"}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(
        entryOf(send("GET", "/api/settings/vm/" + vmId("VM-0043"), avery).array, "Update.Channel")
            .value("source")
            .toString(),
        QStringLiteral("Global"));

    // The heartbeat pair is checked once the whole body applies: raising both together works
    // where raising the degraded limit alone would not.
    reply = send("PUT", "/api/settings", avery,
                 {{"Heartbeat.DegradedSeconds", "120"}, {"Heartbeat.OfflineSeconds", "300"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(fleetValue("Heartbeat.DegradedSeconds"), QStringLiteral("120"));
    // Offline 100 against the stored degraded 120 fails the pair rule.
    reply = send("PUT", "/api/settings", avery, {{"Heartbeat.OfflineSeconds", "100"}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.message(), QStringLiteral("Heartbeat Degraded After (seconds) must be less "
                                             "than Heartbeat Offline After (seconds)."));

    // Blanks around a value are dropped; a value that is not text is refused.
    reply = send("PUT", "/api/settings", avery, {{"Recording.SegmentMinutes", " 10 "}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(fleetValue("Recording.SegmentMinutes"), QStringLiteral("10"));
    // A JSON number is refused even when its text form would be valid.
    reply = send("PUT", "/api/settings", avery, {{"Recording.SegmentMinutes", 10}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.message(), QStringLiteral("Recording Segment (minutes) must be sent as text."));

    // What changed is in the audit trail.
    const SimReply trail =
        send("GET", "/api/audit-events?eventType=ConfigurationChanged&pageSize=1", avery);
    // The refused saves wrote nothing, so the newest entry is the segment change from 5 to 10.
    QCOMPARE(trail.json.value("items").toArray().first().toObject().value("metadata").toString(),
             QStringLiteral("Recording.SegmentMinutes: 5 -> 10"));
}

void TestSimPolicies::machineSettingsListAndClear()
{
    // The seed gives this machine an override of Update.Channel.
    const QString vm = vmId("VM-0042"); // seeded on the Pilot channel
    const QString path = "/api/settings/vm/" + vm;
    SimReply list = send("GET", path, blake);
    QCOMPARE(list.status, 200);
    // A machine entry shows its effective value, where it comes from, whether it may be
    // overridden, and the fleet value beside it.
    QCOMPARE(entryOf(list.array, "Update.Channel"), QJsonObject({{"key", "Update.Channel"},
                                                                 {"value", "Pilot"},
                                                                 {"group", "Updates"},
                                                                 {"overridable", true},
                                                                 {"source", "Vm"},
                                                                 {"globalValue", "Production"}}));
    // A setting that may not be overridden reports Global with the fleet value in both places.
    QCOMPARE(entryOf(list.array, "Heartbeat.OfflineSeconds"),
             QJsonObject({{"key", "Heartbeat.OfflineSeconds"},
                          {"value", "90"},
                          {"group", "Heartbeat"},
                          {"overridable", false},
                          {"source", "Global"},
                          {"globalValue", "90"}}));
    QVERIFY(entryOf(list.array, "Media.RetentionHours").value("overridable").toBool());

    // The fleet-wide list: every key of the console's 13 and the service's own one, in order.
    const SimReply fleet = send("GET", "/api/settings", blake);
    QStringList keys;
    for (const QJsonValue &v : fleet.array)
        keys << v.toObject().value("key").toString();
    // The order of the fleet-wide list is part of what is checked, not only which keys appear.
    QCOMPARE(keys, QStringList({"Capture.ScreenshotIntervalSeconds", "Recording.SegmentMinutes",
                                "Recording.PauseMinutes", "Recording.BlackoutStart",
                                "Recording.BlackoutEnd", "Media.RetentionHours",
                                "Streaming.DefaultQuality", "Heartbeat.DegradedSeconds",
                                "Heartbeat.OfflineSeconds", "Notification.CornerPlacement",
                                "Update.Channel", "Session.TimeoutMinutes", "Audit.RetentionDays",
                                "Microphone.LegalSignOffRecorded"}));
    // Fleet entries carry overrideOnly instead of source and globalValue; this key can only be set
    // per machine.
    QCOMPARE(entryOf(fleet.array, "Media.RetentionHours"),
             QJsonObject({{"key", "Media.RetentionHours"},
                          {"value", "720"}, // Northwind's recordings period
                          {"group", "Recording"},
                          {"overrideOnly", true}}));
    QCOMPARE(entryOf(fleet.array, "Update.Channel").value("overrideOnly"), QJsonValue(false));
    // The fleet's retention is the recordings' retention policy.
    m_server->database().exec("UPDATE media_retention SET hours = 96 WHERE kind = 'Recording'");
    QCOMPARE(entryOf(send("GET", "/api/settings", blake).array, "Media.RetentionHours")
                 .value("value")
                 .toString(),
             QStringLiteral("96"));
    QCOMPARE(entryOf(send("GET", path, blake).array, "Media.RetentionHours")
                 .value("globalValue")
                 .toString(),
             QStringLiteral("96"));

    // Clearing the override (the key percent-encoded) brings back the fleet value; clearing
    // it again changes nothing.
    list = send("DELETE", path + "/Update%2EChannel", avery);
    QCOMPARE(list.status, 200);
    QCOMPARE(entryOf(list.array, "Update.Channel").value("value").toString(),
             QStringLiteral("Production"));
    QCOMPARE(entryOf(list.array, "Update.Channel").value("source").toString(),
             QStringLiteral("Global"));
    QCOMPARE(auditMetadata(vm).first().toString(),
             QStringLiteral("Override on VM-0042 cleared: Update.Channel: Pilot -> Production"));
    // Clearing a key with no override still succeeds, but writes no second audit entry.
    QCOMPARE(send("DELETE", path + "/Update.Channel", avery).status, 200);
    QCOMPARE(auditMetadata(vm).size(), 1);
    // An unknown key is refused with 400 rather than ignored.
    QCOMPARE(send("DELETE", path + "/Nope.Key", avery).status, 400);

    // A machine's override follows the fleet value no more: the fleet value changes, the
    // override stays.
    QCOMPARE(send("PUT", path, avery, {{"Streaming.DefaultQuality", "Low"}}).status, 200);
    QCOMPARE(send("PUT", "/api/settings", avery, {{"Streaming.DefaultQuality", "High"}}).status,
             200);
    const QJsonObject quality = entryOf(send("GET", path, avery).array, "Streaming.DefaultQuality");
    QCOMPARE(quality.value("value").toString(), QStringLiteral("Low"));
    QCOMPARE(quality.value("globalValue").toString(), QStringLiteral("High"));
    // The audit trail records the value in effect before, which was the fleet default, not the new
    // fleet value.
    QCOMPARE(auditMetadata(vm).first().toString(),
             QStringLiteral("Override on VM-0042: Streaming.DefaultQuality: Balanced -> Low"));
    // A live view of that machine opens at its own default quality.
    const SimReply ticket =
        send("POST", "/api/vms/" + vm + "/stream-ticket", avery,
             {{"displayId", QJsonValue::Null}, {"qualityMode", QJsonValue::Null}});
    QCOMPARE(ticket.status, 200);
    // The ticket uses the machine's own quality because the request left the quality to the
    // service.
    QCOMPARE(ticket.json.value("appliedQuality").toObject().value("profile").toString(),
             QStringLiteral("Low"));
}

void TestSimPolicies::onlySuperAdministratorsChangeSettings()
{
    const QString path = "/api/settings/vm/" + vmId("VM-0042");
    const QString message = QStringLiteral("Only Super Administrators can change these settings.");
    // Both the Administrator and the Read-Only Monitor are refused on all three routes with the
    // same message.
    for (const QString &who : {blake, casey}) {
        for (const auto &[method, target] : QList<QPair<QByteArray, QString>>{
                 {"PUT", "/api/settings"}, {"PUT", path}, {"DELETE", path + "/Update.Channel"}}) {
            const SimReply reply = send(method, target, who, {{"Update.Channel", "Pilot"}});
            QCOMPARE(reply.status, 403);
            QCOMPARE(reply.message(), message);
        }
    }
    // The seeded override is untouched after all six refused requests.
    QCOMPARE(entryOf(send("GET", path, blake).array, "Update.Channel").value("value").toString(),
             QStringLiteral("Pilot"));
}

void TestSimPolicies::offlineThresholdReachesTheFleet()
{
    const QString vm = vmId("VM-0041");
    FleetStore fleet(m_server->database());
    // Reads the machine's status straight from the database each time; it assumes the machine
    // exists.
    const auto statusOf = [&] { return fleet.byId({}, vm)->status; };
    QCOMPARE(statusOf(), QStringLiteral("Online"));
    // The machine stops sending heartbeats, so its silence grows only as the clock advances.
    m_server->fleetSimulation().silence(vm);

    // Heartbeat state changes only when step runs; advancing the clock alone changes nothing.
    m_server->clock().advance(60); // past 30 s (degraded), short of 90 s (offline)
    m_server->fleetSimulation().step();
    QCOMPARE(statusOf(), QStringLiteral("Reconnecting"));
    // A second step without moving the clock keeps the status, so the silence stays at 60 seconds.
    m_server->fleetSimulation().step();
    QCOMPARE(statusOf(), QStringLiteral("Reconnecting"));

    // Lowering the offline threshold below its silence marks it Offline at the next step.
    QCOMPARE(send("PUT", "/api/settings", avery, {{"Heartbeat.OfflineSeconds", "45"}}).status, 200);
    m_server->fleetSimulation().step();
    QCOMPARE(statusOf(), QStringLiteral("Offline"));
}

// Runs the tests with a core application and no GUI; the moc include supplies the meta-object code
// for the slots.
QTEST_GUILESS_MAIN(TestSimPolicies)
#include "tst_sim_policies.moc"
