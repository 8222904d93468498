#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

class Database;

// The console's access vocabulary: tab keys with their levels, and capabilities.
namespace access {
// In the order the access editor lists them.
const QStringList &tabKeys();
const QStringList &levels(); // None, ReadOnly, ReadWrite
const QStringList &capabilityKeys();
} // namespace access

struct TabPermission
{
    QString tab;
    QString level;
};

// What each administrator may open (tab levels) and do (capabilities) beside the role.
class AdminAccessStore
{
public:
    explicit AdminAccessStore(Database &db)
        : m_db(db)
    {}

    // Sorted as access::capabilityKeys() lists them; unknown stored keys follow by name.
    QStringList capabilities(const QString &administratorId);
    void setCapabilities(const QString &administratorId, const QStringList &keys);

    // Only the tabs with a record, in tab-key order.
    QList<TabPermission> tabPermissions(const QString &administratorId);
    void setTabLevel(const QString &administratorId, const QString &tab, const QString &level);

    static QJsonArray toJson(const QList<TabPermission> &permissions);

private:
    Database &m_db;
};

} // namespace sim
