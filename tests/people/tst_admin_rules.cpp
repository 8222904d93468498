// The Administrators page's rules as tables: role and status labels, role numbers, the add and
// reset checks, the page's header and footer, the grant rows and each row's actions.

#include "people/admin_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace admin_rules;

// Pure admin_rules functions checked through data tables, with no server and no event loop.
class TestAdminRules : public QObject
{
    Q_OBJECT

private slots:
    void roles_data();
    void roles();
    void statuses_data();
    void statuses();
    void newAdministratorChecks_data();
    void newAdministratorChecks();
    void resetChecks_data();
    void resetChecks();
    void counts_data();
    void counts();
    void grantRows_data();
    void grantRows();
    void grantsInForceOnly();
    void fixedLists();
};

void TestAdminRules::roles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("chips");
    // Known roles: Super Administrator is number 0 with five chips, Administrator 1 with three,
    // and Read-Only Monitor 2 with two.
    QTest::newRow("super") << "SuperAdministrator"
                           << "Super Administrator"
                           << "accent" << 0 << 5;
    QTest::newRow("administrator") << "Administrator"
                                   << "Administrator"
                                   << "primary" << 1 << 3;
    QTest::newRow("monitor") << "ReadOnlyMonitor"
                             << "Read-Only Monitor"
                             << "neutral" << 2 << 2;
    // Any other name gives Unknown, neutral, -1 and no chips. This includes a known name in other
    // letter case and the empty string.
    QTest::newRow("unknown") << "Auditor"
                             << "Unknown"
                             << "neutral" << -1 << 0;
    QTest::newRow("letter case counts") << "administrator"
                                        << "Unknown"
                                        << "neutral" << -1 << 0;
    QTest::newRow("empty") << ""
                           << "Unknown"
                           << "neutral" << -1 << 0;
}

void TestAdminRules::roles()
{
    QFETCH(QString, role);
    QFETCH(QString, label);
    QFETCH(QString, tone);
    QFETCH(int, number);
    QFETCH(int, chips);
    QCOMPARE(roleLabel(role).text, label);
    QCOMPARE(roleLabel(role).tone, tone);
    QCOMPARE(roleNumber(role), number);
    // roleName is checked as the inverse of roleNumber only for known roles, since -1 has no name.
    if (number >= 0)
        QCOMPARE(roleName(number), role);
    QCOMPARE(roleChips(role).size(), chips);
}

void TestAdminRules::statuses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<bool>("reenable");
    // Active may be disabled, Disabled may be re-enabled, and Locked gets neither. An unknown
    // status such as Pending still offers Disable.
    QTest::newRow("active") << "Active"
                            << "Active"
                            << "success" << true << false;
    QTest::newRow("disabled") << "Disabled"
                              << "Disabled"
                              << "danger" << false << true;
    QTest::newRow("locked: neither") << "Locked"
                                     << "Locked"
                                     << "warning" << false << false;
    QTest::newRow("unknown") << "Pending"
                             << "Unknown"
                             << "neutral" << true << false;
}

void TestAdminRules::statuses()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QString, tone);
    QFETCH(bool, disable);
    QFETCH(bool, reenable);
    QCOMPARE(statusLabel(status).text, label);
    QCOMPARE(statusLabel(status).tone, tone);
    // The row actions are decided by the status alone.
    QCOMPARE(rowActions(status).disable, disable);
    QCOMPARE(rowActions(status).reenable, reenable);
}

void TestAdminRules::newAdministratorChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("messages"); // name, email, password

    const QString nameMsg = QStringLiteral("Full name is required");
    const QString emailMsg = QStringLiteral("Valid email is required");
    const QString passwordMsg = QStringLiteral("Min 8 characters");
    // Spaces around the e-mail are accepted. A name of spaces alone fails, and an e-mail without
    // an @ fails. The password is counted as typed, so eight spaces pass and seven characters do
    // not.
    QTest::newRow("fine") << "Ann Lee"
                          << " ann@example.com "
                          << "12345678" << QStringList{"", "", ""};
    QTest::newRow("all at once") << ""
                                 << ""
                                 << "" << QStringList{nameMsg, emailMsg, passwordMsg};
    QTest::newRow("name of spaces") << "   "
                                    << "ann@example.com"
                                    << "12345678" << QStringList{nameMsg, "", ""};
    QTest::newRow("no @") << "Ann"
                          << "ann.example.com"
                          << "12345678" << QStringList{"", emailMsg, ""};
    QTest::newRow("spaces only e-mail") << "Ann"
                                        << "   "
                                        << "12345678" << QStringList{"", emailMsg, ""};
    QTest::newRow("seven characters") << "Ann"
                                      << "a@b"
                                      << "1234567" << QStringList{"", "", passwordMsg};
    QTest::newRow("spaces count in a password") << "Ann"
                                                << "a@b"
                                                << "        " << QStringList{"", "", ""};
}

void TestAdminRules::newAdministratorChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QStringList, messages);
    const NewAdministratorCheck check = checkNewAdministrator(name, email, password);
    QCOMPARE(check.name, messages.at(0));
    QCOMPARE(check.email, messages.at(1));
    QCOMPARE(check.password, messages.at(2));
    // ok() is true exactly when all three messages are empty.
    QCOMPARE(check.ok(), messages.join(QString()).isEmpty());
}

void TestAdminRules::resetChecks_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<QString>("confirmError");
    // A password shorter than 8 gets the length message, and a confirmation that differs gets the
    // mismatch message. Both can appear at once, as with an empty confirmation against "short".
    QTest::newRow("fine") << "Secret-123"
                          << "Secret-123"
                          << ""
                          << "";
    QTest::newRow("short") << "short"
                           << "short"
                           << "Min 8 characters"
                           << "";
    QTest::newRow("different") << "Secret-123"
                               << "Secret-124"
                               << ""
                               << "Passwords don't match";
    QTest::newRow("both") << "short"
                          << ""
                          << "Min 8 characters"
                          << "Passwords don't match";
}

void TestAdminRules::resetChecks()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, passwordError);
    QFETCH(QString, confirmError);
    const ResetCheck check = checkReset(password, confirm);
    QCOMPARE(check.password, passwordError);
    QCOMPARE(check.confirm, confirmError);
}

void TestAdminRules::counts_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("disabled");
    QTest::addColumn<int>("organisations");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer"); // of active + disabled
    // The header uses the singular for one organisation, and the footer uses the singular for a
    // total of one.
    QTest::newRow("none") << 0 << 0 << 0 << "0 active · 0 disabled · 0 organisations"
                          << "0 administrators total";
    QTest::newRow("one") << 1 << 0 << 1 << "1 active · 0 disabled · 1 organisation"
                         << "1 administrator total";
    QTest::newRow("many") << 3 << 2 << 4 << "3 active · 2 disabled · 4 organisations"
                          << "5 administrators total";
}

void TestAdminRules::counts()
{
    QFETCH(int, active);
    QFETCH(int, disabled);
    QFETCH(int, organisations);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QCOMPARE(headerLine(active, disabled, organisations), header);
    // The footer is given active plus disabled, which is the total its table column expects.
    QCOMPARE(footerText(active + disabled), footer);
}

void TestAdminRules::grantRows_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rights");
    // A workstation in the fleet is titled by its name. One not in the fleet is titled by the
    // first eight characters of its id, even when that id is a JSON number. A department is titled
    // "Department: " plus its name.
    QTest::newRow("workstation in the fleet")
        << R"({"id": "g1", "virtualMachineId": "vm-1", "department": null, "canView": true,
               "canExportLogs": false})"
        << "FIN-WS-01"
        << "View";
    QTest::newRow("workstation gone: first eight characters")
        << R"({"id": "g2", "virtualMachineId": "7d3c1a9e-0000-4000-8000-000000000001",
               "canView": true, "canExportLogs": true})"
        << "7d3c1a9e"
        << "View · Export logs";
    QTest::newRow("numeric id") << R"({"id": 3, "virtualMachineId": 123456789012,
               "canView": false, "canExportLogs": true})"
                                << "12345678"
                                << "Export logs";
    QTest::newRow("department") << R"({"id": "g4", "virtualMachineId": null,
               "department": "Finance", "canView": true, "canExportLogs": true})"
                                << "Department: Finance"
                                << "View · Export logs";
    // With neither right set the rights text is empty; missing canView and canExportLogs read as
    // false.
    QTest::newRow("no rights") << R"({"id": "g5", "department": "QA"})"
                               << "Department: QA"
                               << "";
}

void TestAdminRules::grantRows()
{
    QFETCH(QString, json);
    QFETCH(QString, title);
    QFETCH(QString, rights);
    // A one-machine fleet holding only vm-1, with its last member left default.
    const QList<workstation_list::Machine> fleet{{QStringLiteral("vm-1"),
                                                  QStringLiteral("FIN-WS-01"),
                                                  QStringLiteral("Dana Reyes"),
                                                  QStringLiteral("VM-1"),
                                                  {}}};
    // readGrant turns the parsed object into a Grant; grantTitle then looks its machine up in the
    // fleet.
    const Grant grant = readGrant(QJsonDocument::fromJson(json.toUtf8()).object());
    QCOMPARE(grantTitle(grant, fleet), title);
    QCOMPARE(grantRights(grant.canView, grant.canExportLogs), rights);
}

void TestAdminRules::grantsInForceOnly()
{
    // Four items: one in force, one revoked, one without an id, and one workstation grant.
    const QJsonArray items = QJsonDocument::fromJson(R"([
        {"id": "g1", "department": "HR", "canView": true, "revokedUtc": null},
        {"id": "g2", "department": "IT", "canView": true, "revokedUtc": "2026-03-01T08:00:00Z"},
        {"department": "Sales", "canView": true},
        {"id": "g3", "virtualMachineId": "vm-9", "canView": true}])")
                                 .array();
    const QList<Grant> grants = grantsInForce(items);
    // Only g1 and g3 remain, in their original order, so both a revokedUtc value and a missing id
    // drop an item.
    QCOMPARE(grants.size(), 2);
    QCOMPARE(grants.at(0).id, QStringLiteral("g1"));
    QCOMPARE(grants.at(1).id, QStringLiteral("g3"));
}

void TestAdminRules::fixedLists()
{
    // The fixed department list, in order, with Engineering first.
    QCOMPARE(departments(), (QStringList{"Engineering", "Design", "QA", "Finance", "Operations",
                                         "Marketing", "HR", "Sales", "Legal", "IT"}));
    // Only the id, name and employee are given; the choice text uses the name and the employee.
    QCOMPARE(machineChoice({QStringLiteral("vm-1"),
                            QStringLiteral("FIN-WS-01"),
                            QStringLiteral("Dana Reyes"),
                            {},
                            {}}),
             QStringLiteral("FIN-WS-01 (Dana Reyes)"));
    QCOMPARE(placementFailure(QStringLiteral("Acme"), QStringLiteral("Organisation not found.")),
             QStringLiteral("The administrator was created but could not be placed in Acme: "
                            "Organisation not found. Use the Access action to place them."));
    // An empty or unparseable time reads as Never, while a valid one is checked only loosely.
    QCOMPARE(lastLoginText(QString()), QStringLiteral("Never"));
    QCOMPARE(lastLoginText(QStringLiteral("garbage")), QStringLiteral("Never"));
    QVERIFY(lastLoginText(QStringLiteral("2026-03-01T08:00:00Z")).contains(QStringLiteral("26")));
}

// No application object is made, since these rules need none.
QTEST_APPLESS_MAIN(TestAdminRules)
#include "tst_admin_rules.moc"
