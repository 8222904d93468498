/*
 * Turns the service's employee-account JSON into Account values and derives the texts, chip tones
 * and flags that the accounts panel, its add dialog and its drawer show. Every function is
 * stateless, so they can be called in any order. The controller combines statusLabel,
 * machineLabel, lastSignInText, deleteSubject and deleteText into each row. checkNewAccount and
 * createBody serve the add dialog. buttonsFor, disabledText and confirmation drive the drawer's
 * account section.
 */
#include "people/employee_account_rules.h"

#include "core/api_call.h"

#include <QDateTime>
#include <QLocale>

namespace employee_account_rules {

namespace {

// Shown when an account's machine id is empty or matches no machine in the fleet.
const QString unknownMachine = QStringLiteral("Unknown machine");
const QString never = QStringLiteral("Never");
const QString required = QStringLiteral("Name, email and a machine are all required.");
// Shared by machineChoice and deleteSubject, so both join their parts with the same spaced middle
// dot.
const QString separator = QStringLiteral(" · ");

} // namespace

Account readAccount(const QJsonObject &item)
{
    Account a;
    a.id = jsonId(item.value(QLatin1String("id")));
    a.displayName = jsonString(item, QLatin1String("displayName"));
    a.email = jsonString(item, QLatin1String("email"));
    a.status = jsonString(item, QLatin1String("status"));
    // toBool gives false when the key is missing or holds no boolean, so an absent flag reads as
    // no forced password change.
    a.mustChangePassword = item.value(QLatin1String("mustChangePassword")).toBool();
    a.virtualMachineId = jsonId(item.value(QLatin1String("virtualMachineId")));
    a.avatarUrl = jsonString(item, QLatin1String("avatarUrl"));
    a.lastLoginUtc = jsonString(item, QLatin1String("lastLoginUtc"));
    return a;
}

QList<Account> readAccounts(const QJsonArray &items)
{
    QList<Account> list;
    list.reserve(items.size());
    // A non-object entry becomes an empty object through toObject; any entry whose id then reads
    // as empty is left out of the list.
    for (const QJsonValue &value : items) {
        Account a = readAccount(value.toObject());
        if (!a.id.isEmpty())
            list.append(std::move(a));
    }
    return list;
}

Label statusLabel(const QString &status)
{
    // Comparisons are exact and case-sensitive: "active" matches nothing here and falls through to
    // the last return.
    if (status == QLatin1String("Active"))
        return {QStringLiteral("Active"), QStringLiteral("success")};
    if (status == QLatin1String("PendingApproval"))
        return {QStringLiteral("Pending approval"), QStringLiteral("warning")};
    if (status == QLatin1String("Disabled"))
        return {QStringLiteral("Disabled"), QStringLiteral("neutral")};
    if (status == QLatin1String("Rejected"))
        return {QStringLiteral("Rejected"), QStringLiteral("danger")};
    // An unknown status, for example "Locked", shows as the chip text "Locked" with the neutral
    // tone; an empty status gives an empty chip text.
    return {status, QStringLiteral("neutral")};
}

QString machineLabel(const QString &virtualMachineId, const QList<Machine> &fleet)
{
    // An empty id skips the search, so it never matches a fleet machine whose id is also empty;
    // when ids repeat, the first machine in fleet order wins.
    if (!virtualMachineId.isEmpty()) {
        for (const Machine &m : fleet) {
            if (m.id == virtualMachineId)
                return m.name;
        }
    }
    return unknownMachine;
}

QString machineChoice(const Machine &machine)
{
    // A machine named "WS-12" in "Finance" gives "WS-12 · Finance"; with no department it gives
    // just "WS-12".
    return machine.department.isEmpty() ? machine.name
                                        : machine.name + separator + machine.department;
}

QString lastSignInText(const QString &utc)
{
    // An empty timestamp and an unparseable one both give "Never", so a malformed value looks the
    // same as no sign-in.
    if (utc.isEmpty())
        return never;
    const QDateTime when = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!when.isValid())
        return never;
    // The date is taken after conversion to local time, so a sign-in at 23:30 UTC shows the
    // following day's date where local time is ahead of UTC; the default locale's short pattern
    // formats it.
    return QLocale().toString(when.toLocalTime().date(), QLocale::ShortFormat);
}

QString emptyTitle()
{
    return QStringLiteral("No employee accounts yet");
}

QString emptyText(bool superAdministrator)
{
    // The role picks the line: only a Super Administrator is told to add an account.
    return superAdministrator
               ? QStringLiteral(
                     "Add one to give a worker a portal login and set their guard controls.")
               : QStringLiteral("Accounts created by a Super Administrator will appear here.");
}

QString checkNewAccount(const QString &name, const QString &email, const QString &machineId)
{
    // Name and e-mail are trimmed first, so whitespace alone fails. The machine id is only tested
    // for emptiness. Any missing field gives the same single message, and an empty result means
    // the input passes.
    if (name.trimmed().isEmpty() || email.trimmed().isEmpty() || machineId.isEmpty())
        return required;
    return {};
}

QJsonObject createBody(const QString &name, const QString &email, const QString &machineId,
                       const QString &jobTitle)
{
    // Name and e-mail are trimmed here just as in checkNewAccount, while the machine id is sent
    // exactly as given.
    QJsonObject body{
        {QStringLiteral("email"), email.trimmed()},
        {QStringLiteral("displayName"), name.trimmed()},
        {QStringLiteral("virtualMachineId"), machineId},
    };
    const QString title = jobTitle.trimmed();
    // A blank or whitespace-only job title leaves the key out of the body entirely instead of
    // sending an empty string.
    if (!title.isEmpty())
        body.insert(QStringLiteral("jobTitle"), title);
    return body;
}

QString deleteSubject(const QString &name, const QString &email)
{
    // Name and e-mail are joined as given, without trimming.
    return name + separator + email;
}

QString deleteText(const QString &machineLabel)
{
    // The machine label sits in parentheses mid-sentence, so an account outside the fleet reads
    // "(Unknown machine)".
    return QStringLiteral("Permanently removes this portal login and the employee's support "
                          "conversation, including its attachments. Their machine (") +
           machineLabel +
           QStringLiteral(") and its monitoring data are kept, and with no employee attached "
                          "the machine can then be deleted from Virtual Machines. The audit "
                          "trail is kept. This cannot be undone.");
}

Buttons buttonsFor(const QString &status)
{
    // Every flag starts false; Rejected and any unknown status match no branch and leave the
    // section without buttons.
    Buttons b;
    if (status == QLatin1String("PendingApproval")) {
        b.approve = true;
        b.reject = true;
    } else if (status == QLatin1String("Active")) {
        b.generatePassword = true;
        b.emailResetLink = true;
        b.disable = true;
    } else if (status == QLatin1String("Disabled")) {
        // A disabled account gets only its explanatory line, never an action.
        b.disabledText = true;
    }
    return b;
}

QString disabledText()
{
    return QStringLiteral("This account is disabled and cannot sign in. Re-enabling isn't wired "
                          "up yet — recreate the account if the worker needs access again.");
}

// Each branch fills the fields in struct order: title, subject, text, confirm text, busy text,
// tone, notice, path and fallback. The path repeats the action name.
Confirmation confirmation(const QString &action, const QString &name)
{
    if (action == QLatin1String("approve"))
        return {QStringLiteral("Approve account"),
                QStringLiteral("Approve ") + name + QStringLiteral("?"),
                QStringLiteral("They'll be able to sign in to the employee portal, and their "
                               "machine will be monitored per policy."),
                QStringLiteral("Approve"),
                QStringLiteral("Approving…"),
                QStringLiteral("primary"),
                QStringLiteral("Account approved."),
                QStringLiteral("approve"),
                QStringLiteral("Failed to approve.")};
    if (action == QLatin1String("reject"))
        return {QStringLiteral("Reject registration"),
                QStringLiteral("Reject ") + name + QStringLiteral("'s registration?"),
                QStringLiteral("The self-registration is declined and they cannot sign in. They "
                               "can register again later."),
                QStringLiteral("Reject"),
                QStringLiteral("Rejecting…"),
                QStringLiteral("danger"),
                QStringLiteral("Registration rejected."),
                QStringLiteral("reject"),
                QStringLiteral("Failed to reject.")};
    if (action == QLatin1String("disable"))
        return {QStringLiteral("Disable account"),
                QStringLiteral("Disable ") + name + QStringLiteral("'s account?"),
                QStringLiteral("They'll be signed out and unable to sign in. Re-enabling isn't "
                               "wired up yet — you'd recreate the account to restore access."),
                QStringLiteral("Disable account"),
                QStringLiteral("Disabling…"),
                QStringLiteral("danger"),
                QStringLiteral("Account disabled."),
                QStringLiteral("disable"),
                QStringLiteral("Failed to disable.")};
    // An unknown action, or a known one in another case, returns a default Confirmation whose
    // empty title marks it as unknown.
    return {};
}

} // namespace employee_account_rules
