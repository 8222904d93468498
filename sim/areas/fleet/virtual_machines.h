#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace sim {

class Database;

// A workstation as far as accounts need it; the fleet adds its live state.
struct VirtualMachine
{
    QString id;
    QString vmCode;
    QString name;
    QString employeeName;
    QString department;
    QString organizationId;
    QDateTime createdUtc;
};

class VirtualMachineStore
{
public:
    explicit VirtualMachineStore(Database &db)
        : m_db(db)
    {}

    std::optional<VirtualMachine> byId(const QString &id);
    // Codes compare without regard to case ("vm-0042" finds "VM-0042").
    std::optional<VirtualMachine> byCode(const QString &vmCode);
    void insert(const VirtualMachine &vm);

private:
    Database &m_db;
};

} // namespace sim
