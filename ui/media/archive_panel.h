#pragma once

#include "core/poll_guard.h"
#include "media/media_archive_types.h"
#include "shell/design/format_bytes.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimeZone>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <optional>

class DesktopBridge;
class MediaArchiveSync;

// The texts and colour of the "Save to this computer" panel, from the engine's state.
namespace archive_panel {

enum class Tone { Green, Amber, Red };

// Red when intake is paused or the oldest pending file waited over 24 hours; amber when
// something waits and no folder is chosen; green otherwise.
Tone tone(const std::optional<ArchiveServerStatus> &server, bool hasFolder, const QDateTime &now);
// The intake-paused or late-files alert, or an empty text.
QString alert(const std::optional<ArchiveServerStatus> &server, const QDateTime &now);
// The summary sentence (rich text, numbers in bold), or "Loading…" before the first status.
QString summary(const std::optional<ArchiveServerStatus> &server, const QLocale &locale,
                const QTimeZone &zone = QTimeZone::systemTimeZone());
// The last-saved time: short month, day, hour and minute, or "never".
QString lastSavedText(const QDateTime &utc, const QLocale &locale, const QTimeZone &zone);
// " N saved (X) since the app started", or empty before the first saved file.
QString sessionLine(int files, qint64 bytes, const QLocale &locale);
// What the pass in flight has saved so far.
QString progressLine(int files, qint64 bytes, const QLocale &locale);
// The start-at-login check box, in the words of the system it runs on (`QSysInfo::productType`
// form: "windows", "macos", anything else): " Start with Windows (keeps saving in the
// background)", " Open at login (…)" on macOS, " Start at login (…)" elsewhere.
QString autostartLabel(const QString &productType);

} // namespace archive_panel

// The controller of the "Save to this computer" panel: it reads the process's sync engine,
// runs the panel's actions and keeps the panel's own last failure.
class ArchivePanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString tone READ toneName NOTIFY changed)
    Q_PROPERTY(QString alertText READ alertText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool insideHost READ insideHost NOTIFY changed)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString sessionText READ sessionText NOTIFY changed)
    Q_PROPERTY(bool autostartKnown READ autostartKnown NOTIFY changed)
    Q_PROPERTY(bool autostartEnabled READ autostartEnabled NOTIFY changed)
    Q_PROPERTY(bool autostartBusy READ autostartBusy NOTIFY changed)
    Q_PROPERTY(QString autostartText READ autostartText CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    static constexpr int outsideHostPollMs = 60'000;

    explicit ArchivePanelController(QObject *parent = nullptr);
    // Tests give their own engine and bridge.
    ArchivePanelController(MediaArchiveSync *sync, DesktopBridge *bridge,
                           QObject *parent = nullptr);

    // The panel is shown: the status is read once (and every minute outside the host), and
    // inside the host the start-at-login state is asked for.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QString toneName() const;
    QString alertText() const;
    QString summaryText() const;
    bool insideHost() const;
    bool hasFolder() const;
    QString folder() const;
    bool running() const;
    QString progressText() const;
    QString sessionText() const;
    bool autostartKnown() const { return m_autostart.has_value(); }
    bool autostartEnabled() const { return m_autostart.value_or(false); }
    bool autostartBusy() const { return m_autostartBusy; }
    QString autostartText() const;
    QString errorText() const;

    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void chooseFolder();
    // The check box was clicked: asks for the opposite of the state shown.
    Q_INVOKABLE void toggleAutostart();

    // For tests: the clock the colour and alerts compare with.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void activeChanged();
    void changed();

private:
    [[nodiscard]] QCoro::Task<> runSaveNow();
    [[nodiscard]] QCoro::Task<> runChooseFolder();
    [[nodiscard]] QCoro::Task<> runToggleAutostart();
    [[nodiscard]] QCoro::Task<> readAutostart();
    void setError(const QString &text);

    QPointer<MediaArchiveSync> m_sync;
    QPointer<DesktopBridge> m_bridge;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    PollGuard m_poll; // the service's save status, never twice at once
    bool m_active = false;
    std::optional<bool> m_autostart;
    bool m_autostartBusy = false;
    QString m_error;
};
