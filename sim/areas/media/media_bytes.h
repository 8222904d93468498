#pragma once

#include <QByteArray>
#include <QString>

namespace sim::media {

// The bytes of a simulated recording or screenshot: exactly `size` bytes, the same every time
// for the same arguments, so that a saved copy can be checked against the service's.
// Recordings are an MP4 (or WebM) container header followed by deterministic payload;
// screenshots are real PNG pictures of a synthetic desktop, padded to the size with an
// ancillary chunk that viewers skip. A screenshot is never smaller than its picture
// (see minimumSize).
QByteArray mediaBytes(const QString &kind, const QString &extension, quint64 seed, qint64 size);

// The smallest size mediaBytes can make for a kind and seed.
qint64 minimumSize(const QString &kind, quint64 seed);

// MIME type of a file extension.
QByteArray mimeType(const QString &extension);

} // namespace sim::media
