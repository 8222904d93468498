/*
 * Computes the display lines, input checks and starting form values for the organisation,
 * single-sign-on and two-factor dialogs, as stateless functions. Stored connections are read
 * through jsonId and jsonString, and their role names pass through isConnectionRole before a form
 * accepts them.
 */
#include "people/identity_rules.h"

#include "core/api_call.h"

namespace identity_rules {

QString countsLine(int administrators, int virtualMachines)
{
    // Only exactly one takes the singular: 1 and 0 give "1 admin · 0 VMs", and negatives are
    // plural too.
    return QStringLiteral("%1 %2 · %3 %4")
        .arg(administrators)
        .arg(administrators == 1 ? QStringLiteral("admin") : QStringLiteral("admins"))
        .arg(virtualMachines)
        .arg(virtualMachines == 1 ? QStringLiteral("VM") : QStringLiteral("VMs"));
}

QString placementLine(const QString &employeeName, const QString &vmCode,
                      const QString &organizationId,
                      const QList<organization_list::Organization> &organizations)
{
    // A whitespace-only name falls back to the workstation code, while a non-blank name is used
    // untrimmed.
    const QString who = employeeName.trimmed().isEmpty() ? vmCode : employeeName;
    // Without an organisation id the line is just the name or code, with no separator.
    if (organizationId.isEmpty())
        return who;
    const QString name = organization_list::nameOf(organizations, organizationId);
    return who + QStringLiteral(" · ") + (name.isEmpty() ? QStringLiteral("—") : name);
}

QString groupedKey(const QString &secret)
{
    QString compact;
    compact.reserve(secret.size());
    // "abcd efgh ij" compacts to "ABCDEFGHIJ", and the loop below groups it as "ABCD EFGH IJ".
    for (const QChar c : secret)
        if (!c.isSpace())
            compact.append(c.toUpper());
    QString grouped;
    // Reserves room for the characters plus one space per group of four.
    grouped.reserve(compact.size() + compact.size() / 4);
    for (qsizetype i = 0; i < compact.size(); i += 4) {
        if (i > 0)
            grouped.append(QLatin1Char(' '));
        grouped.append(compact.mid(i, 4));
    }
    return grouped;
}

bool canVerify(const QString &code)
{
    // Only the length counts: "12345 " trims to five characters and fails, while any longer code
    // passes.
    return code.trimmed().size() >= verificationCodeLength;
}

bool hasCode(const QString &code)
{
    return !code.trimmed().isEmpty();
}

QString recoveryCodesLeft(int remaining)
{
    // Negatives clamp to zero and show "0 recovery codes left"; only exactly one takes the
    // singular.
    const int n = qMax(0, remaining);
    return n == 1 ? QStringLiteral("1 recovery code left")
                  : QStringLiteral("%1 recovery codes left").arg(n);
}

ConnectionForm newConnectionForm(const QList<organization_list::Organization> &organizations)
{
    ConnectionForm form;
    // With an empty list the organisation stays empty, which the form shows as "Select…".
    if (!organizations.isEmpty())
        form.organizationId = organizations.first().id;
    return form;
}

bool isConnectionRole(const QString &role)
{
    // Exact, case-sensitive names only: "administrator" is rejected.
    return role == u"ReadOnlyMonitor" || role == u"Administrator" || role == u"SuperAdministrator";
}

ConnectionForm editConnectionForm(const QJsonObject &connection)
{
    ConnectionForm form;
    form.organizationId = jsonId(connection.value(QLatin1String("organizationId")));
    form.displayName = jsonString(connection, QLatin1String("displayName"));
    form.authority = jsonString(connection, QLatin1String("authority"));
    form.clientId = jsonString(connection, QLatin1String("clientId"));
    form.allowedEmailDomains = jsonString(connection, QLatin1String("allowedEmailDomains"));
    const QString role = jsonString(connection, QLatin1String("defaultRole"));
    // A missing or unrecognised role keeps the default ReadOnlyMonitor.
    if (isConnectionRole(role))
        form.defaultRole = role;
    form.jitProvisioningEnabled =
        connection.value(QLatin1String("jitProvisioningEnabled")).toBool();
    // toBool gives false when the key is missing, so such a connection opens disabled, unlike a
    // new form's true.
    form.enabled = connection.value(QLatin1String("enabled")).toBool();
    return form;
}

} // namespace identity_rules
