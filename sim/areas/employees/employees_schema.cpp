#include "areas/employees/employees_area.h"

namespace sim {

QList<Migration> EmployeesArea::migrations() const
{
    QList<Migration> steps;
    // The conversation between an employee and the administrators, one row per message.
    // read_utc is when the other side read it: the employee for an administrator's message, an
    // administrator for the employee's. The conversation goes with the account.
    steps.append({15,
                  QStringLiteral("employee conversations"),
                  {
                      QStringLiteral(R"(CREATE TABLE support_messages (
                         seq INTEGER PRIMARY KEY,
                         id TEXT NOT NULL UNIQUE,
                         employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
                         sender TEXT NOT NULL CHECK (sender IN ('Administrator', 'Employee')),
                         administrator_id TEXT
                             REFERENCES administrators(id) ON DELETE SET NULL,
                         body TEXT NOT NULL DEFAULT '',
                         created_utc TEXT NOT NULL,
                         read_utc TEXT))"),
                      QStringLiteral("CREATE INDEX support_messages_by_employee ON "
                                     "support_messages (employee_id, created_utc)"),
                  }});
    return steps;
}

} // namespace sim
