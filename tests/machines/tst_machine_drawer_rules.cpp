// The rules of the machine detail drawer.
#include "machines/machine_detail_controller.h"
#include "machines/machine_detail_rules.h"

#include <QTest>
#include <QTimeZone>

using namespace machine_detail;

// Checks the drawer's pure rules (certificate badge, password bullets, the save check, the PFX
// name, tab order and status texts) and one controller behaviour: a tab registered on the class
// shows up in a new controller's tab list.
class TestMachineDrawerRules : public QObject
{
    Q_OBJECT

private slots:
    void certificateBadge_data();
    void certificateBadge();
    void bullets_data();
    void bullets();
    void saveNeedsSixTrimmedCharacters_data();
    void saveNeedsSixTrimmedCharacters();
    void pfxName_data();
    void pfxName();
    void tabsInTheirOrder();
    void statusTexts();
};

void TestMachineDrawerRules::certificateBadge_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("expiresInDays"); // 0: no expiry given
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<bool>("canRevoke");
    QTest::newRow("active") << "Active" << 30 << "Active"
                            << "success" << true;
    // An expiry in the past overrides an "Active" status, so the badge reads "Expired" and
    // revoking is refused.
    QTest::newRow("active, expiry passed") << "Active" << -1 << "Expired"
                                           << "danger" << false;
    QTest::newRow("expired") << "Expired" << -10 << "Expired"
                             << "danger" << false;
    QTest::newRow("revoked") << "Revoked" << 30 << "Revoked"
                             << "danger" << false;
    // Expiry wins even over "Revoked": the same certificate with a passed date is shown as
    // "Expired", not "Revoked".
    QTest::newRow("revoked, expiry passed") << "Revoked" << -5 << "Expired"
                                            << "danger" << false;
    // A status the rules do not know is shown as "Revoked" with the danger tone and no revoke
    // action, never as active.
    QTest::newRow("unknown status") << "Suspended" << 30 << "Revoked"
                                    << "danger" << false;
    // An expiry of 0 becomes a null QDateTime, and a missing expiry must not count as passed.
    QTest::newRow("active without expiry") << "Active" << 0 << "Active"
                                           << "success" << true;
}

void TestMachineDrawerRules::certificateBadge()
{
    QFETCH(QString, status);
    QFETCH(int, expiresInDays);
    // A fixed UTC "now" makes every expiry relative to it, so results do not depend on the clock;
    // -1 gives an expiry one day before this moment.
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc());
    const QDateTime expires = expiresInDays == 0 ? QDateTime() : now.addDays(expiresInDays);
    const CertificateBadge badge = machine_detail::certificateBadge(status, expires, now);
    QTEST(badge.text, "text");
    QTEST(badge.tone, "tone");
    QTEST(badge.canRevoke, "canRevoke");
}

void TestMachineDrawerRules::bullets_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("bullets");
    // Bullets are capped at 12, so a 20-character password shows 12 and reveals nothing about its
    // length beyond that.
    QTest::newRow("20 characters") << QString(20, QLatin1Char('x')) << 12;
    QTest::newRow("12 characters") << QString(12, QLatin1Char('x')) << 12;
    // Below the cap there is one bullet per character: "abcde" gives 5.
    QTest::newRow("5 characters") << "abcde" << 5;
}

void TestMachineDrawerRules::bullets()
{
    QFETCH(QString, password);
    QFETCH(int, bullets);
    QCOMPARE(passwordBullets(password), QString(bullets, QChar(0x2022)));
}

void TestMachineDrawerRules::saveNeedsSixTrimmedCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("five") << "abcde" << false;
    // The text is trimmed before counting: "   abcde   " is 5 characters, so it cannot be saved.
    QTest::newRow("five with spaces around") << "   abcde   " << false;
    QTest::newRow("six") << "abcdef" << true;
    QTest::newRow("six with spaces around") << "  abcdef " << true;
    // Ten spaces trim to an empty string and are refused.
    QTest::newRow("spaces only") << "          " << false;
}

void TestMachineDrawerRules::saveNeedsSixTrimmedCharacters()
{
    QFETCH(QString, text);
    QTEST(canSavePassword(text), "canSave");
}

void TestMachineDrawerRules::pfxName_data()
{
    QTest::addColumn<QString>("vmCode");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code") << "VM-0136"
                          << "9d2c"
                          << "VM-0136-agent-cert.pfx";
    // Path separators and ':' become '_' while dots stay: "../../VM:7" gives ".._.._VM_7".
    QTest::newRow("separators and dots") << "../../VM:7"
                                         << "9d2c"
                                         << ".._.._VM_7-agent-cert.pfx";
    // "CON" is a reserved device name on Windows, so the machine id is used as the base instead.
    QTest::newRow("device name: the id") << "CON"
                                         << "9d2c"
                                         << "9d2c-agent-cert.pfx";
    QTest::newRow("no code: the id") << ""
                                     << "9d2c"
                                     << "9d2c-agent-cert.pfx";
    // With no usable code and an empty id, the base falls back to "agent", which gives
    // "agent-agent-cert.pfx".
    QTest::newRow("nothing usable") << " . "
                                    << ""
                                    << "agent-agent-cert.pfx";
}

void TestMachineDrawerRules::pfxName()
{
    QFETCH(QString, vmCode);
    QFETCH(QString, id);
    QTEST(pfxFileName(vmCode, id), "expected");
}

void TestMachineDrawerRules::tabsInTheirOrder()
{
    // Collects each tab's "key" in list order, so one comparison checks both which tabs appear and
    // their order.
    auto keysOf = [](const QVariantList &tabs) {
        QStringList keys;
        for (const QVariant &tab : tabs)
            keys << tab.toMap().value(QStringLiteral("key")).toString();
        return keys;
    };
    // The input order is scrambled and holds an unknown key: the result follows the fixed order
    // and drops "unknown-tab".
    const QVariantList tabs =
        tabsFor({"certificates", "activity", "overview", "metrics", "unknown-tab"});
    QCOMPARE(keysOf(tabs), (QStringList{"overview", "metrics", "activity", "certificates"}));
    QCOMPARE(tabs.first().toMap().value("label").toString(), QStringLiteral("Overview"));

    // A tab an area adds takes its fixed place.
    MachineDetailController::registerTab(QStringLiteral("recordings"),
                                         QUrl(QStringLiteral("qrc:/x/Recordings.qml")));
    // The controller is built after registerTab, which is called on the class and not on an
    // instance, so the new tab is in its list from the start.
    MachineDetailController controller;
    QCOMPARE(keysOf(controller.tabs()),
             (QStringList{"overview", "metrics", "activity", "recordings", "certificates"}));
    // Index 3 is the registered tab; its label "Recordings" comes from the key "recordings".
    QCOMPARE(controller.tabs().at(3).toMap().value("label").toString(),
             QStringLiteral("Recordings"));
}

void TestMachineDrawerRules::statusTexts()
{
    QCOMPARE(liveButtonText("connected"), QStringLiteral("Open Live Stream"));
    QCOMPARE(liveButtonText("connecting"), QStringLiteral("Connecting…"));
    // Only "connected" offers the live stream; "reconnecting" is already shown as "Offline".
    QCOMPARE(liveButtonText("reconnecting"), QStringLiteral("Offline"));
    QCOMPARE(metricsUnavailableText("connecting"), QStringLiteral("VM is connecting…"));
    // A stopped agent counts as offline for the metrics message.
    QCOMPARE(metricsUnavailableText("agentStopped"), QStringLiteral("VM is offline"));
    // viewersText returns only the suffix, with a leading space, so the caller puts the number in
    // front; it is singular only for 1.
    QCOMPARE(viewersText(1), QStringLiteral(" viewer"));
    QCOMPARE(viewersText(3), QStringLiteral(" viewers"));
}

QTEST_GUILESS_MAIN(TestMachineDrawerRules)
#include "tst_machine_drawer_rules.moc"
