/*
 * Defines the logging category that the employee accounts code writes to.
 */
#include "people/employee_accounts_log.h"

Q_LOGGING_CATEGORY(lcEmployeeAccounts, "veltrateam.employeeaccounts")
