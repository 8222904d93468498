/*
 * Linux side of the platform layer: POSIX calls, XDG desktop files, glibc allocator controls and
 * OpenSSL's digest API. Failing system calls become SystemError carrying strerror's text, read
 * from errno before anything can overwrite it; peerIsCurrentUser answers false instead, and Sha256
 * aborts the process if the digest cannot start. The autostart entry and the URL handler entry
 * both quote the executable through desktopExecArgument and are written through QSaveFile, so a
 * failed write leaves any earlier entry as it was.
 */
#include "host/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Quotes one argument of a desktop entry's Exec key, then escapes it as a string value.
QString desktopExecArgument(const QString &arg)
{
    QString quoted;
    quoted.reserve(arg.size() + 2);
    quoted += QLatin1Char('"');
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Two layers of escaping: Exec quoting first puts a backslash before ", `, $ and \, then the
    // string-value rule doubles every backslash, the added ones too. For /a$b the first pass gives
    // "/a\$b" and this line gives "/a\\$b".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // A single % would start a field code such as %u; %% stands for a literal percent sign.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

// $XDG_DATA_HOME, else ~/.local/share.
QString userDataDir()
{
    const QString xdg = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // A relative value is ignored, as the XDG base directory rules require.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

class XdgAutostart final : public Autostart
{
public:
    // The entry lives at configDir/autostart/<entryName>.desktop; m_executable is used only when
    // writing it.
    XdgAutostart(const QString &entryName, const QString &executable, const QString &configDir)
        : m_file(QDir(configDir).filePath(QStringLiteral("autostart/%1.desktop").arg(entryName)))
        , m_executable(executable)
    {}

    // No file means off. A present file counts as on unless its [Desktop Entry] group sets
    // Hidden=true or X-GNOME-Autostart-enabled=false; keys in other groups and the Exec line are
    // not checked.
    bool isEnabled() override
    {
        QFile file(m_file);
        if (!file.exists())
            return false;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw SystemError(file.errorString());
        bool inEntry = false;
        bool enabled = true;
        while (!file.atEnd()) {
            // Trimming lets indented keys and CRLF line ends still match.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inEntry = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inEntry)
                continue;
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
                enabled = false;
            if (key == QLatin1String("X-GNOME-Autostart-enabled") &&
                value == QLatin1String("false"))
                enabled = false;
        }
        return enabled;
    }

    void setEnabled(bool enabled) override
    {
        // Turning off deletes the entry; an entry that is already gone is not an error.
        if (!enabled) {
            QFile file(m_file);
            if (file.exists() && !file.remove())
                throw SystemError(file.errorString());
            return;
        }
        const QString dir = QFileInfo(m_file).absolutePath();
        if (!QDir().mkpath(dir))
            throw SystemError(QStringLiteral("cannot create %1").arg(dir));
        // QSaveFile writes to a temporary file and renames it over the entry on commit; the whole
        // entry is rewritten each time.
        QSaveFile file(m_file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw SystemError(file.errorString());
        const QString entry = QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=VeltraTeam\n"
                                             "Exec=%1 --minimized\n"
                                             "Terminal=false\n"
                                             "X-GNOME-Autostart-enabled=true\n")
                                  .arg(desktopExecArgument(m_executable));
        file.write(entry.toUtf8());
        if (!file.commit())
            throw SystemError(file.errorString());
    }

private:
    QString m_file;
    QString m_executable;
};

} // namespace

void tuneAllocator()
{
#ifdef __GLIBC__
    // glibc raises its threshold for serving a block from its own mapping each time such a
    // block is freed, up to 32 MB; after a few video frames every frame comes from the
    // per-thread arenas, which keep the memory after the frames are freed. A fixed threshold
    // keeps frames (over a megabyte each) in mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // The media engine's threads each allocate from an arena of their own; what they freed
    // stays there until trimmed.
    malloc_trim(0);
#endif
}

QString lastErrorText()
{
    // Must be called straight after the failing call, before anything else can change errno.
    return errnoText(errno);
}

QString roamingAppDataDir()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as in userDataDir.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(xdg)))
        return QFile::decodeName(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

std::optional<QString> computerName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

quint64 volumeFreeSpace(const QString &folder)
{
    struct statvfs st;
    if (::statvfs(nativePath(folder).constData(), &st) != 0)
        throw SystemError(lastErrorText());
    // f_bavail counts blocks open to unprivileged users; f_frsize is the block size, so 1000
    // blocks of 4096 bytes give 4096000. Both are widened before multiplying so the product cannot
    // overflow a narrower type.
    return quint64(st.f_bavail) * quint64(st.f_frsize);
}

bool isFullFolderPath(const QString &path)
{
    // Only the leading slash is checked; "..", empty or missing folders still pass.
    return path.startsWith(u'/');
}

void syncFile(QFile &file)
{
    // handle() is -1 for a file that is not open; fsync then fails and this throws.
    if (::fsync(file.handle()) != 0)
        throw SystemError(lastErrorText());
}

void replaceFileDurably(const QString &from, const QString &to)
{
    // rename replaces `to` in one step, but only within one file system; a move across file
    // systems fails and throws.
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        throw SystemError(lastErrorText());
    // The rename is durable only once the folder's entry is on disk too.
    const QByteArray dir = nativePath(QFileInfo(to).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(lastErrorText());
    const int rc = ::fsync(fd);
    // errno is saved first because close may change it.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw SystemError(errnoText(err));
}

std::unique_ptr<Autostart> makeAutostart(const QString &entryName, const QString &executable,
                                         const QString &configDir)
{
    return std::make_unique<XdgAutostart>(entryName, executable, configDir);
}

// Nothing to allow on Linux.
void allowOtherProcessToActivate() {}

bool peerIsCurrentUser(qintptr handle)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the credentials the peer had when it connected; on a socket that does not
    // support it the call fails and the answer is false.
    if (::getsockopt(int(handle), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

std::vector<SystemTool> registerUrlScheme(const QString &scheme, const QString &name,
                                          const QString &executable)
{
    const QString folder = userDataDir() + QStringLiteral("/applications");
    const QString entryName = scheme + QStringLiteral("-url-handler.desktop");
    const QString path = folder + QLatin1Char('/') + entryName;
    const QString mimeType = QStringLiteral("x-scheme-handler/") + scheme;
    // Shown in no menu: it only tells the desktop which program opens the scheme's addresses.
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Exec=%2 %u\n"
                                            "Terminal=false\n"
                                            "NoDisplay=true\n"
                                            "MimeType=%3;\n")
                                 .arg(name, desktopExecArgument(executable), mimeType)
                                 .toUtf8();
    QFile current(path);
    // An unchanged entry returns no tools, so the desktop tools run only after a real change; a
    // missing or unreadable file falls through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == entry)
        return {};
    current.close();
    if (!QDir().mkpath(folder))
        throw SystemError(QStringLiteral("cannot create %1").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SystemError(file.errorString());
    file.write(entry);
    if (!file.commit())
        throw SystemError(file.errorString());
    // xdg-mime makes the entry the default for the scheme's MIME type; update-desktop-database
    // rebuilds the folder's MimeType cache.
    return {
        {QStringLiteral("xdg-mime"), {QStringLiteral("default"), entryName, mimeType}},
        {QStringLiteral("update-desktop-database"), {folder}},
    };
}

Sha256::Sha256()
    : m_state(EVP_MD_CTX_new())
{
    // qFatal ends the process, so later methods can assume m_state is ready.
    if (!m_state || !EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(m_state), EVP_sha256(), nullptr))
        qFatal("SHA-256 is not available");
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_state));
}

void Sha256::addData(const char *data, qsizetype size)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_state), data, size_t(size));
}

QString Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-256 yields 32 bytes, which toHex turns into 64 lower-case digits; the context is
    // finalised, so further calls on this object are not meaningful.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_state), digest, &length);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace platform
