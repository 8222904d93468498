#pragma once

#include "core/workstation_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the Administrators page and its dialogs show and check, as plain functions: the role and
// status labels, the form checks, the page's counts, the grant rows and each row's actions.
namespace admin_rules {

// An administrator as the service lists it.
struct Administrator
{
    QString id;
    QString displayName;
    QString email;
    QString role;           // SuperAdministrator, Administrator, ReadOnlyMonitor
    QString status;         // Active, Disabled, Locked
    QString organizationId; // empty when in no organisation
    QString lastLoginUtc;   // empty when never signed in
    QString createdUtc;
    QString avatarUrl;
};

Administrator readAdministrator(const QJsonObject &item);
// Entries without an identifier are dropped.
QList<Administrator> readAdministrators(const QJsonArray &items);

// A label with its tone for Theme.tone(): "accent" (purple), "primary" (blue), "success"
// (green), "warning" (amber), "danger" (red), "neutral" (grey).
struct Label
{
    QString text;
    QString tone;
};

// "Super Administrator" purple, "Administrator" blue, "Read-Only Monitor" grey; anything else
// "Unknown" grey.
Label roleLabel(const QString &role);
// The number the service takes for a role: 0, 1, 2; -1 for an unknown role.
int roleNumber(const QString &role);
// The role name of a number; empty for an unknown number.
QString roleName(int number);
// The summary chips of a role as the add dialog shows them.
QStringList roleChips(const QString &role);
// The roles in the add dialog's order.
const QStringList &roles();

// "Active" green, "Disabled" red, "Locked" amber, else "Unknown" grey.
Label statusLabel(const QString &status);

// The add dialog's checks, all at once; an empty text means the field is fine.
struct NewAdministratorCheck
{
    QString name;     // "Full name is required"
    QString email;    // "Valid email is required"
    QString password; // "Min 8 characters"
    bool ok() const { return name.isEmpty() && email.isEmpty() && password.isEmpty(); }
};
NewAdministratorCheck checkNewAdministrator(const QString &name, const QString &email,
                                            const QString &password);

// The reset dialog's checks, both at once.
struct ResetCheck
{
    QString password; // "Min 8 characters"
    QString confirm;  // "Passwords don't match"
    bool ok() const { return password.isEmpty() && confirm.isEmpty(); }
};
ResetCheck checkReset(const QString &password, const QString &confirm);

// "<active> active · <disabled> disabled · <n> organisation(s)"
QString headerLine(int active, int disabled, int organisations);
// "<n> administrator(s) total"
QString footerText(int total);
// The local date and time of a sign-in, or "Never".
QString lastLoginText(const QString &utc);

// What a row offers besides Access, Permissions and Reset Password: Disable for an active
// account, Re-enable for a disabled one, neither for a locked one.
struct RowActions
{
    bool disable = false;
    bool reenable = false;
};
RowActions rowActions(const QString &status);

// The fixed department list.
const QStringList &departments();

// A workstation or department grant.
struct Grant
{
    QString id;
    QString virtualMachineId; // empty for a department grant
    QString department;       // empty for a workstation grant
    bool canView = false;
    bool canExportLogs = false;
    bool revoked = false; // revokedUtc was set
};
Grant readGrant(const QJsonObject &item);
// The grants in force (without revokedUtc), in the service's order.
QList<Grant> grantsInForce(const QJsonArray &items);
// The workstation's name, else the first eight characters of its id; or "Department: <name>".
QString grantTitle(const Grant &grant, const QList<workstation_list::Machine> &fleet);
// "View", "Export logs" or both joined by " · ".
QString grantRights(bool canView, bool canExportLogs);
// A workstation as the grant picker shows it: "<name> (<employee name>)".
QString machineChoice(const workstation_list::Machine &machine);

// The success panel's line when the placement after creating failed.
QString placementFailure(const QString &organisation, const QString &message);

} // namespace admin_rules
