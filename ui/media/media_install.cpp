#include "media/media_install.h"

#include "media/media_archive_sync.h"
#include "shell/shell_registry.h"

#include <QUrl>

namespace media {

void install(ShellRegistry &registry)
{
    // The process's one sync: it outlives the window and keeps its session counters.
    registry.addFeed([] { MediaArchiveSync::instance()->startDetached(); },
                     [] { MediaArchiveSync::instance()->stop(); });
    // Until the recordings and screenshots browsers exist, both pages show saving to this
    // computer.
    const QUrl archivePage(QStringLiteral("qrc:/VeltraTeam/Media/MediaArchivePage.qml"));
    registry.setPageSource(QStringLiteral("recordings"), archivePage);
    registry.setPageSource(QStringLiteral("screenshots"), archivePage);
}

} // namespace media
