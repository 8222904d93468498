#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QFile;

// Everything the host needs from the operating system that portable Qt does not give.
// Windows and Linux each have one implementation file.
namespace platform {

// A failed system call, carrying the system's own error text.
class SystemError : public std::runtime_error
{
public:
    explicit SystemError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// Set once at start, before other threads run: large blocks (decoded video frames, pictures)
// go back to the system as soon as they are freed, so that a closed live view gives back its
// memory even though the media engine's threads allocated it.
void tuneAllocator();
// Gives memory freed in large amounts (a closed live view's) back to the system; the
// allocator of some systems keeps it for the thread that used it otherwise.
void releaseFreedMemory();

// The system's text for the calling thread's last error (errno / GetLastError).
QString lastErrorText();

// %APPDATA% on Windows, $XDG_CONFIG_HOME (or ~/.config) elsewhere.
QString roamingAppDataDir();

// The computer's name (COMPUTERNAME on Windows, the host name elsewhere); nullopt when the
// system does not give one.
std::optional<QString> computerName();

// Free bytes on the volume that holds `folder`. Throws SystemError.
quint64 volumeFreeSpace(const QString &folder);

// Whether `path` is a full folder path: drive or UNC prefix plus a root separator on Windows,
// a leading "/" elsewhere.
bool isFullFolderPath(const QString &path);

// Flushes an open file's data to the disk. Throws SystemError.
void syncFile(QFile &file);

// Renames `from` over `to` so that the new directory entry is durable when this returns
// (write-through replace on Windows; rename and a sync of the parent folder on POSIX).
// Throws SystemError.
void replaceFileDurably(const QString &from, const QString &to);

// SHA-256 through the system's optimised implementation (CNG on Windows, OpenSSL's
// libcrypto elsewhere); several times faster than a portable one on large files.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
    QString hexResult();

    static QString hash(const QByteArray &bytes);

private:
    void *m_state = nullptr;
};

// Per-user start at login, launching `executable` with "--minimized".
class Autostart
{
public:
    virtual ~Autostart() = default;
    virtual bool isEnabled() = 0;              // throws SystemError
    virtual void setEnabled(bool enabled) = 0; // throws SystemError
};

// The Run-list entry on Windows; an XDG autostart entry under `configDir`/autostart elsewhere.
// `configDir` is ignored on Windows.
std::unique_ptr<Autostart> makeAutostart(const QString &entryName, const QString &executable,
                                         const QString &configDir);

// Lets the process we hand a second launch over to take the foreground (Windows only).
void allowOtherProcessToActivate();

// Whether the process at the other end of a connected local socket (`handle`: the socket's
// descriptor, a named pipe's handle on Windows) runs as the current user. False when the
// system cannot tell.
bool peerIsCurrentUser(qintptr handle);

// A program the system's desktop runs to learn of a change (a desktop database update).
struct SystemTool
{
    QString program;
    QStringList arguments;
};

// Registers `executable` as the current user's handler of `scheme:` addresses, started with
// the address as its one argument; no administrator rights needed. Windows: the key
// Software\Classes\<scheme> of the current user. Elsewhere: the desktop entry
// <scheme>-url-handler.desktop in $XDG_DATA_HOME/applications (~/.local/share/applications),
// written atomically and only when it differs. Idempotent. Answers the tools to run
// afterwards, in the background, for the desktop to take the entry as the scheme's handler
// (none on Windows, none when nothing changed). Throws SystemError.
std::vector<SystemTool> registerUrlScheme(const QString &scheme, const QString &name,
                                          const QString &executable);

} // namespace platform
