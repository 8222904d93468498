/*
 * Builds the Applies-to list for the settings editors: the fleet-wide entry first, a disabled
 * separator only when there are workstations, then one enabled entry per workstation, labelled by
 * the caller's function.
 */
#include "policies/applies_to.h"

#include <QVariantMap>

namespace applies_to {

namespace {

QVariantMap entry(const QString &value, const QString &text, bool enabled)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("text"), text},
            {QStringLiteral("enabled"), enabled}};
}

} // namespace

QString separatorText()
{
    return QStringLiteral("──────────");
}

QVariantList entries(const QString &globalText, const QList<workstation_list::Machine> &machines,
                     const Label &label)
{
    QVariantList list;
    // Reserves room for every machine plus the fleet entry and the separator.
    list.reserve(machines.size() + 2);
    list.append(entry(QString(), globalText, true));
    if (!machines.isEmpty())
        list.append(entry(QString(), separatorText(), false));
    for (const workstation_list::Machine &m : machines)
        list.append(entry(m.id, label(m), true));
    return list;
}

} // namespace applies_to
