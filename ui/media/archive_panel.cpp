/*
 * Builds the "Save to this computer" panel from the sync engine's state. Pure functions in
 * archive_panel work out the tone, alert, summary and progress lines from the server status, with
 * the clock, locale and time zone passed in. ArchivePanelController exposes them as QML properties
 * that all notify through one changed signal, which is forwarded from the engine's statusChanged.
 * Its actions run as coroutines through tasks::start, and each keeps its failure in m_error. The
 * status poll runs only while the panel is active.
 */
#include "media/archive_panel.h"

#include "core/desktop_bridge.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "media/media_archive_sync.h"
#include "media/media_log.h"

#include <QSysInfo>
#include <QTimeZone>

namespace {

// 24 hours in seconds, the threshold after which a pending file counts as late.
constexpr qint64 lateAfterSeconds = 24 * 3600;

QString bold(const QString &text)
{
    // Escaping happens before the tags are added, so a value containing '<' shows literally inside
    // the rich text.
    return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
}

} // namespace

namespace archive_panel {

namespace {

bool isLate(const ArchiveServerStatus &s, const QDateTime &now)
{
    // Strictly more than 86400 seconds: a file pending exactly 24 hours is not late yet, one
    // second more is. An invalid time (nothing pending) is never late.
    return s.oldestPendingUtc.isValid() && s.oldestPendingUtc.secsTo(now) > lateAfterSeconds;
}

} // namespace

Tone tone(const std::optional<ArchiveServerStatus> &server, bool hasFolder, const QDateTime &now)
{
    // Red outranks amber. With no status loaded yet the tone is green.
    if (server && (server->intakePaused || isLate(*server, now)))
        return Tone::Red;
    // Example: 3 recordings and 0 screenshots pending with no folder gives amber; the same with a
    // folder chosen gives green.
    if (server && server->pendingRecordings + server->pendingScreenshotFiles > 0 && !hasFolder)
        return Tone::Amber;
    return Tone::Green;
}

QString alert(const std::optional<ArchiveServerStatus> &server, const QDateTime &now)
{
    if (!server)
        return {};
    // Checked in the same order as tone(), so the alert shown matches the red cause that wins.
    if (server->intakePaused) {
        return QStringLiteral(" The server is low on space (") +
               formatBytes(double(server->serverFreeBytes)) +
               QStringLiteral(" free), so new recordings and screenshots are paused on the "
                              "employee computers. Save and clear to resume.");
    }
    if (isLate(*server, now)) {
        return QStringLiteral(" Some recordings or screenshots have waited more than 24 hours to "
                              "be saved. They stay on the server until a computer saves them.");
    }
    return {};
}

QString lastSavedText(const QDateTime &utc, const QLocale &locale, const QTimeZone &zone)
{
    if (!utc.isValid())
        return QStringLiteral("never");
    // Example: 13:07:42 UTC shown in a UTC+1 zone with a short format of "HH:mm:ss" reads "Mar 5,
    // 14:07". A short format that has no seconds is left unchanged.
    const QDateTime local = utc.toTimeZone(zone);
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") +
           locale.toString(local.time(),
                           locale.timeFormat(QLocale::ShortFormat)
                               .replace(QLatin1String(":mm:ss"), QLatin1String(":mm")));
}

QString summary(const std::optional<ArchiveServerStatus> &server, const QLocale &locale,
                const QTimeZone &zone)
{
    // The status is absent only until the engine has read it once.
    if (!server)
        return QStringLiteral("Loading…");
    const ArchiveServerStatus &s = *server;
    QString text =
        QStringLiteral("Waiting to be saved: ") + bold(locale.toString(s.pendingRecordings)) +
        QStringLiteral(" recordings (") +
        formatBytes(double(s.pendingRecordingBytes)).toHtmlEscaped() + QStringLiteral(") and") +
        QLatin1Char(' ') + bold(locale.toString(s.pendingScreenshotFiles)) +
        QStringLiteral(" screenshots.") + QLatin1Char(' ') + QStringLiteral("Last saved: ") +
        bold(lastSavedText(s.lastSavedUtc, locale, zone));
    // The device name is escaped because the summary is rendered as rich text.
    if (!s.lastSavedDevice.isEmpty())
        text += QStringLiteral(" on ") + s.lastSavedDevice.toHtmlEscaped();
    text += QLatin1Char('.');
    // A total of 0 leaves the free-space sentence out.
    if (s.serverTotalBytes > 0) {
        text += QStringLiteral(" Server space free: ") + formatBytes(double(s.serverFreeBytes)) +
                QStringLiteral(" of ") + formatBytes(double(s.serverTotalBytes)) + QLatin1Char('.');
    }
    text += QLatin1Char(' ') +
            QStringLiteral("Saved files are removed from the server 24 hours after they were "
                           "captured.");
    return text;
}

QString sessionLine(int files, qint64 bytes, const QLocale &locale)
{
    // Zero or a negative count gives an empty line, so nothing shows before the first saved file.
    if (files <= 0)
        return {};
    return QLatin1Char(' ') + locale.toString(files) + QStringLiteral(" saved (") +
           formatBytes(double(bytes)) + QStringLiteral(") since the app started");
}

QString progressLine(int files, qint64 bytes, const QLocale &locale)
{
    // Only exactly one file is singular; 0 reads "0 files".
    return (files == 1 ? QStringLiteral("1 file")
                       : locale.toString(files) + QStringLiteral(" files")) +
           QStringLiteral(" (") + formatBytes(double(bytes)) +
           QStringLiteral(") saved in this pass so far");
}

QString autostartLabel(const QString &productType)
{
    const QString rest = QStringLiteral(" (keeps saving in the background)");
    if (productType == u"windows")
        return QStringLiteral(" Start with Windows") + rest;
    // Both "macos" and "osx" get the macOS wording.
    if (productType == u"macos" || productType == u"osx")
        return QStringLiteral(" Open at login") + rest;
    return QStringLiteral(" Start at login") + rest;
}

} // namespace archive_panel

// Uses the process-wide engine and bridge; the other constructor lets tests pass their own.
ArchivePanelController::ArchivePanelController(QObject *parent)
    : ArchivePanelController(MediaArchiveSync::instance(), DesktopBridge::instance(), parent)
{}

ArchivePanelController::ArchivePanelController(MediaArchiveSync *sync, DesktopBridge *bridge,
                                               QObject *parent)
    : QObject(parent)
    , m_sync(sync)
    , m_bridge(bridge)
    , m_poll([sync = QPointer<MediaArchiveSync>(sync)]() -> QCoro::Task<> {
        // The QPointer copy keeps the poll from using a deleted engine; once it is gone, the poll
        // gets a task that ends at once.
        return sync ? sync->refreshServerStatus() : []() -> QCoro::Task<> { co_return; }();
    })
{
    // Every property except active and autostartText notifies on changed, so one engine update
    // refreshes the whole panel.
    connect(sync, &MediaArchiveSync::statusChanged, this, &ArchivePanelController::changed);
    m_poll.setInterval(std::chrono::milliseconds(outsideHostPollMs));
}

void ArchivePanelController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    if (!active) {
        // Hiding the panel stops polling; showing it again starts the poll anew.
        m_poll.stop();
        return;
    }
    if (insideHost()) {
        // Inside the host the status is requested through the poll guard instead of starting the
        // one-minute poll, and the start-at-login state is read.
        m_poll.request();
        tasks::start(this, readAutostart(), lcMedia(), "read the start-at-login setting");
    } else {
        m_poll.start();
    }
}

QString ArchivePanelController::autostartText() const
{
    return archive_panel::autostartLabel(QSysInfo::productType());
}

QString ArchivePanelController::toneName() const
{
    // Reads the injectable clock so tests can decide whether files are late.
    switch (archive_panel::tone(m_sync->server(), m_sync->hasFolder(), m_now())) {
    case archive_panel::Tone::Red:
        return QStringLiteral("red");
    case archive_panel::Tone::Amber:
        return QStringLiteral("amber");
    case archive_panel::Tone::Green:
        // Green falls through to the return after the switch, which also gives every path a return
        // value.
        break;
    }
    return QStringLiteral("green");
}

QString ArchivePanelController::alertText() const
{
    return archive_panel::alert(m_sync->server(), m_now());
}

QString ArchivePanelController::summaryText() const
{
    // Uses the default locale and the time zone's default, the system zone.
    return archive_panel::summary(m_sync->server(), QLocale());
}

bool ArchivePanelController::insideHost() const
{
    return m_bridge && m_bridge->isAvailable();
}

bool ArchivePanelController::hasFolder() const
{
    return m_sync->hasFolder();
}

QString ArchivePanelController::folder() const
{
    return m_sync->folderText();
}

bool ArchivePanelController::running() const
{
    return m_sync->isRunning();
}

QString ArchivePanelController::progressText() const
{
    // Empty when no pass is running, so stale pass counts never show.
    if (!m_sync->isRunning())
        return {};
    return archive_panel::progressLine(m_sync->passFiles(), m_sync->passBytes(), QLocale());
}

QString ArchivePanelController::sessionText() const
{
    return archive_panel::sessionLine(m_sync->savedThisSession(), m_sync->savedBytesThisSession(),
                                      QLocale());
}

QString ArchivePanelController::errorText() const
{
    // The panel's own failure wins; saveNow and chooseFolder clear it, so after that the engine's
    // last error shows again.
    return m_error.isEmpty() ? m_sync->lastError() : m_error;
}

void ArchivePanelController::setError(const QString &text)
{
    m_error = text;
    emit changed();
}

void ArchivePanelController::saveNow()
{
    setError({});
    tasks::start(this, runSaveNow(), lcMedia(), "save now");
}

void ArchivePanelController::chooseFolder()
{
    setError({});
    tasks::start(this, runChooseFolder(), lcMedia(), "choose the folder");
}

void ArchivePanelController::toggleAutostart()
{
    // Ignored while a switch is in flight or when the state is unknown, since the wanted value is
    // the opposite of a known state.
    if (m_autostartBusy || !m_autostart)
        return;
    tasks::start(this, runToggleAutostart(), lcMedia(), "switch start at login");
}

QCoro::Task<> ArchivePanelController::runSaveNow()
{
    const QPointer<ArchivePanelController> self(this);
    QString failure;
    try {
        // The controller may be destroyed while this waits, so afterwards it is only reached
        // through self.
        co_await m_sync->runPass();
    } catch (const UserError &e) {
        failure = e.message();
    } catch (const std::exception &) {
        co_return; // the engine is gone
    }
    // An empty message sets nothing, and the engine's own error stays visible.
    if (self && !failure.isEmpty())
        self->setError(failure);
}

QCoro::Task<> ArchivePanelController::runChooseFolder()
{
    const QPointer<ArchivePanelController> self(this);
    QString failure;
    try {
        co_await m_sync->chooseFolder();
    } catch (const UserError &e) {
        failure = e.message();
    } catch (const std::exception &) {
        co_return;
    }
    if (self && !failure.isEmpty())
        self->setError(failure);
}

QCoro::Task<> ArchivePanelController::readAutostart()
{
    const QPointer<ArchivePanelController> self(this);
    std::optional<bool> state;
    try {
        state = co_await m_bridge->autostartEnabled();
    } catch (const UserError &) {
        // The check box stays hidden when the state cannot be read.
    }
    if (!self)
        co_return;
    // A failed read leaves the state empty, so autostartKnown turns false.
    m_autostart = state;
    emit changed();
}

QCoro::Task<> ArchivePanelController::runToggleAutostart()
{
    const QPointer<ArchivePanelController> self(this);
    // The opposite of the state shown; this only runs when the state is known.
    const bool wanted = !m_autostart.value_or(false);
    // Set and announced before awaiting, so the check box shows busy and a second click is
    // ignored.
    m_autostartBusy = true;
    emit changed();
    std::optional<bool> answered;
    QString failure;
    try {
        answered = co_await m_bridge->setAutostart(wanted);
    } catch (const UserError &e) {
        failure = e.message();
    }
    if (!self)
        co_return;
    m_autostartBusy = false;
    // Without an answer the state shown before is kept.
    if (answered)
        m_autostart = answered;
    // Written directly rather than through setError so that only one changed signal fires, after
    // every field is updated.
    if (!failure.isEmpty())
        m_error = failure;
    emit changed();
}
