/*
 * Reads administrator and access-grant records from JSON objects into plain values, and supplies
 * the fixed texts of the administrator screens: role and status labels paired with a tone word,
 * role permission chips, form checks, count lines and notices. The functions share no state beyond
 * the function-local static lists. The order of roles() defines the role numbers that roleNumber
 * and roleName convert between, so reordering that list renumbers the roles.
 */
#include "people/admin_rules.h"

#include "core/api_call.h"

#include <QDateTime>
#include <QLocale>

namespace admin_rules {

namespace {

// Roles and statuses are matched by exact, case-sensitive string equality, so any other spelling
// falls through to the Unknown or empty cases below.
const QString superAdministrator = QStringLiteral("SuperAdministrator");
const QString administrator = QStringLiteral("Administrator");
const QString readOnlyMonitor = QStringLiteral("ReadOnlyMonitor");

const QString nameRequired = QStringLiteral("Full name is required");
const QString emailRequired = QStringLiteral("Valid email is required");
const QString tooShort = QStringLiteral("Min 8 characters");
const QString mismatch = QStringLiteral("Passwords don't match");

// Shared by both password checks: a 7-character password fails and an 8-character one passes,
// counted in QString units and without trimming.
constexpr qsizetype minimumPassword = 8;

} // namespace

Administrator readAdministrator(const QJsonObject &item)
{
    Administrator a;
    a.id = jsonId(item.value(QLatin1String("id")));
    a.displayName = jsonString(item, QLatin1String("displayName"));
    a.email = jsonString(item, QLatin1String("email"));
    a.role = jsonString(item, QLatin1String("role"));
    a.status = jsonString(item, QLatin1String("status"));
    a.organizationId = jsonId(item.value(QLatin1String("organizationId")));
    a.lastLoginUtc = jsonString(item, QLatin1String("lastLoginUtc"));
    a.createdUtc = jsonString(item, QLatin1String("createdUtc"));
    a.avatarUrl = jsonString(item, QLatin1String("avatarUrl"));
    return a;
}

// Entries whose id reads empty are skipped, so the result can be shorter than the array.
QList<Administrator> readAdministrators(const QJsonArray &items)
{
    QList<Administrator> list;
    list.reserve(items.size());
    for (const QJsonValue &value : items) {
        Administrator a = readAdministrator(value.toObject());
        if (!a.id.isEmpty())
            list.append(std::move(a));
    }
    return list;
}

// Any unmatched role, including an empty one, gets the "Unknown" label with the neutral tone.
Label roleLabel(const QString &role)
{
    if (role == superAdministrator)
        return {QStringLiteral("Super Administrator"), QStringLiteral("accent")};
    if (role == administrator)
        return {QStringLiteral("Administrator"), QStringLiteral("primary")};
    if (role == readOnlyMonitor)
        return {QStringLiteral("Read-Only Monitor"), QStringLiteral("neutral")};
    return {QStringLiteral("Unknown"), QStringLiteral("neutral")};
}

const QStringList &roles()
{
    static const QStringList all{superAdministrator, administrator, readOnlyMonitor};
    return all;
}

// Gives -1 for a role not in roles(); for example, "Administrator" gives 1.
int roleNumber(const QString &role)
{
    return int(roles().indexOf(role));
}

// Any number outside 0..2 gives an empty string, so roleName(roleNumber(r)) returns r only for the
// three known roles.
QString roleName(int number)
{
    return number >= 0 && number < roles().size() ? roles().at(number) : QString();
}

// An unknown role gets no chips at all, not a placeholder.
QStringList roleChips(const QString &role)
{
    if (role == superAdministrator)
        return {QStringLiteral("View all VMs"), QStringLiteral("Manage administrators"),
                QStringLiteral("Access security settings"), QStringLiteral("Export audit logs"),
                QStringLiteral("Enable/disable controls")};
    if (role == administrator)
        return {QStringLiteral("View assigned VMs"), QStringLiteral("Access activity logs"),
                QStringLiteral("View security status")};
    if (role == readOnlyMonitor)
        return {QStringLiteral("View assigned VMs only"), QStringLiteral("No settings access")};
    return {};
}

Label statusLabel(const QString &status)
{
    if (status == QLatin1String("Active"))
        return {QStringLiteral("Active"), QStringLiteral("success")};
    if (status == QLatin1String("Disabled"))
        return {QStringLiteral("Disabled"), QStringLiteral("danger")};
    if (status == QLatin1String("Locked"))
        return {QStringLiteral("Locked"), QStringLiteral("warning")};
    return {QStringLiteral("Unknown"), QStringLiteral("neutral")};
}

// Each field is checked on its own, so all three messages can appear together. The email test only
// needs a trimmed, non-empty text containing '@' ("a@" passes), while the password is measured
// untrimmed, so spaces count toward its length.
NewAdministratorCheck checkNewAdministrator(const QString &name, const QString &email,
                                            const QString &password)
{
    NewAdministratorCheck check;
    if (name.trimmed().isEmpty())
        check.name = nameRequired;
    const QString address = email.trimmed();
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        check.email = emailRequired;
    if (password.size() < minimumPassword)
        check.password = tooShort;
    return check;
}

// The mismatch is reported even when both passwords are too short, so both messages can show at
// once.
ResetCheck checkReset(const QString &password, const QString &confirm)
{
    ResetCheck check;
    if (password.size() < minimumPassword)
        check.password = tooShort;
    if (password != confirm)
        check.confirm = mismatch;
    return check;
}

// For example, (3, 1, 1) gives "3 active · 1 disabled · 1 organisation". Only the organisation
// word is pluralised, and 0 takes the plural.
QString headerLine(int active, int disabled, int organisations)
{
    return QStringLiteral("%1 active · %2 disabled · %3 %4")
        .arg(active)
        .arg(disabled)
        .arg(organisations)
        .arg(organisations == 1 ? QStringLiteral("organisation") : QStringLiteral("organisations"));
}

QString footerText(int total)
{
    return QStringLiteral("%1 %2 total")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("administrator") : QStringLiteral("administrators"));
}

// An empty or unparsable timestamp reads as "Never"; otherwise the time is converted to local time
// and printed in the locale's short format.
QString lastLoginText(const QString &utc)
{
    if (utc.isEmpty())
        return QStringLiteral("Never");
    const QDateTime when = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!when.isValid())
        return QStringLiteral("Never");
    return QLocale().toString(when.toLocalTime(), QLocale::ShortFormat);
}

// A Locked administrator gets neither action, a Disabled one gets re-enable, and every other
// status, unknown ones included, gets disable.
RowActions rowActions(const QString &status)
{
    RowActions actions;
    if (status == QLatin1String("Locked"))
        return actions;
    if (status == QLatin1String("Disabled"))
        actions.reenable = true;
    else
        actions.disable = true;
    return actions;
}

const QStringList &departments()
{
    static const QStringList all{QStringLiteral("Engineering"), QStringLiteral("Design"),
                                 QStringLiteral("QA"),          QStringLiteral("Finance"),
                                 QStringLiteral("Operations"),  QStringLiteral("Marketing"),
                                 QStringLiteral("HR"),          QStringLiteral("Sales"),
                                 QStringLiteral("Legal"),       QStringLiteral("IT")};
    return all;
}

// Any present, non-null revokedUtc counts as revoked, whatever its value, even an empty string.
Grant readGrant(const QJsonObject &item)
{
    Grant g;
    g.id = jsonId(item.value(QLatin1String("id")));
    g.virtualMachineId = jsonId(item.value(QLatin1String("virtualMachineId")));
    g.department = jsonString(item, QLatin1String("department"));
    g.canView = item.value(QLatin1String("canView")).toBool();
    g.canExportLogs = item.value(QLatin1String("canExportLogs")).toBool();
    const QJsonValue revoked = item.value(QLatin1String("revokedUtc"));
    g.revoked = !revoked.isNull() && !revoked.isUndefined();
    return g;
}

// Keeps only grants that have an id and are not revoked.
QList<Grant> grantsInForce(const QJsonArray &items)
{
    QList<Grant> list;
    for (const QJsonValue &value : items) {
        Grant g = readGrant(value.toObject());
        if (!g.id.isEmpty() && !g.revoked)
            list.append(std::move(g));
    }
    return list;
}

// A grant without a machine id is a department grant. Otherwise the machine's name is looked up in
// the fleet, falling back to the first 8 characters of the id when there is no match or the name
// is empty.
QString grantTitle(const Grant &grant, const QList<workstation_list::Machine> &fleet)
{
    if (grant.virtualMachineId.isEmpty())
        return QStringLiteral("Department: ") + grant.department;
    for (const workstation_list::Machine &m : fleet) {
        if (m.id == grant.virtualMachineId && !m.name.isEmpty())
            return m.name;
    }
    return grant.virtualMachineId.left(8);
}

// Both rights give "View · Export logs", and neither gives an empty string.
QString grantRights(bool canView, bool canExportLogs)
{
    QStringList rights;
    if (canView)
        rights.append(QStringLiteral("View"));
    if (canExportLogs)
        rights.append(QStringLiteral("Export logs"));
    return rights.join(QStringLiteral(" · "));
}

QString machineChoice(const workstation_list::Machine &machine)
{
    return QStringLiteral("%1 (%2)").arg(machine.name, machine.employeeName);
}

// Trailing periods are chopped so the template's own ". " does not double them: "Quota full."
// becomes "…placed in North: Quota full. Use the Access action…".
QString placementFailure(const QString &organisation, const QString &message)
{
    QString reason = message.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("The administrator was created but could not be placed in %1: %2. Use "
                          "the Access action to place them.")
        .arg(organisation, reason);
}

} // namespace admin_rules
