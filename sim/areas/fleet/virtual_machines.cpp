/*
 * Reads and writes rows of the virtual_machines table as VirtualMachine values. Both lookups share
 * one column list and one row mapper, so a column added to the table means changing selectColumns,
 * fromRow and insert together. A lookup that matches no row gives nullopt.
 */
#include "areas/fleet/virtual_machines.h"

#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// Ends in a space so that a WHERE clause can be appended directly.
const QString selectColumns = QStringLiteral(
    "SELECT id, vm_code, name, employee_name, department, organization_id, created_utc "
    "FROM virtual_machines ");

// Maps one selected row, by column name, onto a VirtualMachine; created_utc is read as a time and
// the rest as text.
VirtualMachine fromRow(const QSqlRecord &row)
{
    VirtualMachine vm;
    vm.id = columnText(row, "id");
    vm.vmCode = columnText(row, "vm_code");
    vm.name = columnText(row, "name");
    vm.employeeName = columnText(row, "employee_name");
    vm.department = columnText(row, "department");
    vm.organizationId = columnText(row, "organization_id");
    vm.createdUtc = columnTime(row, "created_utc");
    return vm;
}

} // namespace

std::optional<VirtualMachine> VirtualMachineStore::byId(const QString &id)
{
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

std::optional<VirtualMachine> VirtualMachineStore::byCode(const QString &vmCode)
{
    // Blanks around the given code are trimmed off before the lookup; letter case is passed on as
    // given.
    const auto row =
        m_db.one(selectColumns + QStringLiteral("WHERE vm_code = ?"), {vmCode.trimmed()});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

void VirtualMachineStore::insert(const VirtualMachine &vm)
{
    // Department and organisation go through nullable, unlike the other text fields, and the
    // creation time is written as ISO UTC text.
    m_db.exec(QStringLiteral("INSERT INTO virtual_machines (id, vm_code, name, employee_name, "
                             "department, organization_id, created_utc) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {vm.id, vm.vmCode, vm.name, vm.employeeName, nullable(vm.department),
               nullable(vm.organizationId), isoUtc(vm.createdUtc)});
}

} // namespace sim
