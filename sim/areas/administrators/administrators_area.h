#pragma once

#include "core/area.h"

#include <QDateTime>

namespace sim {

class Database;
// Route files of the area.
void installAdminAuthApi(Router &router, SimContext &ctx);
void installAdministratorsApi(Router &router, SimContext &ctx);
void installAdministratorsTestHooks(Router &router, SimContext &ctx, const QString &grantPath);
void installSsoApi(Router &router, SimContext &ctx);
// Account management and the own record; also installs the router's read-only-tab rule.
void installAdminManagementApi(Router &router, SimContext &ctx);

struct Administrator;
// Super Administrators may export the audit trail, and those granted it: by the export grant of
// the account or by a workstation grant in force that carries canExportLogs.
bool mayExportAuditTrail(SimContext &ctx, const Administrator &administrator);
void installSsoConnectionsApi(Router &router, SimContext &ctx);
void installMfaApi(Router &router, SimContext &ctx);

// An authenticator code of the administrator's key (each step counts once) or an unused
// recovery code, which this uses up.
bool acceptSecondFactor(SimContext &ctx, const Administrator &administrator, const QString &code);

// Adds an organisation with the seed's stable id for `key`.
void insertOrganization(Database &db, const QString &key, const QString &name,
                        const QDateTime &now);

// Organisations, administrators and their sign-in (password, second factor, single sign-on), access
// grants.
class AdministratorsArea : public Area
{
public:
    QString name() const override { return QStringLiteral("administrators"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void describe(SeedKind kind, SeedReport &report) const override;
    void installRoutes(Router &router, SimContext &ctx) override;
    void installTestHooks(Router &router, SimContext &ctx) override;
};

} // namespace sim
