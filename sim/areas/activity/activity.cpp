#include "areas/activity/activity.h"

#include "core/db/database.h"
#include "core/sim_clock.h"

#include <QTimeZone>

namespace sim {

void ActivityStore::record(const Sample &sample)
{
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO activity_samples (virtual_machine_id, "
                             "hour_utc, productive_seconds, neutral_seconds, "
                             "unproductive_seconds, unknown_seconds) VALUES (?, ?, ?, ?, ?, ?)"),
              {sample.vmId, isoUtc(sample.hourUtc), sample.productiveSeconds, sample.neutralSeconds,
               sample.unproductiveSeconds, sample.unknownSeconds});
}

QJsonObject ActivityStore::summary(const FleetScope &scope, const QDateTime &from,
                                   const QDateTime &to)
{
    QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(s.productive_seconds), 0) AS productive, "
        "COALESCE(SUM(s.neutral_seconds), 0) AS neutral, "
        "COALESCE(SUM(s.unproductive_seconds), 0) AS unproductive, "
        "COALESCE(SUM(s.unknown_seconds), 0) AS unknown "
        "FROM activity_samples s JOIN virtual_machines v ON v.id = s.virtual_machine_id "
        "WHERE s.hour_utc >= ? AND s.hour_utc < ?");
    QVariantList values{isoUtc(from), isoUtc(to)};
    // An administrator of one organisation sees its workstations only.
    if (!scope.organizationId.isEmpty()) {
        sql += QStringLiteral(" AND v.organization_id = ?");
        values.append(scope.organizationId);
    }
    const auto row = m_db.one(sql, values);
    const auto value = [&row](const char *name) {
        return row ? row->value(QLatin1String(name)).toLongLong() : 0;
    };
    const qint64 productive = value("productive");
    const qint64 neutral = value("neutral");
    const qint64 unproductive = value("unproductive");
    const qint64 unknown = value("unknown");
    return QJsonObject{
        {QStringLiteral("fromUtc"), isoUtc(from)},
        {QStringLiteral("toUtc"), isoUtc(to)},
        {QStringLiteral("totalSeconds"), productive + neutral + unproductive + unknown},
        {QStringLiteral("productiveSeconds"), productive},
        {QStringLiteral("neutralSeconds"), neutral},
        {QStringLiteral("unproductiveSeconds"), unproductive},
        {QStringLiteral("unknownSeconds"), unknown}};
}

void seedDemoActivity(Database &db, const QDateTime &now)
{
    ActivityStore store(db);
    FleetStore fleet(db);
    const QList<FleetMachine> machines = fleet.all();
    const QDate today = now.toUTC().date();
    for (int n = 0; n < machines.size(); ++n) {
        for (int day = 14; day >= 0; --day) {
            const QDate date = today.addDays(-day);
            if (date.dayOfWeek() > 5)
                continue;
            for (int hour = 8; hour < 17; ++hour) {
                const QDateTime start(date, QTime(hour, 0), QTimeZone::utc());
                if (start.addSecs(3600) > now)
                    break;
                // A steady spread that differs by machine, day and hour; lunch is quieter.
                const int mix = (n * 7 + day * 3 + hour * 5) % 11;
                const int active = hour == 12 ? 1500 : 3000 + (mix * 53) % 480;
                ActivityStore::Sample s;
                s.vmId = machines.at(n).id;
                s.hourUtc = start;
                s.productiveSeconds = active * (50 + mix * 2) / 100;
                s.neutralSeconds = active * (20 + (10 - mix)) / 100;
                s.unproductiveSeconds = active * (4 + mix % 5) / 100;
                s.unknownSeconds = qMax(0, active - s.productiveSeconds - s.neutralSeconds -
                                               s.unproductiveSeconds);
                store.record(s);
            }
        }
    }
}

} // namespace sim
