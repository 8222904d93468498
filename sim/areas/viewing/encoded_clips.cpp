/*
 * Produces H.264 clips of a synthetic desktop through a GStreamer pipeline and caches them by
 * screen size, output size, frame rate and bitrate. clip() finds or creates the cache entry under
 * the mutex, then encodes outside the lock once per key through std::call_once. Concurrent callers
 * of the same key therefore wait for one encoding, while other keys proceed. encode() feeds
 * freshly painted pictures into an appsrc and pulls the encoded units from an appsink. It keeps a
 * clip only if it starts with a key frame; after a failed encoding the entry holds a null pointer,
 * which later calls return.
 */
#include "areas/viewing/encoded_clips.h"

#include "areas/viewing/synthetic_desktop.h"
#include "gst/gst_support.h"

#include <QImage>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

namespace sim {

// The image's pixels are wrapped without a copy. The buffer's destroy callback deletes the image
// when GStreamer releases the buffer, so the pixels outlive the push.
bool pushDesktopPictures(GstElement *appsrc, QSize size, int fps, int count)
{
    SyntheticDesktop desktop(QStringLiteral("Recorded desktop"), QString());
    // fps is clamped to at least 1 so the division cannot be by zero; 30 fps gives GST_SECOND /
    // 30, about 33.3 ms per picture.
    const GstClockTime duration = GST_SECOND / GstClockTime(std::max(1, fps));
    // RGB32 is four bytes per pixel, matching the BGRx caps; 1920x1080 gives 8,294,400 bytes.
    const gsize bytes = gsize(size.width()) * gsize(size.height()) * 4;
    for (int i = 0; i < count; ++i) {
        auto *image = new QImage(size, QImage::Format_RGB32);
        // The picture's time in milliseconds: at 30 fps, picture 3 paints at 100 ms.
        desktop.paint(*image, qint64(i) * 1000 / std::max(1, fps));
        GstBuffer *buffer = gst_buffer_new_wrapped_full(
            GST_MEMORY_FLAG_READONLY, image->bits(), bytes, 0, bytes, image,
            [](gpointer data) { delete static_cast<QImage *>(data); });
        GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = GstClockTime(i) * duration;
        GST_BUFFER_DURATION(buffer) = duration;
        // The push takes ownership of the buffer whether or not it succeeds, so the buffer is not
        // released here; the first refused push stops the loop.
        if (gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer) != GST_FLOW_OK)
            return false;
    }
    return true;
}

std::shared_ptr<const EncodedClips::Clip> EncodedClips::clip(QSize screen, QSize out, int fps,
                                                             int bitrateKbps)
{
    // Clamping before the key is built makes fps 0 and 1 share one entry and one encoding.
    fps = std::max(1, fps);
    const Key key{screen.width(), screen.height(), out.width(), out.height(), fps, bitrateKbps};
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(m_mutex);
        // operator[] inserts an empty pointer for a new key, and filling it under the lock gives
        // every caller of that key the same Entry.
        std::shared_ptr<Entry> &slot = m_entries[key];
        if (!slot)
            slot = std::make_shared<Entry>();
        entry = slot;
    }
    // If the lambda throws, call_once leaves the flag unset and the next caller of that key tries
    // again.
    std::call_once(entry->made, [&] { entry->clip = encode(screen, out, fps, bitrateKbps); });
    return entry->clip;
}

std::shared_ptr<const EncodedClips::Clip> EncodedClips::encode(QSize screen, QSize out, int fps,
                                                               int bitrateKbps)
{
    try {
        gstx::ensureInitialized();
    } catch (const std::exception &) {
        return {};
    }
    // The same conversion, scaling and encoder settings as an agent that encodes live.
    const QByteArray description =
        QByteArrayLiteral("appsrc name=src format=time block=true caps=\"video/x-raw,format=BGRx,"
                          "width=%1,height=%2,framerate=%3/1\" ! videoconvert ! videoscale ! "
                          "video/x-raw,width=%4,height=%5 ! x264enc tune=zerolatency "
                          "speed-preset=ultrafast key-int-max=%3 bitrate=%6 ! "
                          "video/x-h264,profile=constrained-baseline,stream-format=byte-stream,"
                          "alignment=au ! appsink name=sink sync=false")
            .replace("%1", QByteArray::number(screen.width()))
            .replace("%2", QByteArray::number(screen.height()))
            .replace("%3", QByteArray::number(fps))
            .replace("%4", QByteArray::number(out.width()))
            .replace("%5", QByteArray::number(out.height()))
            .replace("%6", QByteArray::number(bitrateKbps));
    // gst_parse_launch can return a pipeline together with an error; that case is treated as
    // failure too, and the pipeline is released.
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return {};
    }
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    auto clip = std::make_shared<Clip>();
    clip->size = out;
    clip->fps = fps;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // A desktop of its own: the clip is shared by every workstation of its size.
        pushDesktopPictures(src, screen, fps, fps * clipSeconds);
        // End of stream makes the encoder flush its last frames into the appsink, after which
        // pulling returns null.
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        // Until the end of the stream (or a stall, which leaves the clip short of pictures).
        while (GstSample *sample =
                   gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                // The bytes are copied before unmapping; a picture is a key frame when its buffer
                // lacks the delta-unit flag.
                clip->pictures.append(
                    {QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)),
                     !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)});
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }
    // Each element taken by name holds its own reference, so src and sink are released apart from
    // the pipeline.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // A loop must start with a key frame to be replayed round and round.
    if (clip->pictures.isEmpty() || !clip->pictures.first().key)
        return {};
    return clip;
}

} // namespace sim
