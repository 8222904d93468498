#include "areas/media/media_area.h"

#include "areas/fleet/fleet_area.h"
#include "areas/media/media_items.h"
#include "core/db/database.h"

namespace sim {

namespace {

// Recordings (5-minute clips) and screenshots waiting to be saved, spread over the last 30
// hours so that they fall on both sides of midnight; the oldest are past the 24-hour mark.
void seedDemoMedia(Database &db, const QDateTime &now)
{
    MediaItemStore media(db);
    quint64 n = 0;
    for (const WorkstationSeed &w : demoWorkstations()) {
        const QString vmId = seedId(QStringLiteral("vm:") + w.code);
        for (int i = 0; i < 12; ++i, ++n) {
            MediaItem m;
            m.kind = QStringLiteral("Recording");
            m.key = seedId(QStringLiteral("recording:%1").arg(n)).remove(QLatin1Char('-'));
            m.virtualMachineId = vmId;
            m.employeeName = w.employeeName;
            m.vmName = w.name;
            m.capturedUtc = now.addSecs(-qint64(30 * 3600) + i * 9000 + qint64(n % 7) * 300);
            m.fileExtension = i == 5 ? QStringLiteral("webm") : QStringLiteral("mp4");
            if (i == 7 && w.code == QLatin1String("VM-0043"))
                m.fileExtension = QString(); // an agent that sent no extension
            m.sizeBytes = 300 * 1024 + qint64((n * 7919) % 2700) * 1024;
            m.contentSeed = n + 1;
            media.insert(m);
        }
        for (int i = 0; i < 16; ++i, ++n) {
            MediaItem m;
            m.kind = QStringLiteral("Screenshot");
            const QDateTime at = now.addSecs(-qint64(28 * 3600) + i * 6300 + qint64(n % 5) * 60);
            m.key = QStringLiteral("screenshots/%1/%2/%3.png")
                        .arg(w.code, at.toString(QStringLiteral("yyyy/MM/dd")),
                             seedId(QStringLiteral("screenshot:%1").arg(n)));
            m.virtualMachineId = vmId;
            m.employeeName = w.employeeName;
            m.vmName = w.name;
            m.capturedUtc = at;
            m.fileExtension = QStringLiteral("png");
            m.sizeBytes = 20 * 1024 + qint64((n * 104729) % 130) * 1024;
            m.contentSeed = n + 1;
            media.insert(m);
        }
    }
}

} // namespace

void MediaArea::seed(SeedContext &seed)
{
    if (seed.kind() == SeedKind::Demo)
        seedDemoMedia(seed.db, seed.now);
}

} // namespace sim
