/*
 * Builds the plain-text strings the policy views show, each from a few flags or loaded values: the
 * scope header line, the two banner parts for a workstation's policy, the save button caption, the
 * "Applies to" entries and their per-machine labels, plus a role check. Each function depends only
 * on its arguments; headerLine also reads the current locale to format the update time.
 */
#include "policies/policy_rules.h"

#include "policies/applies_to.h"

#include <QLocale>

namespace policy_rules {

QString globalChoiceText()
{
    return QStringLiteral("Global default (all employees)");
}

QString appliesToLabel(const workstation_list::Machine &machine)
{
    const QString employee = machine.employeeName.trimmed();
    // A name made only of spaces trims to empty, so the machine name is used instead; either way
    // the VM code follows after " — ".
    return (employee.isEmpty() ? machine.name : employee) + QStringLiteral(" — ") + machine.vmCode;
}

QVariantList appliesToEntries(const QList<workstation_list::Machine> &machines)
{
    // The list's layout comes from applies_to::entries; this function only supplies the global
    // entry's text and appliesToLabel as the labeller for each machine.
    return applies_to::entries(globalChoiceText(), machines, appliesToLabel);
}

QString headerLine(bool global, const QString &label, const Loaded *loaded)
{
    QString line =
        global ? QStringLiteral("Global defaults applied to every VM without its own policy.")
               : QStringLiteral("Editing %1 only.")
                     .arg(label.isEmpty() ? QStringLiteral("this machine") : label);
    // With no loaded policy the result is only the scope sentence, with neither a version nor the
    // defaults note.
    if (!loaded)
        return line;
    // Version 0, which is also Loaded's default, is read as no stored policy. Example: version 3
    // with a valid time gives "Editing X only. Version 3 · updated <short local time>."
    if (loaded->version > 0) {
        line += QStringLiteral(" Version %1").arg(loaded->version);
        // An invalid time drops only the "updated" part; the version and the closing period still
        // appear.
        if (loaded->updatedUtc.isValid())
            line += QStringLiteral(" · updated ") +
                    QLocale().toString(loaded->updatedUtc.toLocalTime(), QLocale::ShortFormat);
        line += u'.';
    } else {
        line += QStringLiteral(" Not yet customised — showing built-in defaults.");
    }
    return line;
}

QString bannerLead(bool ownPolicy, bool workstationEditor)
{
    if (workstationEditor)
        return ownPolicy ? QStringLiteral("This VM has its own policy.")
                         : QStringLiteral("This VM is following the global default.");
    return ownPolicy ? QStringLiteral("This employee has their own policy.")
                     : QStringLiteral("This employee is following the global default.");
}

QString bannerRest(bool ownPolicy, bool workstationEditor)
{
    if (!ownPolicy)
        return QStringLiteral(
            " Changing anything here and saving creates an override just for this machine.");
    return workstationEditor ? QStringLiteral(" These switches apply to this machine only and "
                                              "override the global default on the Policies page.")
                             : QStringLiteral(" These switches apply to this machine only and "
                                              "override the global default.");
}

QString saveText(bool saving, bool workstation, bool ownPolicy, bool workstationEditor)
{
    if (saving)
        return QStringLiteral("Saving…");
    if (workstation && !ownPolicy)
        return workstationEditor ? QStringLiteral("Create VM override")
                                 : QStringLiteral("Create override");
    return QStringLiteral("Save changes");
}

bool mayEditWorkstation(const QString &role)
{
    // The comparison is exact and case-sensitive, so any other role, including an empty one, is
    // refused.
    return role == u"SuperAdministrator" || role == u"Administrator";
}

} // namespace policy_rules
