/*
 * Seeds demo employees and a short support conversation, and reports the demo sign-in details.
 * seed and describe read the same demoEmployees list, so the reported addresses and passwords are
 * the ones stored. Both do nothing for any kind other than Demo. installRoutes registers the
 * employees' auth API, then the accounts API.
 */
#include "areas/employees/employees_area.h"

#include "areas/employees/employees.h"
#include "areas/fleet/fleet_area.h"
#include "core/auth/passwords.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// One demo account. Its key builds the seed id, workstation holds the VM code, and kind is the
// label shown for the account in the seed report.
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

// One account per state: active, active with a forced password change, pending and rejected.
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
        // Registered with another person's workstation code and declined. A declined
        // registration holds no workstation (VM-0044 stays free), and registering again with
        // this address makes the account pending once more.
        {QStringLiteral("quinn"), QStringLiteral("Quinn Harlow"),
         QStringLiteral("quinn.harlow@northwind.example"), QStringLiteral("Accountant"),
         employee_status::rejected, QStringLiteral("VM-0044"), QStringLiteral("RejectedDemo-1"),
         QStringLiteral("employee whose registration was rejected")},
    };
}

// Jordan's conversation: a question and three replies not yet read, so that the workspace's
// badge shows.
struct MessageSeed
{
    // Stored as the sender column and compared with "Administrator" to choose the administrator id
    // and read time.
    const char *sender;
    int minutesAgo;
    QString body;
};

// Times count back from seed time, so 95 minutes is 5700 seconds earlier.
QList<MessageSeed> demoConversation()
{
    return {
        {"Employee", 95,
         QStringLiteral("Hi, my second monitor does not show up in the live view. Is that on "
                        "my side?")},
        {"Administrator", 80,
         QStringLiteral("Thanks for letting us know. We are looking at the display settings of "
                        "your workstation.")},
        {"Administrator", 45,
         QStringLiteral("The agent had an old display list. It was refreshed; please keep both "
                        "monitors connected.")},
        {"Administrator", 10,
         QStringLiteral("Both screens show up now. Tell us if it happens again.")},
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
        // The id comes from seedId over "employee:" plus the key; the message loop rebuilds the
        // first account's id the same way.
        e.id = seedId(QStringLiteral("employee:") + s.key);
        e.email = s.email;
        e.displayName = s.displayName;
        e.jobTitle = s.jobTitle;
        e.status = s.status;
        e.mustChangePassword = s.mustChangePassword;
        e.passwordHash = passwords::hash(s.password, seed.config.passwordIterations);
        // Refers to the workstation through seedId over "vm:" plus the code, for example
        // "vm:VM-0041".
        e.virtualMachineId = seedId(QStringLiteral("vm:") + s.workstation);
        e.createdUtc = seed.now;
        // Jordan has used the portal before, so the accounts list shows a last sign-in.
        if (s.key == u"jordan")
            e.lastLoginUtc = seed.now.addSecs(-20 * 3600);
        employees.insert(e);
    }

    const QString jordan = seedId(QStringLiteral("employee:jordan"));
    const QString blake = seedId(QStringLiteral("administrator:blake"));
    // Counts messages so their ids end in 1 to 4 in list order.
    int n = 0;
    for (const MessageSeed &m : demoConversation()) {
        const bool fromAdministrator = QLatin1String(m.sender) == u"Administrator";
        const QDateTime at = seed.now.addSecs(-60 * m.minutesAgo);
        // Only administrator rows carry an administrator id. Employee rows are marked read 120
        // seconds after sending, while the replies stay unread, so unreadFromAdministrators gives
        // 3 for this account.
        seed.db.exec(QStringLiteral("INSERT INTO support_messages (id, employee_id, sender, "
                                    "administrator_id, body, created_utc, read_utc) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {seedId(QStringLiteral("message:jordan:%1").arg(++n)), jordan,
                      QLatin1String(m.sender), fromAdministrator ? QVariant(blake) : QVariant(),
                      m.body, isoUtc(at),
                      // The administrators read the question at once; the replies are unread.
                      fromAdministrator ? QVariant() : QVariant(isoUtc(at.addSecs(120)))});
    }
}

void EmployeesArea::describe(SeedKind kind, SeedReport &report) const
{
    if (kind != SeedKind::Demo)
        return;
    for (const EmployeeSeed &e : demoEmployees())
        report.accounts.append({e.kind, e.displayName, e.email, e.password});
    // VM-0044 counts as free even though the rejected demo account points at it, because
    // workstationTaken only counts active and pending accounts.
    report.freeWorkstationCodes = {QStringLiteral("VM-0044"), QStringLiteral("VM-0045")};
}

void EmployeesArea::installRoutes(Router &router, SimContext &ctx)
{
    // Auth routes are registered before the accounts routes.
    installEmployeeAuthApi(router, ctx);
    installEmployeeAccountsApi(router, ctx);
}

} // namespace sim
