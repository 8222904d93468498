#pragma once

#include <QByteArray>

namespace sim::media {

// The screen recordings the simulated agents upload: the synthetic desktop painted at 640×360,
// two pictures a second, encoded with x264 (a key frame every 10 s, about 40 kbit/s) into an
// MP4 whose moov box comes first and whose times are zeroed, so that the same length always
// gives the same bytes. One clip per length, made once per process on a worker thread (a
// 5-minute clip takes about a second) and shared by every item of that length.
namespace clips {

constexpr int width = 640;
constexpr int height = 360;
constexpr int fps = 2;
constexpr int maxSeconds = 3600;

// Starts making the clip of that length on a worker thread unless it is made or being made.
void prepare(int seconds);

// The clip of that length (1 to maxSeconds), made now if no worker has started it, else
// waited for. Empty when the media engine cannot encode.
QByteArray clip(int seconds);

// Waits for the clips being made. The service calls it before it goes, while the application
// (whose thread pool painting uses) still exists.
void finishPending();

// A size no clip of that length exceeds, with room for a padding box behind it.
qint64 sizeBound(int seconds);

// The clip padded to exactly `size` bytes with an ISO-BMFF `free` box (which players skip).
// Empty when it cannot be: no clip, or a size below the clip's own.
QByteArray padded(const QByteArray &clip, qint64 size);

} // namespace clips
} // namespace sim::media
