// The policy editor and the operational settings against the stand-in service: a save made on
// a version someone else has replaced is refused with the service's words and the edits stay;
// a value the service refuses shows its message and every field returns to what is stored.
#include "core/api_client.h"
#include "core/db/seed.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "policies/operational_settings_controller.h"
#include "policies/policy_editor.h"
#include "sim_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

class TestPoliciesStandIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void staleVersionIsRefusedAndEditsStay();
    void refusedSettingShowsTheServicesMessage();

private:
    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestPoliciesStandIn::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestPoliciesStandIn::init()
{
    m_server = std::make_unique<sim::SimServer>(quickSimConfig());
    // listen(0) asks for any free port; a zero result means the service did not start, and the
    // test stops before a client is given a dead base URL.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_api = std::make_unique<ApiClient>(m_server->baseUrl().toString());
    // The raw client signs in and its token is handed to the ApiClient, so every call the editor
    // and controller make through Services carries it.
    m_api->setAccessToken(signInAs(*m_client));
    QVERIFY(m_api->hasAccessToken());
    m_services = std::make_unique<Services>(m_api.get());
}

void TestPoliciesStandIn::cleanup()
{
    // Dropped in reverse order of construction: Services was given a raw pointer to the ApiClient,
    // and the server goes last so it outlives every client that talks to it.
    m_services.reset();
    m_api.reset();
    m_client.reset();
    m_server.reset();
}

void TestPoliciesStandIn::staleVersionIsRefusedAndEditsStay()
{
    const QString vmId = sim::seedId(QStringLiteral("vm:VM-0041"));
    PolicyEditor editor;
    editor.setServices(m_services.get());
    editor.setWorkstationEditor(true);
    editor.setRole(QStringLiteral("SuperAdministrator"));
    // classBegin and componentComplete bracket the property setup as a declarative engine would,
    // so the machine id set between them is already in place when loading starts.
    editor.classBegin();
    editor.setVmId(vmId);
    editor.componentComplete();
    QTRY_VERIFY(editor.loaded());
    // The machine must have its own policy, so the save below sends a stored version that the
    // concurrent store can make stale.
    QVERIFY(editor.ownPolicy());
    const bool chat = editor.toggles().value(QStringLiteral("twoWayChat")).toBool();

    // Someone else stores this machine's policy meanwhile.
    const QString path = QStringLiteral("/api/monitoring-policies/vm/") + vmId;
    // A second sign-in acts as another user; it sends back the effective switches with the version
    // it just read, and the 200 means the service stored them, leaving the editor's loaded version
    // behind.
    const SimReply current =
        m_client->get(path + QStringLiteral("/effective"), bearer(signInAs(*m_client)));
    QJsonObject body = current.json.value(QStringLiteral("toggles")).toObject();
    body.insert(QStringLiteral("version"), current.json.value(QStringLiteral("version")));
    HeaderList headers = bearer(signInAs(*m_client));
    headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    QCOMPARE(m_client->send("PUT", path, QJsonDocument(body).toJson(), headers).status, 200);

    // The edit comes after the concurrent store, so the editor still holds the older version when
    // it saves.
    editor.setToggle(QStringLiteral("twoWayChat"), !chat);
    QVERIFY(editor.dirty());
    editor.save();
    QTRY_VERIFY(!editor.saving());
    QVERIFY2(editor.saveError().contains(QLatin1String("changed by someone else")),
             qPrintable(editor.saveError()));
    // After the refusal the edit is kept: the editor is still dirty and the switch still shows the
    // flipped value.
    QVERIFY(editor.dirty());
    QCOMPARE(editor.toggles().value(QStringLiteral("twoWayChat")).toBool(), !chat);
}

void TestPoliciesStandIn::refusedSettingShowsTheServicesMessage()
{
    OperationalSettingsController settings;
    settings.setServices(m_services.get());
    settings.setRole(QStringLiteral("SuperAdministrator"));
    settings.start();
    QTRY_VERIFY(settings.loaded());
    const QString degraded = QStringLiteral("Heartbeat.DegradedSeconds");
    // The stored value is kept before editing, so the test can check that it comes back after the
    // refused save.
    const QString stored = settings.value(degraded);
    QVERIFY(!stored.isEmpty());

    // Not below the offline threshold: the service refuses, nothing is stored.
    settings.setValue(degraded, QStringLiteral("600"));
    // The controller itself lets the value through; only the service refuses it.
    QVERIFY(settings.canSave());
    settings.save();
    QTRY_VERIFY(!settings.saving());
    QVERIFY2(settings.saveError().contains(QLatin1String("must be less than")),
             qPrintable(settings.saveError()));
    // After the refusal the field shows the stored value again and no key counts as changed.
    QCOMPARE(settings.value(degraded), stored);
    QVERIFY(settings.changedKeys().isEmpty());
}

QTEST_MAIN(TestPoliciesStandIn)
#include "tst_policies_standin.moc"
