// The rules of the organisations, single-sign-on and two-factor dialogs: counts and placement
// lines, the setup key's groups, when a code may be sent, and the connection form's start.

#include "people/identity_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using identity_rules::ConnectionForm;
using organization_list::Organization;

// Table-driven checks of the identity_rules helpers, which need no application object. Each slot
// pair works the same way: the _data slot declares columns and named rows, and the test slot
// QFETCHes the inputs and compares the helper's result with the row's expected column through
// QTEST. The two-entry organizations list is shared by placementLine and newConnectionForm.
// Q_DECLARE_METATYPE lets a whole ConnectionForm sit in one column, so connectionForm_data can
// carry the expected form for each row.
Q_DECLARE_METATYPE(ConnectionForm)

namespace {

// The order matters: newConnectionForm is expected to pick the first entry, org-1, and
// placementLine resolves org-2 to "Globex".
const QList<Organization> organizations{
    {QStringLiteral("org-1"), QStringLiteral("Acme"), 2, 5, true},
    {QStringLiteral("org-2"), QStringLiteral("Globex"), 0, 1, false}};

} // namespace

class TestIdentityRules : public QObject
{
    Q_OBJECT

private slots:
    void countsLine_data();
    void countsLine();
    void placementLine_data();
    void placementLine();
    void groupedKey_data();
    void groupedKey();
    void codes_data();
    void codes();
    void recoveryCodesLeft_data();
    void recoveryCodesLeft();
    void connectionForm_data();
    void connectionForm();
};

// The rows pin the singular to exactly 1 and the plural to 0 and anything above 1, with " · "
// between the two counts.
void TestIdentityRules::countsLine_data()
{
    QTest::addColumn<int>("admins");
    QTest::addColumn<int>("vms");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << 0 << "0 admins · 0 VMs";
    QTest::newRow("one each") << 1 << 1 << "1 admin · 1 VM";
    QTest::newRow("many") << 3 << 12 << "3 admins · 12 VMs";
}

void TestIdentityRules::countsLine()
{
    QFETCH(int, admins);
    QFETCH(int, vms);
    // QTEST looks up "expected" by column name, so it must match the addColumn spelling exactly.
    QTEST(identity_rules::countsLine(admins, vms), "expected");
}

// The line starts with the employee name, or with the machine code when the name is empty or only
// whitespace. When an organisation id is given, " · " and that organisation's name follow. An id
// missing from the list shows "—", and an empty id adds nothing.
void TestIdentityRules::placementLine_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("organization");
    QTest::addColumn<QString>("expected");
    QTest::newRow("employee, unassigned") << "Dana Reyes"
                                          << "VM-1"
                                          << ""
                                          << "Dana Reyes";
    QTest::newRow("no employee: the code") << ""
                                           << "VM-2"
                                           << ""
                                           << "VM-2";
    QTest::newRow("blank employee: the code") << "  "
                                              << "VM-2"
                                              << ""
                                              << "VM-2";
    QTest::newRow("placed") << "Dana Reyes"
                            << "VM-1"
                            << "org-2"
                            << "Dana Reyes · Globex";
    // "org-9" is not in organizations, so the dash stands in for the name, while the code stands
    // in for the missing employee.
    QTest::newRow("placed, unknown organisation") << ""
                                                  << "VM-3"
                                                  << "org-9"
                                                  << "VM-3 · —";
}

void TestIdentityRules::placementLine()
{
    QFETCH(QString, employee);
    QFETCH(QString, code);
    QFETCH(QString, organization);
    QTEST(identity_rules::placementLine(employee, code, organization, organizations), "expected");
}

// The expected key is stripped of every space and tab, upper-cased, then split into groups of four
// joined by single spaces. Ten characters give 4+4+2, "ABCD EFGH IJ". Four characters give one
// group with no trailing space, and an empty key stays empty.
void TestIdentityRules::groupedKey_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("expected");
    QTest::newRow("32 characters: eight groups") << "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
                                                 << "JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP";
    QTest::newRow("odd length: a short last group") << "ABCDEFGHIJ"
                                                    << "ABCD EFGH IJ";
    QTest::newRow("exactly four") << "ABCD"
                                  << "ABCD";
    // Sixteen characters remain once the spaces and the tab are gone, so four groups result.
    QTest::newRow("spaces and lower case from the service") << " jbsw y3dp\tehpk 3pxp "
                                                            << "JBSW Y3DP EHPK 3PXP";
    QTest::newRow("empty") << ""
                           << "";
}

void TestIdentityRules::groupedKey()
{
    QFETCH(QString, secret);
    QTEST(identity_rules::groupedKey(secret), "expected");
}

// Both predicates run on the same input after trimming. Six digits or a recovery code can be
// verified, but five digits cannot, even though any non-blank text still counts as having a code.
// Blank and empty inputs count as neither.
void TestIdentityRules::codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("canVerify");
    QTest::addColumn<bool>("hasCode");
    QTest::newRow("five digits") << "12345" << false << true;
    QTest::newRow("six digits with spaces around") << " 123456 " << true << true;
    QTest::newRow("recovery code") << "abcd-efgh" << true << true;
    QTest::newRow("spaces only") << "      " << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestIdentityRules::codes()
{
    QFETCH(QString, code);
    QTEST(identity_rules::canVerify(code), "canVerify");
    QTEST(identity_rules::hasCode(code), "hasCode");
}

// The same plural rule as countsLine: only 1 takes the singular.
void TestIdentityRules::recoveryCodesLeft_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << "0 recovery codes left";
    QTest::newRow("one") << 1 << "1 recovery code left";
    QTest::newRow("eight") << 8 << "8 recovery codes left";
}

void TestIdentityRules::recoveryCodesLeft()
{
    QFETCH(int, remaining);
    QTEST(identity_rules::recoveryCodesLeft(remaining), "expected");
}

// An empty stored payload makes connectionForm call newConnectionForm. Any other payload is parsed
// as JSON and passed to editConnectionForm.
void TestIdentityRules::connectionForm_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: a new connection
    QTest::addColumn<bool>("withOrganizations");
    QTest::addColumn<ConnectionForm>("expected");

    // With organisations, a new form takes the first id and otherwise equals a default-constructed
    // form. Without organisations, it is the default form unchanged.
    ConnectionForm fresh;
    fresh.organizationId = QStringLiteral("org-1");
    QTest::newRow("new: the first organisation") << QByteArray() << true << fresh;
    QTest::newRow("new, no organisations") << QByteArray() << false << ConnectionForm{};

    // The payload sets jitProvisioningEnabled true and enabled false. Those are the two trailing
    // booleans here, so a mix-up between the two flags shows up as a failure.
    ConnectionForm edited{QStringLiteral("org-2"),
                          QStringLiteral("Globex Entra"),
                          QStringLiteral("https://login.example.com/t/v2.0"),
                          QStringLiteral("client-1"),
                          QStringLiteral("globex.com"),
                          QStringLiteral("Administrator"),
                          true,
                          false};
    // "\/" is "/" to JSON: moc misreads "//" inside raw strings.
    QTest::newRow("edit: stored values")
        << QByteArray(R"({"id": "c1", "organizationId": "org-2", "displayName": "Globex Entra",
            "authority": "https:\/\/login.example.com/t/v2.0", "clientId": "client-1",
            "clientSecret": "s3cret", "allowedEmailDomains": "globex.com",
            "jitProvisioningEnabled": true, "defaultRole": "Administrator", "enabled": false})")
        << true << edited;
    // Starting from the defaults means the expected defaultRole is the default one: the unknown
    // "Owner" in the payload must not be taken over. The null organizationId and the null domains
    // must come back empty.
    ConnectionForm sparse;
    sparse.organizationId.clear();
    sparse.displayName = QStringLiteral("Plain");
    sparse.enabled = true;
    QTest::newRow("edit: no domains, unknown role")
        << QByteArray(R"({"id": "c2", "organizationId": null, "displayName": "Plain",
            "allowedEmailDomains": null, "defaultRole": "Owner", "enabled": true})")
        << true << sparse;
}

void TestIdentityRules::connectionForm()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, withOrganizations);
    QFETCH(ConnectionForm, expected);
    // Which builder runs depends only on whether the row's payload is empty.
    const ConnectionForm form =
        stored.isEmpty()
            ? identity_rules::newConnectionForm(withOrganizations ? organizations
                                                                  : QList<Organization>{})
            : identity_rules::editConnectionForm(QJsonDocument::fromJson(stored).object());
    // The fields are compared one by one, so ConnectionForm needs no equality operator. The stored
    // clientSecret is never compared.
    QCOMPARE(form.organizationId, expected.organizationId);
    QCOMPARE(form.displayName, expected.displayName);
    QCOMPARE(form.authority, expected.authority);
    QCOMPARE(form.clientId, expected.clientId);
    QCOMPARE(form.allowedEmailDomains, expected.allowedEmailDomains);
    QCOMPARE(form.defaultRole, expected.defaultRole);
    QCOMPARE(form.jitProvisioningEnabled, expected.jitProvisioningEnabled);
    QCOMPARE(form.enabled, expected.enabled);
}

QTEST_APPLESS_MAIN(TestIdentityRules)
#include "tst_identity_rules.moc"
