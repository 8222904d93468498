#pragma once

#include "core/area.h"

namespace sim {

struct Employee;

void installEmployeeAuthApi(Router &router, SimContext &ctx);
void installEmployeeAccountsApi(Router &router, SimContext &ctx);

// Stores a reset link for the account and mails it (the outbox): what a reset request by the
// employee and one by an administrator both do.
void mailResetLink(SimContext &ctx, const Employee &employee);

// Employee accounts: sign-in, registration, password resets and the own record; the
// administrators' management of the accounts; the unread count of the employee's conversation.
class EmployeesArea : public Area
{
public:
    QString name() const override { return QStringLiteral("employees"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void describe(SeedKind kind, SeedReport &report) const override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim
