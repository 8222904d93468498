#pragma once

#include <QByteArray>
#include <QString>

namespace sim::media {

// The bytes of a simulated recording or screenshot: exactly `size` bytes, the same every time
// for the same arguments, so that a saved copy can be checked against the service's.
// A recording with a length (`durationSeconds` above 0) and the extension mp4 (or none) is a
// real MP4 clip of that length (recorded_clips.h) padded with a `free` box. Other recordings
// (WebM, or the length-less files test hooks add for the archive road) are a container header
// followed by deterministic payload, which does not play. Screenshots are real PNG pictures of
// a synthetic desktop, padded to the size with an ancillary chunk that viewers skip. Neither a
// screenshot nor a playable clip is ever smaller than its picture (see minimumSize).
QByteArray mediaBytes(const QString &kind, const QString &extension, quint64 seed, qint64 size,
                      int durationSeconds = 0);

// The smallest size mediaBytes can make for the item.
qint64 minimumSize(const QString &kind, quint64 seed, const QString &extension = {},
                   int durationSeconds = 0);

// Whether a recording of that extension and length is a real clip.
bool playable(const QString &extension, int durationSeconds);

// MIME type of a file extension.
QByteArray mimeType(const QString &extension);

} // namespace sim::media
