#pragma once

#include "people/organization_list.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The rules of the organisations, single-sign-on and two-factor dialogs, as plain functions:
// the dialogs' controllers apply them, the views only bind.
namespace identity_rules {

// "1 admin · 2 VMs": an organisation's counts ("admin"/"admins", "VM"/"VMs").
QString countsLine(int administrators, int virtualMachines);

// The line under a workstation's name: the employee's name (or the workstation code when it
// has none) and, when it sits in an organisation, " · " with that organisation's name ("—"
// when the organisation is not in the list).
QString placementLine(const QString &employeeName, const QString &vmCode,
                      const QString &organizationId,
                      const QList<organization_list::Organization> &organizations);

// The shared TOTP key as it is typed in by hand: white space dropped, upper case (the key's
// letters are case-blind), in groups of four separated by single spaces; a shorter last group
// stays as it is.
QString groupedKey(const QString &secret);

inline constexpr int verificationCodeLength = 6;

// "Verify & enable" may be pressed: the trimmed code has at least six characters. Only its
// length counts: a recovery code is taken wherever a code is asked for.
bool canVerify(const QString &code);

// "Regenerate recovery codes" and "Disable" may be pressed: a code was typed.
bool hasCode(const QString &code);

// "1 recovery code left", "8 recovery codes left".
QString recoveryCodesLeft(int remaining);

// The role names a connection gives accounts made at first sign-on.
inline constexpr const char *defaultRoleForNew = "ReadOnlyMonitor";

// The single-sign-on form's starting values. The client secret is not among them: the form
// always starts with it empty (on editing an empty secret keeps the stored one).
struct ConnectionForm
{
    QString organizationId; // empty: "Select…"
    QString displayName;
    QString authority;
    QString clientId;
    QString allowedEmailDomains;
    QString defaultRole = QString::fromLatin1(defaultRoleForNew);
    bool jitProvisioningEnabled = false;
    bool enabled = true;

    bool operator==(const ConnectionForm &) const = default;
};

// A new connection: the first organisation of the list (or none), empty texts, no accounts
// made at first sign-on, the read-only role, enabled.
ConnectionForm newConnectionForm(const QList<organization_list::Organization> &organizations);
// An edited connection: its stored values; texts the service has none of stay empty, an
// unknown role falls back to the read-only one.
ConnectionForm editConnectionForm(const QJsonObject &connection);

// Whether a role name is one a connection may give.
bool isConnectionRole(const QString &role);

} // namespace identity_rules
