#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class Database;

// A tenant: it bounds which workstations its administrators see.
struct Organization
{
    QString id;
    QString name;
    bool requireMfa = false; // every administrator of it must use a second factor
    int administratorCount = 0;
    int virtualMachineCount = 0;

    QJsonObject toJson() const;
};

class OrganizationStore
{
public:
    explicit OrganizationStore(Database &db)
        : m_db(db)
    {}

    // By name, ignoring letter case; the counts worked out from the records.
    QList<Organization> all();
    std::optional<Organization> byId(const QString &id);
    // The organisation of that name ignoring letter case, other than `exceptId`.
    std::optional<Organization> byName(const QString &name, const QString &exceptId = {});

    void insert(const QString &id, const QString &name, const QDateTime &now);
    void rename(const QString &id, const QString &name);
    void setRequireMfa(const QString &id, bool required);

private:
    QList<Organization> select(const QString &where, const QVariantList &values);

    Database &m_db;
};

} // namespace sim
