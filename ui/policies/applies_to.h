#pragma once

#include "core/workstation_list.h"

#include <QVariantList>

#include <functional>

// The "Applies to" choices of the policy and settings editors: the fleet-wide entry first,
// then, when there are workstations, a separator that cannot be chosen, then one entry per
// workstation. Each entry is { value, text, enabled }: `value` is the workstation's
// identifier ("" for the fleet-wide entry and the separator), `enabled` is false only for the
// separator (SelectField's `enabledRole`).
namespace applies_to {

using Label = std::function<QString(const workstation_list::Machine &)>;

QVariantList entries(const QString &globalText, const QList<workstation_list::Machine> &machines,
                     const Label &label);

// The separator's text.
QString separatorText();

} // namespace applies_to
