#pragma once

// The texts the policy views derive from what is loaded: the page's header line, the banners
// of a workstation's policy, the save button and the "Applies to" labels.

#include "core/workstation_list.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace policy_rules {

// What the header line needs of the loaded policy.
struct Loaded
{
    qint64 version = 0;
    QDateTime updatedUtc; // invalid: absent
};

// "{employee name, trimmed, or else the machine name} — {vmCode}"
QString appliesToLabel(const workstation_list::Machine &machine);
// The "Applies to" entries: "Global default (all employees)", the separator when there are
// workstations, one entry per workstation ({value, text, enabled}).
QVariantList appliesToEntries(const QList<workstation_list::Machine> &machines);
QString globalChoiceText();

// The page's header line: the scope's sentence, then for a loaded policy its version and time
// ("updated" in local time), or that the built-in defaults are shown. `label` is the chosen
// workstation's; empty reads "this machine".
QString headerLine(bool global, const QString &label, const Loaded *loaded);

// The banner over a workstation's switches (bold lead, then the rest), on the page and in the
// workstation editor.
QString bannerLead(bool ownPolicy, bool workstationEditor);
QString bannerRest(bool ownPolicy, bool workstationEditor);

// The save button: "Saving…" while saving; "Create override" (page) or "Create VM override"
// (workstation editor) for a workstation without its own policy; else "Save changes".
QString saveText(bool saving, bool workstation, bool ownPolicy, bool workstationEditor);

// Whether a role may change a workstation's policy in its editor.
bool mayEditWorkstation(const QString &role);

} // namespace policy_rules
