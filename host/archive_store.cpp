/*
 * Validates archive paths and writes files into the chosen archive folder, so the target is only
 * ever replaced by a fully written and flushed file. setFolder proves a folder is usable by
 * creating it and writing a probe file, then saves it to the settings and to the shared
 * ArchiveState; restore and clearFolder use the same pair. writeFile needs a chosen folder and
 * checks the relative path and the free space. It then writes a ".part" file next to the target,
 * flushes it, compares it with the body and moves it over the target. When that comparison fails,
 * readBack supplies the size and digest of what the disk actually holds.
 */
#include "host/archive_store.h"

#include "host/platform/platform.h"
#include "host/stored_settings.h"
#include "names/windows_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

// One mebibyte per read, used by both comparing passes.
constexpr qint64 readChunk = 1 << 20;

bool isControl(char32_t c)
{
    // C0 controls, DEL and the C1 range 0x80 to 0x9f all count.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isReservedCharacter(char32_t c)
{
    // The characters Windows forbids in a name. "/" is absent because callers have already split
    // the path on it.
    switch (c) {
    case U'"':
    case U'*':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
        return true;
    default:
        return isControl(c);
    }
}

// A segment is refused when it is empty, "." or "..", longer than maxSegmentBytes in UTF-8, ends
// in a space or dot, holds a reserved or control character, or names a Windows device such as
// "aux.png". For the byte limit, a segment of 60 two-byte letters is exactly 120 bytes and passes.
bool isUnsafeSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return true;
    if (segment.toUtf8().size() > ArchiveStore::maxSegmentBytes)
        return true;
    if (segment.endsWith(u' ') || segment.endsWith(u'.'))
        return true;
    for (char32_t c : segment.toUcs4())
        if (isReservedCharacter(c))
            return true;
    return windows_names::isReservedDeviceName(segment);
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // On other systems the path goes through Qt's file-name encoding, so std::filesystem sees the
    // same bytes QFile would.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString systemText(const std::error_code &ec)
{
    return QString::fromLocal8Bit(ec.message());
}

void writeWholeFile(QFile &file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A short write only advances the pointer. A result of zero counts as a failure too, which
        // keeps the loop from spinning without progress.
        const qint64 n = file.write(data, left);
        if (n <= 0)
            throw ArchiveError(file.errorString());
        data += n;
        left -= n;
    }
}

// Reads the open file to its end a chunk at a time; answers the number of bytes read.
template<class F> quint64 readChunks(QFile &file, QByteArray &buffer, F &&onChunk)
{
    // The `offset` passed to the callback is the count before this chunk, so the callback can
    // index the same range of the body.
    quint64 total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw ArchiveError(file.errorString());
        if (n == 0)
            return total;
        onChunk(buffer.constData(), n, total);
        total += quint64(n);
    }
}

// From this size on a written file is compared with its body while it is flushed.
constexpr qsizetype overlappedCompareBytes = 4 * 1024 * 1024;

// True when the file at `path` holds exactly `body`; false when it differs or cannot be read.
bool holdsExactly(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QByteArray buffer(readChunk, Qt::Uninitialized);
    bool same = true;
    quint64 size = 0;
    try {
        size = readChunks(file, buffer, [&](const char *data, qint64 n, quint64 offset) {
            // Once a chunk differs or the file runs past the body, `same` stays false. Reading
            // still continues, so `size` ends up as the file's full length.
            same = same && offset + quint64(n) <= quint64(body.size()) &&
                   std::memcmp(data, body.constData() + offset, size_t(n)) == 0;
        });
    } catch (const ArchiveError &) {
        return false;
    }
    // A file that is a proper prefix of the body passes every chunk test, so the size comparison
    // decides that case.
    return same && size == quint64(body.size());
}

} // namespace

ArchiveWriteResult ArchiveStore::readBack(const QString &path, const QByteArray &body,
                                          const std::function<QString()> &bodyDigest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ArchiveError(file.errorString());
    QByteArray buffer(readChunk, Qt::Uninitialized);
    ArchiveWriteResult result;
    result.path = path;
    bool same = true;
    // The first pass only compares and does not hash, because in the equal case the digest
    // computed from the body can be used.
    result.size = readChunks(file, buffer, [&](const char *data, qint64 n, quint64 offset) {
        same = same && offset + quint64(n) <= quint64(body.size()) &&
               std::memcmp(data, body.constData() + offset, size_t(n)) == 0;
    });
    if (same && result.size == quint64(body.size())) {
        result.sha256 = bodyDigest();
        return result;
    }

    // The second pass runs only when the bytes differ: the file is read again from its start and
    // hashed, so the answer describes the file and not the body.
    if (!file.seek(0))
        throw ArchiveError(file.errorString());
    platform::Sha256 sha;
    result.size = readChunks(file, buffer,
                             [&](const char *data, qint64 n, quint64) { sha.addData(data, n); });
    result.sha256 = sha.hexResult();
    return result;
}

// Without a given source the platform's volume query is used; another source can be passed in.
ArchiveStore::ArchiveStore(ArchiveState &state, const StoredSettings &settings,
                           FreeSpaceSource freeSpace)
    : m_state(state)
    , m_settings(settings)
    , m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpaceSource(platform::volumeFreeSpace))
{}

void ArchiveStore::restore()
{
    // Propagates ArchiveError when the shared state is already poisoned.
    m_state.setFolder(m_settings.load());
}

std::optional<QString> ArchiveStore::folder()
{
    return m_state.folder();
}

QString ArchiveStore::setFolder(const QString &folder)
{
    if (!platform::isFullFolderPath(folder))
        throw ArchiveError(QStringLiteral("choose a full folder path"));

    // Creating the folder first lets a new folder be chosen; the isDir test below then refuses a
    // path that is not a directory.
    std::error_code ec;
    std::filesystem::create_directories(fsPath(folder), ec);
    if (ec)
        throw ArchiveError(QStringLiteral("cannot use that folder: ") + systemText(ec));
    if (!QFileInfo(folder).isDir())
        throw ArchiveError(QStringLiteral("cannot use that folder: ") +
                           systemText(std::make_error_code(std::errc::not_a_directory)));

    // A two-byte probe file proves the folder is writable. It is removed whether the write
    // succeeded or not.
    QFile probe(QDir(folder).filePath(QStringLiteral(".veltrateam-write-test")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate) || probe.write("ok", 2) != 2 ||
        !probe.flush()) {
        const QString text = probe.errorString();
        probe.close();
        probe.remove();
        throw ArchiveError(QStringLiteral("cannot write to that folder: ") + text);
    }
    probe.close();
    probe.remove();

    // The settings are saved before the shared state changes, so a failed save leaves the previous
    // folder in use.
    try {
        m_settings.save(folder);
    } catch (const platform::SystemError &e) {
        throw ArchiveError(e.text());
    }
    m_state.setFolder(folder);
    return folder;
}

void ArchiveStore::clearFolder()
{
    try {
        m_settings.save(std::nullopt);
    } catch (const platform::SystemError &e) {
        throw ArchiveError(e.text());
    }
    m_state.setFolder(std::nullopt);
}

quint64 ArchiveStore::freeSpace()
{
    // requireFolder throws when no folder is chosen, so free space is never asked of an empty
    // path.
    const QString folder = m_state.requireFolder();
    try {
        return m_freeSpace(folder);
    } catch (const platform::SystemError &e) {
        throw ArchiveError(e.text());
    }
}

QString ArchiveStore::quoteSegment(const QString &segment)
{
    QString out;
    out.reserve(segment.size() + 2);
    out += u'"';
    for (char32_t c : segment.toUcs4()) {
        switch (c) {
        case U'"':
            out += QLatin1String("\\\"");
            break;
        case U'\\':
            out += QLatin1String("\\\\");
            break;
        case U'\t':
            out += QLatin1String("\\t");
            break;
        case U'\r':
            out += QLatin1String("\\r");
            break;
        case U'\n':
            out += QLatin1String("\\n");
            break;
        case U'\0':
            out += QLatin1String("\\0");
            break;
        default:
            if (isControl(c))
                out += QStringLiteral("\\u{%1}").arg(uint(c), 0, 16);
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    out += u'"';
    return out;
}

QStringList ArchiveStore::checkRelativePath(const QString &relativePath)
{
    // Splitting on "/" gives empty segments for leading, trailing or doubled slashes, and
    // isUnsafeSegment refuses those. "shots/day1/a.png" gives three segments; seven would be too
    // many.
    const QStringList segments = relativePath.split(u'/');
    if (segments.size() < 1 || segments.size() > maxSegments)
        throw ArchiveError(QStringLiteral("path must have 1 to 6 segments"));
    for (const QString &segment : segments) {
        if (isUnsafeSegment(segment))
            throw ArchiveError(QStringLiteral("unsafe path segment: ") + quoteSegment(segment));
    }
    return segments;
}

QString ArchiveStore::partFileName(const QString &fileName)
{
    // A dot after the first character and before the last counts as an extension, so "a.png"
    // becomes "a.png.part". "noext" and ".hidden" become "noext.bin.part" and ".hidden.bin.part".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot > 0 && dot < fileName.size() - 1)
        return fileName + QStringLiteral(".part");
    return fileName + QStringLiteral(".bin.part");
}

ArchiveWriteResult ArchiveStore::writeFile(const QByteArray &body, const QString &relativePath)
{
    const QString folder = m_state.requireFolder();
    const QStringList segments = checkRelativePath(relativePath);
    const QString target = QDir::toNativeSeparators(QDir(folder).filePath(segments.join(u'/')));

    quint64 free = 0;
    try {
        free = m_freeSpace(folder);
    } catch (const platform::SystemError &e) {
        throw ArchiveError(e.text());
    }
    // The body plus the 2 GiB margin must fit. With 3 GiB free, a 1.5 GiB body is refused and the
    // message reports 3072 MB left.
    if (free < quint64(body.size()) + freeSpaceMargin)
        throw ArchiveError(
            QStringLiteral("not enough free space in the archive folder (%1 MB left)")
                .arg(free / 1048576ULL));

    const QFileInfo targetInfo(target);
    std::error_code ec;
    // Missing parent folders of the target are created. The part file goes into the same folder,
    // so the final move stays within one directory.
    std::filesystem::create_directories(fsPath(targetInfo.absolutePath()), ec);
    if (ec)
        throw ArchiveError(systemText(ec));

    const QString part = QDir(targetInfo.absolutePath()).filePath(partFileName(segments.last()));

    // Hash the body on another core while the bytes go to the disk; the read-back below then
    // only has to show that the disk holds the same bytes for that digest to be the file's.
    std::future<QString> bodyDigest =
        std::async(std::launch::async, [&body] { return platform::Sha256::hash(body); });

    // A large file is compared with the body while its data goes to the disk: the comparison
    // reads the same cached pages a read-back after the rename would, and the wait for the
    // disk leaves its core free. Its reader is closed before the rename (Windows cannot rename
    // a file that is open without delete sharing). A small file is compared after the flush,
    // on this thread: starting a thread would cost more than the comparison.
    const bool overlapped = body.size() >= overlappedCompareBytes;
    // Like the digest's future, this one comes from std::async, and such a future waits in its
    // destructor. So neither worker can outlive `body` or `part` when a throw leaves the function.
    std::future<bool> holdsBody;
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw ArchiveError(file.errorString());
        // After a failed write or flush, the reader of the part file is waited for before the file
        // is closed and removed, so the comparison never reads a file being deleted.
        const auto discard = [&] {
            if (overlapped && holdsBody.valid())
                holdsBody.wait();
            file.close();
            file.remove();
        };
        try {
            writeWholeFile(file, body);
            // For a large body the comparison starts on another thread while syncFile waits for
            // the disk. For a small one it is deferred and runs on this thread at get() below,
            // after the file is closed.
            holdsBody = std::async(overlapped ? std::launch::async : std::launch::deferred,
                                   [&part, &body] { return holdsExactly(part, body); });
            platform::syncFile(file);
        } catch (const ArchiveError &) {
            discard();
            throw;
        } catch (const platform::SystemError &e) {
            discard();
            throw ArchiveError(e.text());
        }
        file.close();
    }
    // Both kinds of comparison are finished here; for the deferred kind this call is what runs it.
    const bool written = holdsBody.get();

    try {
        // The part file is moved over the target only after the flush, so a write that stops
        // earlier leaves the target untouched. A failed move removes the part file.
        platform::replaceFileDurably(part, target);
    } catch (const platform::SystemError &e) {
        QFile::remove(part);
        throw ArchiveError(e.text());
    }

    // Equal bytes mean the body's digest and size describe the file, so the target is not read
    // again.
    if (written) {
        ArchiveWriteResult result;
        result.path = target;
        result.size = quint64(body.size());
        result.sha256 = bodyDigest.get();
        return result;
    }
    // What the disk gave back differs from the body: the answer is what the file holds.
    return readBack(target, body, [&bodyDigest] { return bodyDigest.get(); });
}
