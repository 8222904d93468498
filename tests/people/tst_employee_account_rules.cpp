// The employee accounts panel's rules as tables: status chips, the machine label and choice,
// the last sign-in, the empty texts by role, the add dialog's check and body, the deletion
// text, the buttons by status, the drawer's confirmations, and reading the service's accounts.

#include "people/employee_account_rules.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

using namespace employee_account_rules;

namespace {

// The fleet that the machine tests look names up in. vm-1 has a department and vm-2 has an empty
// one, so machineChoice can be checked both with and without the department part.
const QList<Machine> fleet{
    {QStringLiteral("vm-1"), QStringLiteral("ENG-WS-01"), QStringLiteral("Engineering")},
    {QStringLiteral("vm-2"), QStringLiteral("OPS-WS-07"), QString()},
};

} // namespace

class TestEmployeeAccountRules : public QObject
{
    Q_OBJECT

private slots:
    void statuses_data();
    void statuses();
    void machines_data();
    void machines();
    void lastSignIn();
    void emptyTexts();
    void check_data();
    void check();
    void createBody_data();
    void createBody();
    void deletion();
    void buttons_data();
    void buttons();
    void confirmations_data();
    void confirmations();
    void readingAccounts();
};

// Each row maps a status string to the chip's text and tone. The last two rows pin down that a
// status outside the four known ones is shown as given with the neutral tone. That includes a
// known status in another letter case, so "active" does not count as "Active".
void TestEmployeeAccountRules::statuses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::newRow("active") << "Active"
                            << "Active"
                            << "success";
    QTest::newRow("pending") << "PendingApproval"
                             << "Pending approval"
                             << "warning";
    QTest::newRow("disabled") << "Disabled"
                              << "Disabled"
                              << "neutral";
    QTest::newRow("rejected") << "Rejected"
                              << "Rejected"
                              << "danger";
    QTest::newRow("unknown as it stands") << "Suspended"
                                          << "Suspended"
                                          << "neutral";
    QTest::newRow("letter case counts") << "active"
                                        << "active"
                                        << "neutral";
}

// QTEST compares each field with the column of that name in the current row, so text and tone are
// checked separately and a failure names the one that differed.
void TestEmployeeAccountRules::statuses()
{
    QFETCH(QString, status);
    const Label label = statusLabel(status);
    QTEST(label.text, "label");
    QTEST(label.tone, "tone");
}

// A listed id gives that machine's name. An unlisted id and an empty one both fall back to the
// same "Unknown machine" text.
void TestEmployeeAccountRules::machines_data()
{
    QTest::addColumn<QString>("vmId");
    QTest::addColumn<QString>("label");
    QTest::newRow("in the fleet") << "vm-2"
                                  << "OPS-WS-07";
    QTest::newRow("not in the fleet") << "vm-9"
                                      << "Unknown machine";
    QTest::newRow("none") << ""
                          << "Unknown machine";
}

void TestEmployeeAccountRules::machines()
{
    QFETCH(QString, vmId);
    QTEST(machineLabel(vmId, fleet), "label");
    // With an empty fleet even vm-1 falls back, so the label comes only from the list passed in.
    // This check and the two below ignore the row, so they repeat once per row.
    QCOMPARE(machineLabel(QStringLiteral("vm-1"), {}), QStringLiteral("Unknown machine"));
    // The choice names the department only when there is one.
    QCOMPARE(machineChoice(fleet.at(0)), QStringLiteral("ENG-WS-01 · Engineering"));
    QCOMPARE(machineChoice(fleet.at(1)), QStringLiteral("OPS-WS-07"));
}

// An empty string and one that does not parse as a time both read as "Never".
void TestEmployeeAccountRules::lastSignIn()
{
    QCOMPARE(lastSignInText(QString()), QStringLiteral("Never"));
    QCOMPARE(lastSignInText(QStringLiteral("not a time")), QStringLiteral("Never"));
    const QString utc = QStringLiteral("2026-03-01T12:30:00Z");
    // The expected text is built the way a valid time should be shown. It is parsed as ISO, moved
    // to local time, and only its date is kept, in the default locale's short format. The test
    // therefore holds in any time zone and locale, even where that instant falls on another local
    // day.
    const QDate local = QDateTime::fromString(utc, Qt::ISODate).toLocalTime().date();
    QCOMPARE(lastSignInText(utc), QLocale().toString(local, QLocale::ShortFormat));
}

// The empty state's title is fixed, while its body depends on one flag. True gives the invitation
// to add an account; false gives the note that only a Super Administrator creates them.
void TestEmployeeAccountRules::emptyTexts()
{
    QCOMPARE(emptyTitle(), QStringLiteral("No employee accounts yet"));
    QCOMPARE(
        emptyText(true),
        QStringLiteral("Add one to give a worker a portal login and set their guard controls."));
    QCOMPARE(emptyText(false),
             QStringLiteral("Accounts created by a Super Administrator will appear here."));
}

// A field counts as missing when it holds only whitespace (spaces or a tab), not just when it is
// empty. Any one missing field fails the whole check.
void TestEmployeeAccountRules::check_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("ok");
    QTest::newRow("all given") << "Jordan Rivera"
                               << "jordan@example.com"
                               << "vm-1" << true;
    QTest::newRow("name of spaces") << "   "
                                    << "jordan@example.com"
                                    << "vm-1" << false;
    QTest::newRow("email of spaces") << "Jordan"
                                     << " \t"
                                     << "vm-1" << false;
    QTest::newRow("no machine") << "Jordan"
                                << "jordan@example.com"
                                << "" << false;
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << false;
}

void TestEmployeeAccountRules::check()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, machine);
    QFETCH(bool, ok);
    // A passing check returns a null QString rather than a message. Every failure returns the same
    // single message, whichever field is missing.
    QCOMPARE(checkNewAccount(name, email, machine),
             ok ? QString() : QStringLiteral("Name, email and a machine are all required."));
}

// The body column holds the exact compact JSON expected. The job title is trimmed, and when it is
// empty or all spaces the key is left out entirely rather than sent as an empty string.
void TestEmployeeAccountRules::createBody_data()
{
    QTest::addColumn<QString>("jobTitle");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("with a title")
        << "  Software Engineer "
        << QByteArray(R"({"displayName":"Jordan Rivera","email":"jordan@example.com",)"
                      R"("jobTitle":"Software Engineer","virtualMachineId":"vm-1"})");
    QTest::newRow("title of spaces left out")
        << "   "
        << QByteArray(R"({"displayName":"Jordan Rivera","email":"jordan@example.com",)"
                      R"("virtualMachineId":"vm-1"})");
    QTest::newRow("no title") << ""
                              << QByteArray(R"({"displayName":"Jordan Rivera",)"
                                            R"("email":"jordan@example.com",)"
                                            R"("virtualMachineId":"vm-1"})");
}

void TestEmployeeAccountRules::createBody()
{
    QFETCH(QString, jobTitle);
    QFETCH(QByteArray, body);
    // Name and email go in with surrounding spaces and a trailing newline, so every row also
    // checks that those two are trimmed. The machine id is passed without padding.
    const QJsonObject made = employee_account_rules::createBody(
        QStringLiteral(" Jordan Rivera "), QStringLiteral(" jordan@example.com\n"),
        QStringLiteral("vm-1"), jobTitle);
    // Comparing the compact serialised bytes checks the keys, their values and any absent key at
    // once. QJsonObject keeps its keys sorted, so the expected bytes list them alphabetically.
    QCOMPARE(QJsonDocument(made).toJson(QJsonDocument::Compact), body);
}

void TestEmployeeAccountRules::deletion()
{
    // deleteSubject joins name and email with a middle dot. deleteText embeds whatever machine
    // label it is given, here the fallback for an unlisted id, in its fixed warning.
    QCOMPARE(deleteSubject(QStringLiteral("Jordan Rivera"), QStringLiteral("jordan@example.com")),
             QStringLiteral("Jordan Rivera · jordan@example.com"));
    QCOMPARE(deleteText(machineLabel(QStringLiteral("vm-9"), fleet)),
             QStringLiteral(
                 "Permanently removes this portal login and the employee's support conversation, "
                 "including its attachments. Their machine (Unknown machine) and its monitoring "
                 "data are kept, and with no employee attached the machine can then be deleted "
                 "from Virtual Machines. The audit trail is kept. This cannot be undone."));
}

// Only PendingApproval offers approve and reject. Only Active offers the password, reset-link and
// disable buttons. Disabled offers none of these, only the explanatory text. Rejected and any
// unknown status offer nothing at all.
void TestEmployeeAccountRules::buttons_data()
{
    QTest::addColumn<QString>("status");
    // approve, reject, generate, reset link, disable, disabled text
    QTest::addColumn<QList<bool>>("offered");
    QTest::newRow("pending") << "PendingApproval"
                             << QList<bool>{true, true, false, false, false, false};
    QTest::newRow("active") << "Active" << QList<bool>{false, false, true, true, true, false};
    QTest::newRow("disabled") << "Disabled" << QList<bool>{false, false, false, false, false, true};
    QTest::newRow("rejected") << "Rejected"
                              << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("unknown") << "Suspended"
                             << QList<bool>{false, false, false, false, false, false};
}

void TestEmployeeAccountRules::buttons()
{
    QFETCH(QString, status);
    QFETCH(QList<bool>, offered);
    const Buttons b = buttonsFor(status);
    // The six flags are collected in the column's order, so one comparison checks them all and a
    // failure prints both lists side by side.
    QCOMPARE((QList<bool>{b.approve, b.reject, b.generatePassword, b.emailResetLink, b.disable,
                          b.disabledText}),
             offered);
    // disabledText takes no arguments, so this same check runs on every row.
    QCOMPARE(disabledText(),
             QStringLiteral("This account is disabled and cannot sign in. Re-enabling isn't wired "
                            "up yet — recreate the account if the worker needs access again."));
}

void TestEmployeeAccountRules::confirmations_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("texts"); // title, subject, text, confirm, busy, tone, notice
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fallback");
    // Approve uses the primary tone, while reject and disable use danger. Each subject puts in the
    // display name, in the possessive for reject and disable. The request path is the action's own
    // name.
    QTest::newRow("approve") << "approve"
                             << QStringList{"Approve account",
                                            "Approve Jordan Rivera?",
                                            "They'll be able to sign in to the employee portal, "
                                            "and their machine will be monitored per policy.",
                                            "Approve",
                                            "Approving…",
                                            "primary",
                                            "Account approved."}
                             << "approve"
                             << "Failed to approve.";
    QTest::newRow("reject") << "reject"
                            << QStringList{"Reject registration",
                                           "Reject Jordan Rivera's registration?",
                                           "The self-registration is declined and they cannot "
                                           "sign in. They can register again later.",
                                           "Reject",
                                           "Rejecting…",
                                           "danger",
                                           "Registration rejected."}
                            << "reject"
                            << "Failed to reject.";
    QTest::newRow("disable") << "disable"
                             << QStringList{"Disable account",
                                            "Disable Jordan Rivera's account?",
                                            "They'll be signed out and unable to sign in. "
                                            "Re-enabling isn't wired up yet — you'd recreate the "
                                            "account to restore access.",
                                            "Disable account",
                                            "Disabling…",
                                            "danger",
                                            "Account disabled."}
                             << "disable"
                             << "Failed to disable.";
    // Any action other than the three handled ones gives a Confirmation whose texts, path and
    // fallback are all empty; "delete" is one such action.
    QTest::newRow("unknown") << "delete" << QStringList{"", "", "", "", "", "", ""} << ""
                             << "";
}

void TestEmployeeAccountRules::confirmations()
{
    QFETCH(QString, action);
    QFETCH(QStringList, texts);
    // Every row uses the same display name, so the table can write its subjects out in full.
    const Confirmation c = confirmation(action, QStringLiteral("Jordan Rivera"));
    QCOMPARE((QStringList{c.title, c.subject, c.text, c.confirmText, c.busyText, c.tone, c.notice}),
             texts);
    QTEST(c.path, "path");
    QTEST(c.fallback, "fallback");
}

void TestEmployeeAccountRules::readingAccounts()
{
    // Three items: a complete account, one with no id, and one whose id and machine id are JSON
    // numbers rather than strings.
    const QJsonArray items = QJsonDocument::fromJson(R"([
      {"id": "ea-1", "displayName": "Jordan Rivera", "email": "jordan@example.com",
       "status": "Active", "mustChangePassword": true, "virtualMachineId": "vm-1",
       "avatarUrl": null, "lastLoginUtc": null},
      {"displayName": "No id"},
      {"id": 7, "displayName": "Numbered", "status": "Rejected", "virtualMachineId": 12}
    ])")
                                 .array();
    const QList<Account> accounts = readAccounts(items);
    // The item without an id is dropped, which leaves two accounts.
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts.at(0).displayName, QStringLiteral("Jordan Rivera"));
    QVERIFY(accounts.at(0).mustChangePassword);
    // JSON null for avatarUrl and lastLoginUtc reads as an empty string.
    QVERIFY(accounts.at(0).avatarUrl.isEmpty());
    QVERIFY(accounts.at(0).lastLoginUtc.isEmpty());
    // The numbers 7 and 12 come through as the strings "7" and "12".
    QCOMPARE(accounts.at(1).id, QStringLiteral("7"));
    QCOMPARE(accounts.at(1).virtualMachineId, QStringLiteral("12"));
    // A missing mustChangePassword reads as false.
    QVERIFY(!accounts.at(1).mustChangePassword);
}

// QTEST_GUILESS_MAIN runs the slots with no GUI application, which is all these pure rules need.
QTEST_GUILESS_MAIN(TestEmployeeAccountRules)
#include "tst_employee_account_rules.moc"
