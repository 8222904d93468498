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
    registry.setPageSource(QStringLiteral("screenshots"),
                           QUrl(QStringLiteral("qrc:/VeltraTeam/Media/ScreenshotsPage.qml")));
}

} // namespace media
