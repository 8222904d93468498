/*
 * Stateless rules that decide which fleet entries the Virtual Machines and Employees lists keep,
 * and the texts those lists show. The filter predicates are used by the row proxy's
 * `filterAcceptsRow`, and the count and footer builders by the list controller. Small result
 * structs turn themselves into `QVariantMap` so QML can read them. The only shared data are
 * constant strings and the order of the status chips.
 */
#include "machines/machine_list_rules.h"

#include "live/console_alerts.h"

#include <QSet>

#include <algorithm>

namespace machines {

namespace {

const QString resultText = QStringLiteral(" result");
const QString resultsText = QStringLiteral(" results");
const QString noBreakText = QStringLiteral("None");
const QString onBreakText = QStringLiteral("On break");
const QString overBreakText = QStringLiteral("Over break");
const QString openStreamHint = QStringLiteral("Open live stream");
const QString connectingText = QStringLiteral("Connecting");

// The statuses in the order of the filter chips.
const QStringList chipStatuses{QStringLiteral("connected"),    QStringLiteral("connecting"),
                               QStringLiteral("reconnecting"), QStringLiteral("offline"),
                               QStringLiteral("agentStopped"), QStringLiteral("updateRequired"),
                               QStringLiteral("error")};

// Matches case-insensitively through `QString::contains`; neither string is lowercased.
bool containsLower(const QString &field, const QString &needle)
{
    return field.contains(needle, Qt::CaseInsensitive);
}

} // namespace

bool matchesVmSearch(const FleetEntry &entry, const QString &search)
{
    const QString text = search.trimmed();
    if (text.isEmpty())
        return true;
    return containsLower(entry.employee, text) || containsLower(entry.vm, text) ||
           containsLower(entry.dept, text) || containsLower(entry.vmId, text) ||
           containsLower(entry.os, text) || entry.ip.contains(text, Qt::CaseSensitive);
}

bool matchesEmployeeSearch(const FleetEntry &entry, const QString &search)
{
    const QString text = search.trimmed();
    if (text.isEmpty())
        return true;
    return containsLower(entry.employee, text) || containsLower(entry.dept, text) ||
           containsLower(entry.email, text) || containsLower(entry.vm, text);
}

// An empty filter or "all" keeps every entry. Any other value must equal the entry's status
// exactly, including case.
bool passesStatus(const FleetEntry &entry, const QString &statusFilter)
{
    return statusFilter.isEmpty() || statusFilter == allStatuses || entry.status == statusFilter;
}

// The department sentinel is "All" with a capital letter, unlike the status sentinel "all"; any
// other value needs an exact match.
bool inDepartment(const FleetEntry &entry, const QString &department)
{
    return department.isEmpty() || department == allDepartments || entry.dept == department;
}

// A search of only whitespace gives an empty text. With 1 match and search "x" the result is "— 1
// result"; with 0 matches it is "— 0 results".
QString resultCountText(qsizetype matches, const QString &search)
{
    if (search.trimmed().isEmpty())
        return {};
    return QStringLiteral("— ") + QString::number(matches) +
           (matches == 1 ? resultText : resultsText);
}

// For example, `vmFooter(3, 10)` gives "Showing 3 of 10 virtual machines".
QString vmFooter(qsizetype rows, qsizetype total)
{
    return QStringLiteral("Showing %1 of %2 virtual machines").arg(rows).arg(total);
}

QString employeeFooter(qsizetype rows, qsizetype total)
{
    return QStringLiteral("Showing %1 of %2 employees").arg(rows).arg(total);
}

QString employeeSubtitle(qsizetype total, qsizetype connected)
{
    return QStringLiteral("%1 employees · %2 VMs connected").arg(total).arg(connected);
}

// The first chip's value is `allStatuses`, so picking it resets the filter. One chip per entry of
// `chipStatuses` follows, with label and tone from the fleet helpers, giving 8 chips in all.
QVariantList statusChips()
{
    QVariantList chips{QVariantMap{{QStringLiteral("value"), QString(allStatuses)},
                                   {QStringLiteral("text"), QStringLiteral("All VMs")},
                                   {QStringLiteral("tone"), QStringLiteral("primary")}}};
    for (const QString &status : chipStatuses) {
        chips << QVariantMap{{QStringLiteral("value"), status},
                             {QStringLiteral("text"), fleet::statusLabel(status)},
                             {QStringLiteral("tone"), fleet::statusTone(status)}};
    }
    return chips;
}

// Entries whose department is empty or only whitespace are skipped. Duplicates are compared
// exactly and untrimmed, so "Sales" and "Sales " are both kept. The set gives fast lookups while
// the list keeps the result, which is then sorted with `localeAwareCompare`.
QStringList departmentsOf(const QList<FleetEntry> &fleet)
{
    QSet<QString> seen;
    QStringList departments;
    for (const FleetEntry &entry : fleet) {
        if (entry.dept.trimmed().isEmpty() || seen.contains(entry.dept))
            continue;
        seen.insert(entry.dept);
        departments << entry.dept;
    }
    std::sort(departments.begin(), departments.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    return departments;
}

QVariantMap EmployeeFigures::toVariantMap() const
{
    // Each count is narrowed to `int` before it goes into the map for QML.
    return {{QStringLiteral("workstations"), static_cast<int>(workstations)},
            {QStringLiteral("online"), static_cast<int>(online)},
            {QStringLiteral("onBreak"), static_cast<int>(onBreak)},
            {QStringLiteral("offline"), static_cast<int>(offline)},
            {QStringLiteral("departments"), static_cast<int>(departments)}};
}

bool isOnBreak(const QVariantMap &summary)
{
    return summary.value(QStringLiteral("onBreak")).toBool();
}

// `workstations` is the fleet size. Only "connected" counts as online and only "offline" as
// offline, so a fleet of connected, offline and error entries gives 3, 1 and 1. An id missing from
// the break summary gives an empty map, which counts as not on break.
EmployeeFigures employeeFigures(const QList<FleetEntry> &fleet, const QVariantMap &breakSummary)
{
    EmployeeFigures figures;
    figures.workstations = fleet.size();
    for (const FleetEntry &entry : fleet) {
        if (entry.status == u"connected")
            ++figures.online;
        else if (entry.status == u"offline")
            ++figures.offline;
        if (isOnBreak(breakSummary.value(entry.id).toMap()))
            ++figures.onBreak;
    }
    figures.departments = departmentsOf(fleet).size();
    return figures;
}

// Exact, case-sensitive label comparison; any other label, including an empty one, is neutral.
QString netTone(const QString &netLabel)
{
    if (netLabel == u"Excellent")
        return QStringLiteral("success");
    if (netLabel == u"Good")
        return QStringLiteral("primary");
    return QStringLiteral("neutral");
}

// Both gauges delegate to `fleet::loadGauge`, differing only in the threshold constants passed.
fleet::LoadGauge cpuGauge(std::optional<double> value)
{
    return fleet::loadGauge(value, fleet::cpuUpper, fleet::cpuLower);
}

fleet::LoadGauge ramGauge(std::optional<double> value)
{
    return fleet::loadGauge(value, fleet::ramListUpper, fleet::ramListLower);
}

QVariantMap BreakToday::toVariantMap() const
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("badge"), badge},
            {QStringLiteral("badgeTone"), badgeTone}};
}

// `known` is false when `totalBreakSeconds` is missing or not numeric. So {totalBreakSeconds: 0,
// onBreak: true} gives text "None", badge "On break" and tone "warning". Badge and tone stay empty
// unless the summary is on break.
BreakToday breakToday(const QVariantMap &summary)
{
    BreakToday today;
    bool known = false;
    const double seconds = summary.value(QStringLiteral("totalBreakSeconds")).toDouble(&known);
    today.text = known && seconds > 0 ? alerts::durationText(seconds) : noBreakText;
    if (isOnBreak(summary)) {
        const bool over = summary.value(QStringLiteral("activeBreakIsOverstay")).toBool();
        today.badge = over ? overBreakText : onBreakText;
        today.badgeTone = over ? QStringLiteral("danger") : QStringLiteral("warning");
    }
    return today;
}

QVariantMap ViewAction::toVariantMap() const
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("connecting"), connecting},
            {QStringLiteral("text"), text},
            {QStringLiteral("hint"), hint}};
}

// Only "connected" enables the button. "connecting" shows "Connecting" but stays disabled, with
// hint "VM is connecting"; "offline" keeps the given text, with hint "VM is offline".
ViewAction viewAction(const QString &status, const QString &text)
{
    ViewAction action;
    action.enabled = status == u"connected";
    action.connecting = status == u"connecting";
    action.text = action.connecting ? connectingText : text;
    action.hint = action.enabled ? openStreamHint : QStringLiteral("VM is ") + status;
    return action;
}

QString deleteSubject(const QString &vm, const QString &vmCode, const QString &employee)
{
    QString subject = vm + QStringLiteral(" · ") + vmCode;
    // A whitespace-only employee is left out, so "Desk-4", "VM-12" and "  " give "Desk-4 · VM-12".
    if (!employee.trimmed().isEmpty())
        subject += QStringLiteral(" · ") + employee;
    return subject;
}

} // namespace machines
