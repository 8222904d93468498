/*
 * Produces the deterministic bytes served for simulated recordings and screenshots. Screenshots
 * are one of a small set of drawn PNG desktops, cached per variant and grown to the requested size
 * with an extra PNG chunk of pseudo-random payload. Playable MP4 recordings come from the recorded
 * clips. Any other recording is a container header followed by pseudo-random payload. Everything
 * depends only on the seed, size, kind, extension and length, so one call gives the same output as
 * the next with the same arguments.
 */
#include "areas/media/media_bytes.h"

#include "areas/media/recorded_clips.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QtEndian>

#include <array>
#include <cstring>

namespace sim::media {

namespace {

// Number of distinct pictures; picture() maps each seed onto one of them with seed % 16.
constexpr int pictureVariants = 16;

// xorshift64*: fast, and the same on every platform.
struct Prng
{
    quint64 state;
    // The seed is mixed first so that small neighbouring seeds start far apart. A zero state would
    // stay zero forever under the shifts and xors, so it is forced to 1.
    explicit Prng(quint64 seed)
        : state(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL)
    {
        if (state == 0)
            state = 1;
    }
    quint64 next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
};

// Fills whole 8-byte words first; a tail shorter than 8 bytes takes the leading bytes of one more
// value. For example, size 13 uses two values and copies 5 bytes of the second.
void fillPayload(char *out, qint64 size, quint64 seed)
{
    Prng prng(seed);
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        const quint64 v = prng.next();
        std::memcpy(out + i, &v, 8);
    }
    if (i < size) {
        const quint64 v = prng.next();
        std::memcpy(out + i, &v, size_t(size - i));
    }
}

// Table-driven reflected CRC-32, the checksum PNG chunks carry. The caller applies the final
// inversion, so `crc` can be chained across calls.
quint32 crc32(const char *data, qsizetype size, quint32 crc = 0xFFFFFFFFu)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc;
}

// A small picture of a desktop: a wallpaper, a task bar and a few windows.
QByteArray drawPicture(int variant)
{
    // Windows are 120x70 with x below 180 and y below 110, so each ends before x 300 and y 180 and
    // never covers the task bar at y 184. Their five text lines end at most 56 pixels down and 115
    // across, inside the frame.
    Prng prng(quint64(variant) + 77);
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(prng.next() % 360), 90, 200));
    QPainter painter(&image);
    painter.fillRect(0, 184, 320, 16, QColor(30, 34, 42));
    for (int w = 0; w < 3; ++w) {
        const int x = int(prng.next() % 180);
        const int y = int(prng.next() % 110);
        const QRect frame(x, y, 120, 70);
        painter.fillRect(frame, QColor(245, 246, 250));
        painter.fillRect(frame.x(), frame.y(), frame.width(), 10,
                         QColor::fromHsv(int(prng.next() % 360), 160, 180));
        for (int line = 0; line < 5; ++line)
            painter.fillRect(frame.x() + 6, frame.y() + 16 + line * 9, 40 + int(prng.next() % 70),
                             4, QColor(120, 126, 140));
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Each of the 16 variants is drawn once and kept for the rest of the run. The mutex serialises the
// lookup and the drawing across threads, and each caller gets its own QByteArray handle to the
// cached bytes.
QByteArray picture(quint64 seed)
{
    static QMutex mutex;
    static QHash<int, QByteArray> cache;
    const int variant = int(seed % pictureVariants);
    QMutexLocker lock(&mutex);
    auto it = cache.find(variant);
    if (it == cache.end())
        it = cache.insert(variant, drawPicture(variant));
    return *it;
}

// The PNG with a private ancillary chunk ("vtPd") before IEND that brings it to `size` bytes.
QByteArray paddedPicture(quint64 seed, qint64 size)
{
    const QByteArray png = picture(seed);
    const qint64 chunkOverhead = 12; // length, type, CRC
    if (size <= png.size())
        return png;
    if (size < png.size() + chunkOverhead) {
        // Too little room for a chunk: trailing bytes after IEND, which viewers ignore.
        QByteArray out = png;
        out.append(QByteArray(size - png.size(), '\0'));
        return out;
    }
    // A PNG ends with the 12-byte IEND chunk, whose data length is zero. The new chunk goes in
    // front of it. For example, a 5000-byte PNG padded to 6000 bytes gets 988 data bytes: 4988 + 4
    // + 4 + 988 + 4 + 12 = 6000.
    const qsizetype iend = png.size() - 12;
    const qint64 dataLength = size - png.size() - chunkOverhead;
    QByteArray out(size, Qt::Uninitialized);
    char *p = out.data();
    std::memcpy(p, png.constData(), size_t(iend));
    p += iend;
    qToBigEndian(quint32(dataLength), p);
    std::memcpy(p + 4, "vtPd", 4);
    fillPayload(p + 8, dataLength, seed);
    // The chunk CRC covers the type and the data but not the length field, and it is inverted at
    // the end.
    const quint32 crc = crc32(p + 4, dataLength + 4) ^ 0xFFFFFFFFu;
    qToBigEndian(crc, p + 8 + dataLength);
    std::memcpy(p + 12 + dataLength, png.constData() + iend, 12);
    return out;
}

// The size matters only for MP4, where the mdat box claims every byte after the 24-byte ftyp box.
// For size 1000 the mdat length is 976, covering bytes 24 to 999. The 8-byte floor keeps the
// length valid for files that are too small.
QByteArray containerHeader(const QString &extension, qint64 size)
{
    if (extension.compare(QLatin1String("webm"), Qt::CaseInsensitive) == 0)
        return QByteArray::fromHex("1a45dfa39f4286810142f7810142f2810442f381084282847765626d");
    // ftyp box, then the header of an mdat box that holds the rest of the file.
    const QByteArray header("\x00\x00\x00\x18"
                            "ftypisom\x00\x00\x02\x00"
                            "isommp41",
                            24);
    QByteArray mdat(8, Qt::Uninitialized);
    qToBigEndian(quint32(qMax<qint64>(8, size - 24)), mdat.data());
    std::memcpy(mdat.data() + 4, "mdat", 4);
    return header + mdat;
}

} // namespace

// A length of 1 to clips::maxSeconds seconds, with the extension mp4 in any case or no extension
// at all.
bool playable(const QString &extension, int durationSeconds)
{
    return durationSeconds >= 1 && durationSeconds <= clips::maxSeconds &&
           (extension.isEmpty() ||
            extension.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0);
}

// For screenshots this is the unpadded PNG of the seed's variant. For playable recordings it is
// the clip bound. Every other file can be any size, so 0.
qint64 minimumSize(const QString &kind, quint64 seed, const QString &extension, int durationSeconds)
{
    if (kind == QLatin1String("Screenshot"))
        return picture(seed).size();
    if (playable(extension, durationSeconds))
        return clips::sizeBound(durationSeconds);
    return 0;
}

QByteArray mediaBytes(const QString &kind, const QString &extension, quint64 seed, qint64 size,
                      int durationSeconds)
{
    if (kind == QLatin1String("Screenshot"))
        return paddedPicture(seed, size);
    if (playable(extension, durationSeconds)) {
        // Only a size below the clip's own (a data file of an older version) falls through.
        const QByteArray clip = clips::padded(clips::clip(durationSeconds), size);
        if (!clip.isEmpty())
            return clip;
    }
    // When `size` is smaller than the header, only its first `size` bytes are written and no
    // payload follows.
    QByteArray out(size, Qt::Uninitialized);
    const QByteArray header = containerHeader(extension, size);
    const qint64 headerBytes = qMin<qint64>(header.size(), size);
    std::memcpy(out.data(), header.constData(), size_t(headerBytes));
    fillPayload(out.data() + headerBytes, size - headerBytes, seed);
    return out;
}

// Matching ignores case, so "JPG" and "jpeg" both give image/jpeg. Unknown or empty extensions
// fall back to application/octet-stream.
QByteArray mimeType(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("mp4"))
        return "video/mp4";
    if (e == QLatin1String("webm"))
        return "video/webm";
    if (e == QLatin1String("png"))
        return "image/png";
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace sim::media
