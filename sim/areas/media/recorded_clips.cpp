/*
 * Makes the MP4 clips that stand in for uploaded screen recordings. encode builds a GStreamer
 * pipeline, pushes painted desktop frames through it, gathers the muxed bytes and zeroes the
 * wall-clock times in the movie, track and media headers. A process-wide cache keyed by length
 * holds one shared future per clip, so prepare (worker thread) and clip (caller's thread) share
 * one encoding, and finishPending waits for those already running. padded stretches a finished
 * clip to a requested size with a trailing free box.
 */
#include "areas/media/recorded_clips.h"

#include "areas/viewing/synthetic_desktop.h"
#include "gst/gst_support.h"

#include <QImage>
#include <QtEndian>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace sim::media::clips {

namespace {

// Zeroes the creation and modification times of the mvhd, tkhd and mdhd boxes (the muxer
// writes the wall clock there), walking the containers that hold them.
void zeroTimes(char *data, qint64 size)
{
    // Walks sibling boxes; each starts with a 4-byte big-endian size that counts its own 8-byte
    // header.
    qint64 at = 0;
    while (at + 8 <= size) {
        const qint64 boxSize = qFromBigEndian<quint32>(data + at);
        // A size below 8 (the format's 0 and 1 markers, or garbage) or one running past the buffer
        // ends the walk here instead of misreading what follows.
        if (boxSize < 8 || at + boxSize > size)
            return;
        const QByteArray type(data + at + 4, 4);
        char *body = data + at + 8;
        // Only these containers are entered; their body is itself a list of boxes.
        if (type == "moov" || type == "trak" || type == "mdia") {
            zeroTimes(body, boxSize - 8);
        } else if (type == "mvhd" || type == "tkhd" || type == "mdhd") {
            // The body starts with a version byte and 3 flag bytes, then creation and modification
            // times: two 32-bit fields (8 bytes) in version 0, two 64-bit fields (16 bytes) in
            // version 1.
            const int timeBytes = body[0] == 1 ? 16 : 8; // version 1: 64-bit times
            if (boxSize >= 8 + 4 + timeBytes)
                std::memset(body + 4, 0, size_t(timeBytes));
        }
        at += boxSize;
    }
}

QByteArray encode(int seconds)
{
    // Any failure, here or below, yields an empty array, which callers read as "cannot encode".
    try {
        gstx::ensureInitialized();
    } catch (const std::exception &) {
        return {};
    }
    // With 640×360 at 2 fps, key-int-max becomes 20: one key frame every 10 seconds.
    const QByteArray description =
        QByteArrayLiteral("appsrc name=src format=time block=true caps=\"video/x-raw,format=BGRx,"
                          "width=%W,height=%H,framerate=%F/1\" ! videoconvert ! "
                          "video/x-raw,format=I420 ! x264enc speed-preset=veryfast bitrate=40 "
                          "vbv-buf-capacity=4000 key-int-max=%K ! video/x-h264,profile=main ! "
                          "h264parse ! mp4mux faststart=true ! appsink name=sink sync=false")
            .replace("%W", QByteArray::number(width))
            .replace("%H", QByteArray::number(height))
            .replace("%F", QByteArray::number(fps))
            .replace("%K", QByteArray::number(fps * 10));
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    // A parse error can still return a partial pipeline, so both are released.
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return {};
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    QByteArray out;
    bool complete = false;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        SyntheticDesktop desktop(QStringLiteral("Recorded desktop"), QString());
        // A 300-second clip is 600 frames of 500 ms each.
        const int count = seconds * fps;
        const GstClockTime duration = GST_SECOND / GstClockTime(fps);
        const gsize bytes = gsize(width) * gsize(height) * 4;
        for (int i = 0; i < count; ++i) {
            // Each frame owns its image: the buffer wraps its bits without copying, and the
            // destroy callback deletes the QImage once GStreamer drops the buffer.
            auto *image = new QImage(width, height, QImage::Format_RGB32);
            // Frame i shows the desktop at i·1000/fps ms, e.g. frame 3 at 1500 ms.
            desktop.paint(*image, qint64(i) * 1000 / fps);
            GstBuffer *buffer = gst_buffer_new_wrapped_full(
                GST_MEMORY_FLAG_READONLY, image->bits(), bytes, 0, bytes, image,
                [](gpointer data) { delete static_cast<QImage *>(data); });
            GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = GstClockTime(i) * duration;
            GST_BUFFER_DURATION(buffer) = duration;
            // The push takes the buffer; a flow error stops feeding, and the missing EOS then
            // leaves the result incomplete.
            if (gst_app_src_push_buffer(GST_APP_SRC(src), buffer) != GST_FLOW_OK)
                break;
        }
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        // The muxer writes the moov box and then the media data at the end of the stream.
        while (GstSample *sample =
                   gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND)) {
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                out.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        // Pulling ends on EOS or after a 30-second wait; only EOS counts as a finished file.
        complete = gst_app_sink_is_eos(GST_APP_SINK(sink));
    }
    // The pipeline goes to NULL before the references from gst_bin_get_by_name and
    // gst_parse_launch are dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // A usable file must begin with an ftyp box.
    if (!complete || out.size() < 8 || out.mid(4, 4) != "ftyp")
        return {};
    zeroTimes(out.data(), out.size());
    return out;
}

struct Cache
{
    std::mutex mutex;
    std::map<int, std::shared_future<QByteArray>> clips;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// The first request for a length fixes its launch policy; later requests, of either kind, get that
// same future.
std::shared_future<QByteArray> entry(int seconds, std::launch how)
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.clips.find(seconds);
    if (it == c.clips.end())
        it = c.clips.emplace(seconds, std::async(how, encode, seconds).share()).first;
    return it->second;
}

} // namespace

void prepare(int seconds)
{
    if (seconds >= 1 && seconds <= maxSeconds)
        entry(seconds, std::launch::async);
}

QByteArray clip(int seconds)
{
    if (seconds < 1 || seconds > maxSeconds)
        return {};
    // Deferred: the first caller makes it on its own thread, later callers wait for that.
    return entry(seconds, std::launch::deferred).get();
}

void finishPending()
{
    // Futures are copied under the lock and waited on without it, so entry can still be called
    // meanwhile.
    std::vector<std::shared_future<QByteArray>> pending;
    {
        Cache &c = cache();
        std::lock_guard lock(c.mutex);
        for (const auto &[seconds, future] : c.clips)
            pending.push_back(future);
    }
    for (const auto &future : pending) {
        // Deferred ones that nobody asked for are not made now.
        if (future.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
            future.wait();
    }
}

// A 300-second clip is bounded by 64 KiB + 1800 KiB = 1864 KiB.
qint64 sizeBound(int seconds)
{
    // 40 kbit/s is 5 KB a second; the rest covers the first key frame and the index.
    return 64 * 1024 + qint64(seconds) * 6 * 1024;
}

QByteArray padded(const QByteArray &clip, qint64 size)
{
    if (clip.isEmpty() || size < clip.size())
        return {};
    if (size == clip.size())
        return clip;
    // The gap must hold at least a box header (8 bytes) and fit a 32-bit size, so a gap of 1 to 7
    // bytes is refused.
    if (size - clip.size() < 8 || size - clip.size() > qint64(0xFFFFFFFFu))
        return {};
    // Zero-filled, so the free box's body is zeros.
    QByteArray out(size, '\0');
    std::memcpy(out.data(), clip.constData(), size_t(clip.size()));
    char *box = out.data() + clip.size();
    qToBigEndian(quint32(size - clip.size()), box);
    std::memcpy(box + 4, "free", 4);
    return out;
}

} // namespace sim::media::clips
