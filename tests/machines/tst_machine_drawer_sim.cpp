// The drawer's certificate flow against the stand-in service: issue, save the PKCS#12 file
// where the user chose, open it with its password, revoke.
#include "core/api_client.h"
#include "core/services.h"
#include "core/sim_server.h"
#include "live/fleet_model.h"
#include "machines/machine_detail_controller.h"
#include "sim_client.h"
#include "task_wait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

class TestMachineDrawerSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void issueSaveOpenRevoke();
};

void TestMachineDrawerSim::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestMachineDrawerSim::issueSaveOpenRevoke()
{
    sim::SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const SimReply login =
        client.post("/api/auth/login",
                    {{"email", "avery.stone@northwind.example"}, {"password", "SuperDemo-1"}});
    QCOMPARE(login.status, 200);
    ApiClient api(server.baseUrl().toString());
    api.setAccessToken(login.json.value("accessToken").toString());
    Services services(&api);
    FleetModel fleet(&api);
    testsupport::waitFor(fleet.load());
    QVERIFY(fleet.rowCount() > 0);
    const FleetEntry entry = fleet.entries().first();

    MachineDetailController controller;
    controller.setServices(&services);
    controller.setFleet(&fleet);
    controller.setRole(QStringLiteral("SuperAdministrator"));
    controller.setVmId(entry.id);
    QCOMPARE(controller.pfxFileName(), entry.vmId + QStringLiteral("-agent-cert.pfx"));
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

    // What was shown once goes with the drawer.
    controller.close();
    QVERIFY(!controller.hasIssued());
}

QTEST_MAIN(TestMachineDrawerSim)
#include "tst_machine_drawer_sim.moc"
