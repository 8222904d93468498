#pragma once

#include "areas/administrators/administrators.h"
#include "areas/employees/employees.h"

namespace sim {

// Who a request with a valid administrator bearer token acts for.
struct AdminPrincipal
{
    Administrator administrator;
    QString sessionId;
};

// Who a request with a valid employee bearer token acts for.
struct EmployeePrincipal
{
    Employee employee;
    QString sessionId;
};

} // namespace sim
