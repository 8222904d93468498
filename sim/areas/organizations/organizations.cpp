/*
 * Reads and writes organisation rows. select reads each organisation with its administrator and
 * virtual machine counts from correlated subqueries, appends the caller's clause and sorts the
 * result in Qt, case-insensitively by name and then by id. byId and byName both return what select
 * builds; byName scans every row and matches names in Qt. New organisations are inserted with MFA
 * off.
 */
#include "areas/organizations/organizations.h"

#include "core/db/database.h"
#include "core/json_values.h"

#include <algorithm>

namespace sim {

QJsonObject Organization::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("administratorCount"), administratorCount},
            {QStringLiteral("virtualMachineCount"), virtualMachineCount},
            {QStringLiteral("requireMfa"), requireMfa}};
}

// where is appended after the table alias, so it must be empty or begin with WHERE on o; values
// binds its placeholders in order.
QList<Organization> OrganizationStore::select(const QString &where, const QVariantList &values)
{
    QList<Organization> list;
    const auto rows = m_db.all(
        QStringLiteral("SELECT o.id, o.name, o.require_mfa, "
                       "(SELECT COUNT(*) FROM administrators a WHERE a.organization_id = o.id) "
                       "AS administrator_count, "
                       "(SELECT COUNT(*) FROM virtual_machines v WHERE v.organization_id = o.id) "
                       "AS vm_count FROM organizations o ") +
            where,
        values);
    for (const QSqlRecord &row : rows) {
        Organization o;
        o.id = columnText(row, "id");
        o.name = columnText(row, "name");
        o.requireMfa = row.value(QStringLiteral("require_mfa")).toBool();
        o.administratorCount = row.value(QStringLiteral("administrator_count")).toInt();
        o.virtualMachineCount = row.value(QStringLiteral("vm_count")).toInt();
        list.append(o);
    }
    // For example "acme" sorts before "Beta"; equal names fall back to id so the order is fixed.
    std::sort(list.begin(), list.end(), [](const Organization &a, const Organization &b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return list;
}

QList<Organization> OrganizationStore::all()
{
    return select({}, {});
}

std::optional<Organization> OrganizationStore::byId(const QString &id)
{
    const QList<Organization> found = select(QStringLiteral("WHERE o.id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

// exceptId skips one organisation, so a rename can check for clashes with every other name; the
// first match is reread through byId to fill in its counts.
std::optional<Organization> OrganizationStore::byName(const QString &name, const QString &exceptId)
{
    // SQLite folds only ASCII letters; Qt folds every script.
    for (const QSqlRecord &row : m_db.all(QStringLiteral("SELECT id, name FROM organizations"))) {
        const QString id = columnText(row, "id");
        if (id != exceptId && columnText(row, "name").compare(name, Qt::CaseInsensitive) == 0)
            return byId(id);
    }
    return std::nullopt;
}

void OrganizationStore::insert(const QString &id, const QString &name, const QDateTime &now)
{
    // require_mfa starts at 0; setRequireMfa changes it later.
    m_db.exec(QStringLiteral("INSERT INTO organizations (id, name, require_mfa, created_utc) "
                             "VALUES (?, ?, 0, ?)"),
              {id, name, isoUtc(now)});
}

void OrganizationStore::rename(const QString &id, const QString &name)
{
    m_db.exec(QStringLiteral("UPDATE organizations SET name = ? WHERE id = ?"), {name, id});
}

void OrganizationStore::setRequireMfa(const QString &id, bool required)
{
    m_db.exec(QStringLiteral("UPDATE organizations SET require_mfa = ? WHERE id = ?"),
              {required ? 1 : 0, id});
}

} // namespace sim
