#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

typedef struct _GstElement GstElement;

namespace sim {

// Paints `count` pictures of a synthetic desktop of its own at `fps` and pushes them into
// `appsrc` (caps video/x-raw, BGRx of `size`) with their times. False when the source refused
// one (the pipeline stopped).
bool pushDesktopPictures(GstElement *appsrc, QSize size, int fps, int count);

// The synthetic desktop encoded once per picture size and rate, for agents that replay a
// recording instead of painting and encoding every session's pictures (the service's
// `--agent-video replay`, used by benchmarks so that many sessions reach their full frame rate
// on a small machine). A clip is a loop of whole seconds of H.264 (constrained baseline,
// Annex B byte stream, one access unit per picture) that starts with a key frame and has one
// every second, so replaying it round and round is a valid stream.
//
// Shared by every agent of the process; thread-safe. The first request for a size encodes it
// on the caller's thread (about a second for 1280 × 720); requests for the same size made
// meanwhile wait for that one encode.
class EncodedClips
{
public:
    struct Picture
    {
        QByteArray bytes;
        bool key = false;
    };
    struct Clip
    {
        QSize size; // as encoded
        int fps = 0;
        QList<Picture> pictures;
    };

    static constexpr int clipSeconds = 4;

    // The clip of the desktop painted at `screen`, scaled to `out`, at `fps` pictures a second
    // and about `bitrateKbps`. Null when the media engine cannot encode.
    std::shared_ptr<const Clip> clip(QSize screen, QSize out, int fps, int bitrateKbps);

private:
    using Key = std::tuple<int, int, int, int, int, int>;
    struct Entry
    {
        std::once_flag made;
        std::shared_ptr<const Clip> clip;
    };

    static std::shared_ptr<const Clip> encode(QSize screen, QSize out, int fps, int bitrateKbps);

    std::mutex m_mutex; // the map; each entry is made under its own flag
    std::map<Key, std::shared_ptr<Entry>> m_entries;
};

} // namespace sim
