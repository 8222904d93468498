#pragma once

#include "host/archive_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class StoredSettings;

// What a write left on disk, as read back.
struct ArchiveWriteResult
{
    quint64 size = 0;
    QString sha256; // 64 lower-case hexadecimal digits
    QString path;   // the final file's full path
};

// The local archive: the chosen folder, its settings file, and safe writes into it.
// Every failure is thrown as ArchiveError with the text the user interface shows.
class ArchiveStore
{
public:
    using FreeSpaceSource = std::function<quint64(const QString &folder)>;

    // Free space the store keeps untouched on the archive's volume.
    static constexpr quint64 freeSpaceMargin = 2147483648ULL;
    static constexpr int maxSegments = 6;
    static constexpr int maxSegmentBytes = 120;

    ArchiveStore(ArchiveState &state, const StoredSettings &settings,
                 FreeSpaceSource freeSpace = {});

    // Adopts the stored folder at start-up, when it still is a directory.
    void restore();

    std::optional<QString> folder();
    QString setFolder(const QString &folder);
    void clearFolder();
    quint64 freeSpace();
    ArchiveWriteResult writeFile(const QByteArray &body, const QString &relativePath);

    // The relative path's segments, or ArchiveError naming what is wrong with it.
    static QStringList checkRelativePath(const QString &relativePath);
    // The segment as a double-quoted string with quotes, backslashes and control
    // characters escaped.
    static QString quoteSegment(const QString &segment);
    // Reads a written file back a chunk at a time and compares it with `body`. When the disk
    // holds exactly the body, the body's digest (computed meanwhile) is the file's; otherwise
    // the file is read again and its own bytes are hashed.
    static ArchiveWriteResult readBack(const QString &path, const QByteArray &body,
                                       const std::function<QString()> &bodyDigest);
    // The temporary name a write uses next to `fileName`.
    static QString partFileName(const QString &fileName);

private:
    ArchiveState &m_state;
    const StoredSettings &m_settings;
    FreeSpaceSource m_freeSpace;
};
