#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

class ApiClient;

// The organisations (tenants) as the people pages list and pick them.
namespace organization_list {

struct Organization
{
    QString id;
    QString name;
    int administratorCount = 0;
    int virtualMachineCount = 0;
    bool requireMfa = false;
};

// GET /api/organizations. Throws a UserError with the service's text, else `fallback`.
[[nodiscard]] QCoro::Task<QList<Organization>> fetch(ApiClient *api, QString fallback);

// The organisations of one answer; entries without an identifier are dropped.
QList<Organization> readOrganizations(const QJsonArray &items);

// The body of a placement (of an administrator or a workstation): the organisation, or null for
// none.
QJsonObject placementBody(const QString &organizationId);

// PUT /api/organizations/administrators/{id}: places the administrator in the organisation, or
// in none when it is empty. Throws like fetch.
[[nodiscard]] QCoro::Task<> placeAdministrator(ApiClient *api, QString administratorId,
                                               QString organizationId, QString fallback);

// As a picker's entries: [{value (id), text (name)}], in the service's order.
QVariantList choices(const QList<Organization> &organizations);

// The name of the organisation with this identifier; empty when it is not in the list.
QString nameOf(const QList<Organization> &organizations, const QString &id);

} // namespace organization_list
