// A workstation's whole road against the stand-in service: registered through the wizard, it
// appears in the fleet; its drawer generates an enrolment token, issues a certificate that is
// saved where the user chose and opens as PKCS#12 with its password, revokes it, and deletes
// the machine, which leaves the fleet and closes the drawer.
#include "core/api_client.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "live/fleet_model.h"
#include "machines/machine_detail_controller.h"
#include "machines/registration_controller.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

class TestMachineDrawerSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void registerEnrolIssueSaveDelete();
};

void TestMachineDrawerSim::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestMachineDrawerSim::registerEnrolIssueSaveDelete()
{
    sim::SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(signInAs(client));
    QVERIFY(api.hasAccessToken());
    Services services(&api);
    FleetModel fleet(&api);
    testsupport::waitFor(fleet.load());
    const int fleetBefore = fleet.rowCount();

    // Registered through the wizard, the machine appears in the fleet.
    RegistrationController wizard;
    wizard.setServices(&services);
    wizard.setFleet(&fleet);
    wizard.open();
    wizard.setEmployee(QStringLiteral("Road Test"));
    wizard.setEmail(QStringLiteral("road.test@company.com"));
    QVERIFY(wizard.next());
    wizard.setVm(QStringLiteral("IT-WorkStation-90"));
    wizard.setIp(QStringLiteral("100.100.9.90"));
    QVERIFY(wizard.next());
    QVERIFY(testsupport::waitFor(wizard.submitNow()));
    QTRY_COMPARE(fleet.rowCount(), fleetBefore + 1);
    FleetEntry entry;
    for (const FleetEntry &candidate : fleet.entries()) {
        if (candidate.vm == u"IT-WorkStation-90")
            entry = candidate;
    }
    QVERIFY(!entry.id.isEmpty());

    MachineDetailController controller;
    controller.setServices(&services);
    controller.setFleet(&fleet);
    controller.setRole(QStringLiteral("SuperAdministrator"));
    controller.setVmId(entry.id);
    QCOMPARE(controller.pfxFileName(), entry.vmId + QStringLiteral("-agent-cert.pfx"));

    // The enrolment token for the agent's setup.
    testsupport::waitFor(controller.runGenerateToken());
    QVERIFY2(controller.tokenError().isEmpty(), qPrintable(controller.tokenError()));
    QVERIFY(!controller.token().isEmpty());

    controller.setCurrentTab(QStringLiteral("certificates"));
    QTRY_VERIFY(!controller.certificatesLoading());
    QStringList before;
    for (const QVariant &item : controller.certificates())
        before << item.toMap().value("id").toString();

    testsupport::waitFor(controller.runIssueCertificate());
    QVERIFY2(controller.certificatesError().isEmpty(), qPrintable(controller.certificatesError()));
    QVERIFY(controller.hasIssued());
    QCOMPARE(controller.certificates().size(), before.size() + 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(controller.pfxFileName());
    controller.savePfx(QUrl::fromLocalFile(path));
    QVERIFY2(controller.pfxSaveError().isEmpty(), qPrintable(controller.pfxSaveError()));
    controller.copyPfxPassword();
    const QString password = QGuiApplication::clipboard()->text();
    QVERIFY(!password.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    QVERIFY(QSslCertificate::importPkcs12(&file, &key, &certificate, &chain, password.toUtf8()));
    QVERIFY(!certificate.isNull());
    QVERIFY(!key.isNull());
    file.seek(0);
    QVERIFY(!QSslCertificate::importPkcs12(&file, &key, &certificate, &chain, "wrong"));

    // The new certificate is listed as active; revoking it reads the list again.
    QString newId;
    for (const QVariant &item : controller.certificates()) {
        const QVariantMap map = item.toMap();
        if (!before.contains(map.value("id").toString())) {
            newId = map.value("id").toString();
            QCOMPARE(map.value("badge").toString(), QStringLiteral("Active"));
            QVERIFY(map.value("canRevoke").toBool());
        }
    }
    QVERIFY(!newId.isEmpty());
    testsupport::waitFor(controller.runRevokeCertificate(newId));
    QVERIFY(controller.certificatesError().isEmpty());
    bool revoked = false;
    for (const QVariant &item : controller.certificates()) {
        const QVariantMap map = item.toMap();
        if (map.value("id").toString() == newId)
            revoked =
                map.value("badge").toString() == u"Revoked" && !map.value("canRevoke").toBool();
    }
    QVERIFY(revoked);

    // Deleted from the drawer's danger zone: the fleet reloads without it and the drawer
    // closes.
    QSignalSpy deleted(&controller, &MachineDetailController::deleted);
    QSignalSpy closing(&controller, &MachineDetailController::closeRequested);
    QObject::connect(&controller, &MachineDetailController::deleted, &fleet, &FleetModel::reload);
    controller.askDelete();
    testsupport::waitFor(controller.runDelete());
    QVERIFY2(controller.actionError().isEmpty(), qPrintable(controller.actionError()));
    QCOMPARE(deleted.count(), 1);
    QVERIFY(closing.count() >= 1);
    QTRY_COMPARE(fleet.rowCount(), fleetBefore);
    QVERIFY(fleet.indexOfId(entry.id) < 0);
    // What was shown once went with the drawer.
    QVERIFY(!controller.hasIssued());
}

QTEST_MAIN(TestMachineDrawerSim)
#include "tst_machine_drawer_sim.moc"
