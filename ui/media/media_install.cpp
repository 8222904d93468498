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
    registry.setPageSource(QStringLiteral("recordings"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Media/RecordingsPage.qml")));
    // Until the screenshots browser exists, its page shows saving to this computer.
    registry.setPageSource(QStringLiteral("screenshots"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Media/MediaArchivePage.qml")));
}

} // namespace media
