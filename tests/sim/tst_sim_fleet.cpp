#include "areas/fleet/fleet_simulation.h"
#include "areas/shell/service_settings.h"
#include "core/api_client.h"
#include "core/db/database.h"
#include "core/hub/monitor_hub.h"
#include "core/services.h"
#include "core/sim_context.h"
#include "core/sim_server.h"
#include "live/live_state.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QSignalSpy>

#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

using namespace sim;

namespace {

SimConfig testConfig(FleetPace pace = FleetPace::Busy)
{
    SimConfig config;
    config.passwordIterations = 1000;
    config.fleetPace = pace;
    return config;
}

const QString superEmail = QStringLiteral("avery.stone@northwind.example");
const QString superPassword = QStringLiteral("SuperDemo-1");
const QString northwindEmail = QStringLiteral("blake.rivera@northwind.example");
const QString northwindPassword = QStringLiteral("AdminDemo-1");

} // namespace

class TestSimFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void paging_data();
    void paging();
    void organisationScope();
    void recordShape();
    void watchLists();
    void breakSummary();
    void presence();
    void simulationFeedsTheConsole();
    void silentAgentsGoReconnectingThenOffline();
    void aCalmFleetStaysMostlyOnline();

private:
    QString token(const QString &email, const QString &password);

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
};

void TestSimFleet::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimFleet::init()
{
    m_server = std::make_unique<SimServer>(testConfig());
    QVERIFY(m_server->listen(0) != 0);
    QVERIFY(!m_server->fleetSimulation().running());
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
}

void TestSimFleet::cleanup()
{
    m_client.reset();
    m_server.reset();
}

QString TestSimFleet::token(const QString &email, const QString &password)
{
    const SimReply reply =
        m_client->post(QStringLiteral("/api/auth/login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return reply.json.value(QStringLiteral("accessToken")).toString();
}

void TestSimFleet::paging_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("first page") << "?page=1&pageSize=15" << 200 << 15 << 15;
    QTest::newRow("last page") << "?page=3&pageSize=15" << 200 << 10 << 15;
    QTest::newRow("past the end") << "?page=4&pageSize=15" << 200 << 0 << 15;
    QTest::newRow("all in one") << "?page=1&pageSize=200" << 200 << 40 << 200;
    QTest::newRow("size capped at 200") << "?page=1&pageSize=5000" << 200 << 40 << 200;
    QTest::newRow("page 0") << "?page=0&pageSize=10" << 400 << 0 << 0;
    QTest::newRow("size not a number") << "?page=1&pageSize=ten" << 400 << 0 << 0;
}

void TestSimFleet::paging()
{
    QFETCH(QString, query);
    const SimReply reply =
        m_client->get(QStringLiteral("/api/vms") + query, bearer(token(superEmail, superPassword)));
    QTEST(reply.status, "status");
    if (reply.status != 200)
        return;
    QTEST(int(reply.json.value("items").toArray().size()), "items");
    QCOMPARE(reply.json.value("totalCount").toInt(), 40);
    QTEST(reply.json.value("pageSize").toInt(), "pageSize");
}

void TestSimFleet::organisationScope()
{
    QCOMPARE(m_client->get(QStringLiteral("/api/vms")).status, 401);
    const QString northwind = token(northwindEmail, northwindPassword);
    const SimReply reply =
        m_client->get(QStringLiteral("/api/vms?page=1&pageSize=200"), bearer(northwind));
    QCOMPARE(reply.status, 200);
    const QJsonArray items = reply.json.value("items").toArray();
    QVERIFY(items.size() > 10 && items.size() < 40);
    QCOMPARE(reply.json.value("totalCount").toInt(), items.size());
    const QString org = items.first().toObject().value("organizationId").toString();
    for (const QJsonValue &item : items)
        QCOMPARE(item.toObject().value("organizationId").toString(), org);
}

void TestSimFleet::recordShape()
{
    const SimReply reply = m_client->get(QStringLiteral("/api/vms?page=1&pageSize=200"),
                                         bearer(token(superEmail, superPassword)));
    QSet<QString> statuses;
    for (const QJsonValue &value : reply.json.value("items").toArray()) {
        const QJsonObject vm = value.toObject();
        for (const char *key :
             {"id", "name", "vmCode", "employeeName", "status", "enrollmentState", "displays"})
            QVERIFY2(vm.contains(QLatin1String(key)), key);
        QVERIFY(vm.value("tailscaleAddress").toString().startsWith(QStringLiteral("100.")));
        statuses.insert(vm.value("status").toString());
    }
    // The demo shows every status.
    for (const char *status : {"Online", "Connecting", "Reconnecting", "AgentStopped",
                               "UpdateRequired", "Error", "Offline"})
        QVERIFY2(statuses.contains(QLatin1String(status)), status);
}

void TestSimFleet::watchLists()
{
    const auto headers = bearer(token(superEmail, superPassword));
    const SimReply open =
        m_client->get(QStringLiteral("/api/security-violations?cleared=false"), headers);
    QCOMPARE(open.status, 200);
    int lockouts = 0;
    for (const QJsonValue &v : open.array) {
        QVERIFY(!v.toObject().value("virtualMachineId").toString().isEmpty());
        lockouts += v.toObject().value("lockoutInEffect").toBool();
    }
    QCOMPARE(lockouts, 2);
    QCOMPARE(
        m_client->get(QStringLiteral("/api/security-violations?cleared=maybe"), headers).status,
        400);
    const SimReply maintenance =
        m_client->get(QStringLiteral("/api/monitoring-policies/maintenance"), headers);
    QCOMPARE(maintenance.status, 200);
    QCOMPARE(maintenance.array.size(), 2);
    QVERIFY(!maintenance.array.first().toObject().value("employeeName").toString().isEmpty());
}

void TestSimFleet::breakSummary()
{
    const auto headers = bearer(token(superEmail, superPassword));
    QCOMPARE(m_client->get(QStringLiteral("/api/breaks/summary"), headers).status, 400);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fromUtc"),
                       QString::fromUtf8(QUrl::toPercentEncoding(
                           now.addSecs(-24 * 3600).toString(Qt::ISODateWithMs))));
    query.addQueryItem(QStringLiteral("toUtc"),
                       QString::fromUtf8(QUrl::toPercentEncoding(now.toString(Qt::ISODateWithMs))));
    const SimReply reply =
        m_client->get(QStringLiteral("/api/breaks/summary?") + query.toString(), headers);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.array.size(), 40);
    int onBreak = 0, over = 0;
    for (const QJsonValue &v : reply.array) {
        const QJsonObject s = v.toObject();
        onBreak += s.value("onBreak").toBool();
        over += s.value("activeBreakIsOverstay").toBool();
        QVERIFY(s.value("totalBreakSeconds").toInt() >= 0);
    }
    QCOMPARE(onBreak, 2);
    QCOMPARE(over, 1);
}

void TestSimFleet::presence()
{
    const auto headers = bearer(token(superEmail, superPassword));
    const QString id = m_client->get(QStringLiteral("/api/vms?page=1&pageSize=1"), headers)
                           .json.value("items")
                           .toArray()
                           .first()
                           .toObject()
                           .value("id")
                           .toString();
    const SimReply reply = m_client->get(QStringLiteral("/api/vms/%1/presence").arg(id), headers);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json.value("notificationState").toString(), QStringLiteral("MonitoringActive"));
    QCOMPARE(reply.json.value("activeViewerCount").toInt(), 0);
    QCOMPARE(m_client->get(QStringLiteral("/api/vms/nope/presence"), headers).status, 404);
}

void TestSimFleet::simulationFeedsTheConsole()
{
    ApiClient api(m_server->baseUrl().toString(QUrl::StripTrailingSlash));
    api.setAccessToken(token(superEmail, superPassword));
    Services services(&api);
    LiveState state(&services, nullptr);
    state.start();
    QTRY_COMPARE(state.liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(state.fleet()->rowCount(), 40);
    QTRY_COMPARE(state.lockedVmIds().size(), 2);
    QTRY_COMPARE(state.maintenanceVmIds().size(), 2);
    QTRY_VERIFY(!state.breakSummary().isEmpty());

    // Each step changes two machines' statuses, and every third step a break too.
    QSignalSpy changed(state.fleet(), &QAbstractItemModel::dataChanged);
    QSignalSpy toasts(&state, &LiveState::breakToast);
    QCOMPARE(m_server->fleetSimulation().step(), 3);
    QTRY_COMPARE(changed.size(), 2);
    QTRY_COMPARE(toasts.size(), 1); // a break started

    // What the console shows is what a fresh load reads.
    FleetModel fresh(&api);
    QTRY_VERIFY(changed.size() == 2);
    testsupport::waitFor(fresh.load());
    for (int row = 0; row < fresh.rowCount(); ++row)
        QCOMPARE(state.fleet()->get(row).value("status"), fresh.get(row).value("status"));
    state.stop();
}

void TestSimFleet::silentAgentsGoReconnectingThenOffline()
{
    ServiceSettingsStore store(m_server->context().db);
    store.setValue(settings::heartbeatDegradedSeconds, QStringLiteral("20"));
    store.setValue(settings::heartbeatOfflineSeconds, QStringLiteral("60"));

    ApiClient api(m_server->baseUrl().toString(QUrl::StripTrailingSlash));
    api.setAccessToken(token(superEmail, superPassword));
    Services services(&api);
    LiveState state(&services, nullptr);
    state.start();
    QTRY_COMPARE(state.liveStatus(), QStringLiteral("live"));
    QTRY_COMPARE(state.fleet()->rowCount(), 40);
    FleetModel *fleet = state.fleet();

    // Two connected machines that the first steps' status changes leave alone (those move rows
    // 0, 7, 13 and 20): one falls silent, the other keeps sending heartbeats.
    QStringList connected;
    for (int row = 1; row < fleet->rowCount() && connected.size() < 2; ++row) {
        if (row != 7 && row != 13 && row != 20 &&
            fleet->get(row).value("status").toString() == u"connected")
            connected << fleet->get(row).value("id").toString();
    }
    QCOMPARE(connected.size(), 2);
    const QString silent = connected.at(0);
    const QString alive = connected.at(1);
    const auto statusOf = [fleet](const QString &id) {
        return fleet->get(fleet->indexOfId(id)).value("status").toString();
    };
    m_server->fleetSimulation().silence(silent);

    m_server->clock().advance(25); // past the degraded limit
    m_server->fleetSimulation().step();
    QTRY_COMPARE(statusOf(silent), QStringLiteral("reconnecting"));
    QCOMPARE(statusOf(alive), QStringLiteral("connected"));

    m_server->clock().advance(40); // 65 s of silence: past the offline limit
    m_server->fleetSimulation().step();
    QTRY_COMPARE(statusOf(silent), QStringLiteral("offline"));
    QCOMPARE(statusOf(alive), QStringLiteral("connected"));

    // The service's own answer agrees with what was pushed.
    FleetModel fresh(&api);
    testsupport::waitFor(fresh.load());
    QCOMPARE(fresh.get(fresh.indexOfId(silent)).value("status").toString(),
             QStringLiteral("offline"));
    state.stop();
}

void TestSimFleet::aCalmFleetStaysMostlyOnline()
{
    // The demo's pace over one simulated hour, step by step as the service's timer runs it.
    SimServer server(testConfig(FleetPace::Calm));
    FleetStore fleet(server.context().db);
    const QDateTime start = server.clock().now();
    const auto statuses = [&fleet] {
        QHash<QString, QString> map;
        for (const FleetMachine &m : fleet.all())
            map.insert(m.id, m.status);
        return map;
    };
    QHash<QString, QString> before = statuses();
    QCOMPARE(before.size(), 40);
    const auto countOf = [](const QHash<QString, QString> &map, const QString &status) {
        return int(std::count(map.cbegin(), map.cend(), status));
    };
    const int reportedBySeed = countOf(before, QStringLiteral("AgentStopped")) +
                               countOf(before, QStringLiteral("UpdateRequired")) +
                               countOf(before, QStringLiteral("Error")) +
                               countOf(before, QStringLiteral("Offline"));
    const int canBeOnline = 40 - reportedBySeed;

    int changes = 0;
    int leastOnline = 40;
    double onlineSum = 0;
    int samples = 0;
    QHash<QString, QDateTime> transientSince; // connecting or reconnecting since
    qint64 longestTransient = 0;
    const int steps = 3600 / 4;
    for (int i = 0; i < steps; ++i) {
        server.clock().advance(4);
        server.fleetSimulation().step();
        const QHash<QString, QString> after = statuses();
        const QDateTime now = server.clock().now();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            changes += before.value(it.key()) != it.value();
            const bool transient = it.value() == u"Connecting" || it.value() == u"Reconnecting";
            if (transient && !transientSince.contains(it.key()))
                transientSince.insert(it.key(), now);
            else if (!transient)
                transientSince.remove(it.key());
            if (transient)
                longestTransient =
                    std::max(longestTransient, transientSince.value(it.key()).secsTo(now));
        }
        before = after;
        if (i * 4 >= 60) { // after the first minute
            const int online = countOf(after, QStringLiteral("Online"));
            leastOnline = std::min(leastOnline, online);
            onlineSum += online;
            ++samples;
        }
    }

    // Those that connect at the start come online, and every incident resolves.
    QVERIFY2(longestTransient <= 90, qPrintable(QString::number(longestTransient)));
    QVERIFY2(leastOnline >= canBeOnline - 5, qPrintable(QStringLiteral("%1 of %2 (%3 on average)")
                                                            .arg(leastOnline)
                                                            .arg(canBeOnline)
                                                            .arg(onlineSum / samples)));
    QVERIFY2(onlineSum / samples >= canBeOnline - 2.5,
             qPrintable(QString::number(onlineSum / samples)));
    // Changes now and then: dozens an hour, not one every few seconds.
    QVERIFY2(changes >= 20 && changes <= 200, qPrintable(QString::number(changes)));
    // A few breaks an hour per workstation.
    const auto breaks = server.context().db.one(
        QStringLiteral("SELECT COUNT(*) FROM vm_breaks WHERE started_utc > ?"), {isoUtc(start)});
    QVERIFY(breaks);
    const double perWorkstation = breaks->value(0).toDouble() / canBeOnline;
    QVERIFY2(perWorkstation >= 1.0 && perWorkstation <= 3.5,
             qPrintable(QString::number(perWorkstation)));
}

QTEST_GUILESS_MAIN(TestSimFleet)
#include "tst_sim_fleet.moc"
