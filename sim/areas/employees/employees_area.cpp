#include "areas/employees/employees_area.h"

#include "areas/employees/employees.h"
#include "areas/fleet/fleet_area.h"
#include "core/auth/passwords.h"
#include "core/db/database.h"

namespace sim {

namespace {

struct EmployeeSeed
{
    QString key;
    QString displayName;
    QString email;
    QString jobTitle;
    QString status;
    QString workstation; // vm code
    QString password;
    QString kind;
    bool mustChangePassword = false;
};

QList<EmployeeSeed> demoEmployees()
{
    return {
        {QStringLiteral("jordan"), QStringLiteral("Jordan Rivera"),
         QStringLiteral("jordan.rivera@northwind.example"), QStringLiteral("Frontend Engineer"),
         employee_status::active, QStringLiteral("VM-0041"), QStringLiteral("EmployeeDemo-1"),
         QStringLiteral("employee")},
        {QStringLiteral("morgan"), QStringLiteral("Morgan Lee"),
         QStringLiteral("morgan.lee@northwind.example"), QStringLiteral("Product Designer"),
         employee_status::active, QStringLiteral("VM-0042"), QStringLiteral("WelcomeTemp-1"),
         QStringLiteral("employee with a temporary password"), true},
        {QStringLiteral("sam"), QStringLiteral("Sam Patel"),
         QStringLiteral("sam.patel@northwind.example"), QString(), employee_status::pendingApproval,
         QStringLiteral("VM-0043"), QStringLiteral("PendingDemo-1"),
         QStringLiteral("employee awaiting approval")},
    };
}

} // namespace

void EmployeesArea::seed(SeedContext &seed)
{
    if (seed.kind() != SeedKind::Demo)
        return;
    EmployeeStore employees(seed.db);
    for (const EmployeeSeed &s : demoEmployees()) {
        Employee e;
        e.id = seedId(QStringLiteral("employee:") + s.key);
        e.email = s.email;
        e.displayName = s.displayName;
        e.jobTitle = s.jobTitle;
        e.status = s.status;
        e.mustChangePassword = s.mustChangePassword;
        e.passwordHash = passwords::hash(s.password, seed.config.passwordIterations);
        e.virtualMachineId = seedId(QStringLiteral("vm:") + s.workstation);
        e.createdUtc = seed.now;
        employees.insert(e);
    }
}

void EmployeesArea::describe(SeedKind kind, SeedReport &report) const
{
    if (kind != SeedKind::Demo)
        return;
    for (const EmployeeSeed &e : demoEmployees())
        report.accounts.append({e.kind, e.displayName, e.email, e.password});
    report.freeWorkstationCodes = {QStringLiteral("VM-0044"), QStringLiteral("VM-0045")};
}

void EmployeesArea::installRoutes(Router &router, SimContext &ctx)
{
    installEmployeeAuthApi(router, ctx);
}

} // namespace sim
