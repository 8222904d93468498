// Applies status pushes to a large fleet model, as the live status feed does, and prints how
// many pushes a second the model takes (with a view-like listener on dataChanged).
//
//   bench_fleet_push [machines=2000] [pushes=10000]

#include "live/fleet_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A missing argument takes the default; text that is not a number gives 0.
    const int machines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int pushes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;

    // The model has no API client, and its entries are set directly rather than loaded.
    FleetModel model(nullptr);
    QList<FleetEntry> entries;
    for (int n = 0; n < machines; ++n) {
        entries.append(FleetEntry::fromRecord(
            {{QStringLiteral("id"), QStringLiteral("vm-%1").arg(n)},
             {QStringLiteral("employeeName"), QStringLiteral("Employee %1").arg(n)},
             {QStringLiteral("status"), QStringLiteral("Online")}}));
    }
    model.setEntries(entries);
    qint64 touched = 0;
    // Each change reads the status label, as a view row would. touched is printed so the
    // listener's work is kept.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex &from, const QModelIndex &, const QList<int> &roles) {
                         touched +=
                             model.data(from, FleetModel::StatusLabelRole).toString().size() +
                             roles.size();
                     });

    static const char *statuses[] = {"Online", "Reconnecting", "Offline", "Error"};
    QList<QJsonObject> changes;
    changes.reserve(pushes);
    const QString seen = QStringLiteral("2026-03-01T10:00:00.000Z");
    for (int i = 0; i < pushes; ++i) {
        // Multiplying by 7919 spreads the pushes across the fleet. With 2000 machines, push 1 goes
        // to vm-1919 and push 2 to vm-1838.
        QJsonObject change{
            {QStringLiteral("id"), QStringLiteral("vm-%1").arg((i * 7919) % machines)},
            {QStringLiteral("status"), QLatin1String(statuses[i % 4])}};
        // Every other push also carries lastSeenUtc, and the statuses repeat every four pushes.
        if (i % 2 == 0)
            change.insert(QStringLiteral("lastSeenUtc"), seen);
        changes.append(change);
    }

    // Only the applying is timed; building the changes happens before the clock starts.
    QElapsedTimer clock;
    clock.start();
    int applied = 0;
    for (const QJsonObject &change : std::as_const(changes))
        applied += model.applyStatusChange(change);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("fleet of %d, %d pushes applied in %.3f ms: %.0f pushes/s (listener work %lld)\n",
                machines, applied, seconds * 1000, applied / seconds, touched);
    return 0;
}
