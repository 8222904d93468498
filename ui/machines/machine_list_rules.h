#pragma once

#include "live/fleet_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What the Virtual Machines and Employees lists show and which entries they keep, decided
// from the fleet list, the top bar's search text and the break summary.
namespace machines {

// "all" in the status filter: every status passes.
inline constexpr QLatin1StringView allStatuses{"all"};
// "All" in the department filter.
inline constexpr QLatin1StringView allDepartments{"All"};

// The Virtual Machines search: the trimmed text, in lower case, in the employee name, machine
// name, department, VM code or operating system, or as typed (case kept) in the address. An
// empty text keeps every entry.
bool matchesVmSearch(const FleetEntry &entry, const QString &search);
// The Employees search: the trimmed text in lower case in the employee name, department,
// e-mail or machine name.
bool matchesEmployeeSearch(const FleetEntry &entry, const QString &search);
// `all` or the entry's own status.
bool passesStatus(const FleetEntry &entry, const QString &statusFilter);
// "All" or the entry's own department.
bool inDepartment(const FleetEntry &entry, const QString &department);

// " — 3 results" beside a title while searching ("— 1 result"); empty without a search text.
QString resultCountText(qsizetype matches, const QString &search);
// "Showing 3 of 10 virtual machines", "Showing 3 of 10 employees".
QString vmFooter(qsizetype rows, qsizetype total);
QString employeeFooter(qsizetype rows, qsizetype total);
// "10 employees · 7 VMs connected".
QString employeeSubtitle(qsizetype total, qsizetype connected);

// The status chips: "All VMs" (blue) and the seven statuses in list order, each
// {value, text, tone}.
QVariantList statusChips();
// The distinct departments of the fleet, sorted (blank ones are left out).
QStringList departmentsOf(const QList<FleetEntry> &fleet);

// The Employees page's five figures.
struct EmployeeFigures
{
    qsizetype workstations = 0;
    qsizetype online = 0;
    qsizetype onBreak = 0;
    qsizetype offline = 0;
    qsizetype departments = 0;

    QVariantMap toVariantMap() const;
    bool operator==(const EmployeeFigures &) const = default;
};
// `breakSummary` is the live state's map of break summaries keyed by workstation id.
EmployeeFigures employeeFigures(const QList<FleetEntry> &fleet, const QVariantMap &breakSummary);

// The "Network" column's tone: green for "Excellent", blue for "Good", grey otherwise.
QString netTone(const QString &netLabel);

// The load gauges of the list: CPU against 80 and 60, RAM against 85 and 70.
fleet::LoadGauge cpuGauge(std::optional<double> value);
fleet::LoadGauge ramGauge(std::optional<double> value);

// "Break Today" of one workstation from its break summary (empty when it has none).
struct BreakToday
{
    QString text;      // the day's break time as duration text, or "None"
    QString badge;     // "On break", "Over break" or empty
    QString badgeTone; // warning, danger or empty

    QVariantMap toVariantMap() const;
    bool operator==(const BreakToday &) const = default;
};
BreakToday breakToday(const QVariantMap &summary);
// Whether the summary says the employee is on break now.
bool isOnBreak(const QVariantMap &summary);

// The live-view button of a row ("View", or "View VM" on the Employees page).
struct ViewAction
{
    bool enabled = false;
    bool connecting = false; // spinner and "Connecting"
    QString text;
    QString hint; // "Open live stream", or "VM is " and the status value

    QVariantMap toVariantMap() const;
    bool operator==(const ViewAction &) const = default;
};
ViewAction viewAction(const QString &status, const QString &text);

// The delete dialog's subject: machine name, " · ", VM code and, with an employee, " · " and
// the name.
QString deleteSubject(const QString &vm, const QString &vmCode, const QString &employee);

} // namespace machines
