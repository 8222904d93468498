#pragma once

#include "live/fleet_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

// Small fleets written as "name:status[:captureState[:captureDetail]]" items, where the name is
// the machine name and, upper-cased, the employee; the id is "id-" and the name.
namespace fixture {

inline FleetEntry entry(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    FleetEntry e;
    e.vm = parts.value(0);
    e.id = QStringLiteral("id-") + e.vm;
    e.employee = e.vm.toUpper();
    e.initials = fleet::initialsOf(e.employee);
    e.status = parts.value(1, QStringLiteral("connected"));
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        e.captureState = parts.at(2);
    if (parts.size() > 3)
        e.captureDetail = parts.at(3);
    return e;
}

inline QList<FleetEntry> fleetOf(const QStringList &specs)
{
    QList<FleetEntry> list;
    for (const QString &spec : specs)
        list.append(entry(spec));
    return list;
}

} // namespace fixture
