#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the employee accounts panel, its add dialog and its account drawer show and check, as
// plain functions: the status chips, the machine label, the texts by role, the add dialog's
// check and body, the buttons each status offers and the confirmations of the drawer.
namespace employee_account_rules {

// An employee account as the service returns it.
struct Account
{
    QString id;
    QString displayName;
    QString email;
    QString status; // Active, PendingApproval, Disabled, Rejected
    bool mustChangePassword = false;
    QString virtualMachineId;
    QString avatarUrl;    // empty when none
    QString lastLoginUtc; // empty when the employee never signed in
};

Account readAccount(const QJsonObject &item);
// Entries without an identifier are dropped.
QList<Account> readAccounts(const QJsonArray &items);

// A chip's text with its tone for Theme.tone().
struct Label
{
    QString text;
    QString tone;
};

// "Active" green, "Pending approval" amber, "Disabled" grey, "Rejected" red; any other status
// as it stands, grey.
Label statusLabel(const QString &status);

// A workstation of the fleet as the panel needs it.
struct Machine
{
    QString id;
    QString name;
    QString department; // empty when none
};

// The name of the fleet's workstation with that id, else "Unknown machine".
QString machineLabel(const QString &virtualMachineId, const QList<Machine> &fleet);
// An option of the machine choice: the name, and " · " with the department when there is one.
QString machineChoice(const Machine &machine);

// The last sign-in as a local date, or "Never".
QString lastSignInText(const QString &utc);

// The empty list's title and its line for the signed-in role.
QString emptyTitle();
QString emptyText(bool superAdministrator);

// The add dialog's check: empty when the trimmed name and e-mail and a machine are given.
QString checkNewAccount(const QString &name, const QString &email, const QString &machineId);
// The create call's body: trimmed values; `jobTitle` only when not blank.
QJsonObject createBody(const QString &name, const QString &email, const QString &machineId,
                       const QString &jobTitle);

// The deletion dialog's subject ("<name> · <e-mail>") and text, which names the machine.
QString deleteSubject(const QString &name, const QString &email);
QString deleteText(const QString &machineLabel);

// What the drawer's "ACCOUNT" section offers for a status.
struct Buttons
{
    bool approve = false;
    bool reject = false;
    bool generatePassword = false;
    bool emailResetLink = false;
    bool disable = false;
    bool disabledText = false; // the line that a disabled account cannot sign in
};
Buttons buttonsFor(const QString &status);
QString disabledText();

// A confirmed action of the drawer: "approve", "reject" or "disable".
struct Confirmation
{
    QString title;
    QString subject;
    QString text;
    QString confirmText;
    QString busyText;
    QString tone; // primary or danger
    QString notice;
    QString path;     // the call's last segment
    QString fallback; // the call's failure text
};
// Empty (no title) for an unknown action.
Confirmation confirmation(const QString &action, const QString &name);

} // namespace employee_account_rules
