#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

// The organisation's workstations as the pickers of the console list them ("Applies to", the
// audit and analytics name maps): identifier, machine name, employee name and code.
namespace workstation_list {

struct Machine
{
    QString id;
    QString name;         // the machine name
    QString employeeName; // may be empty
    QString vmCode;
    QString organizationId; // empty when the workstation sits in no organisation
};

// The first page of /api/vms of the given size. Throws a UserError with the service's text,
// else `fallback`.
[[nodiscard]] QCoro::Task<QList<Machine>> firstPage(ApiClient *api, int pageSize, QString fallback);

// Every page of /api/vms, 200 to a page, within the caps of every paged read. Throws like
// firstPage.
[[nodiscard]] QCoro::Task<QList<Machine>> all(ApiClient *api, QString fallback);

// The machines of one answer's items; entries without an identifier are dropped.
QList<Machine> readMachines(const QJsonArray &items);

} // namespace workstation_list
