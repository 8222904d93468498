#pragma once

#include <QJsonArray>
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

// As a picker's entries: [{value (id), text (name)}], in the service's order.
QVariantList choices(const QList<Organization> &organizations);

// The name of the organisation with this identifier; empty when it is not in the list.
QString nameOf(const QList<Organization> &organizations, const QString &id);

} // namespace organization_list
