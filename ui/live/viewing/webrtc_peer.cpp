/*
 * Runs one receiving WebRTC peer on a GStreamer webrtcbin: start() builds the pipeline,
 * createOffer() and applyAnswer() carry the offer/answer exchange, and ICE candidates go out
 * through localCandidate and in through addRemoteCandidate. Remote streams are decoded as their
 * pads appear, with video going to a QVideoSink and audio to the speakers through mutable volume
 * elements. An optional talk path sends silence or a microphone through an input selector.
 * Streaming-thread callbacks reach the peer only through the Shared block's mailbox, which close()
 * shuts before tearing the pipeline down.
 */
#define GST_USE_UNSTABLE_API
#include "live/viewing/webrtc_peer.h"

#include "core/errors.h"
#include "gst/gst_support.h"
#include "live/viewing/viewing_rules.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The only video format the receive transceiver offers is H.264 on payload type 96 with the 90 kHz
// RTP clock. The audio caps below are Opus on 111 at 48 kHz with two channels, matching the pt the
// talk payloader is given.
constexpr const char *videoCaps =
    "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f";
constexpr const char *audioCaps = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                                  "clock-rate=48000,encoding-params=(string)2";

// Turns a missing plugin into a UserError that names the factory. It is used only for the talk
// path's elements in start(), whose catch closes the peer before rethrowing.
GstElement *makeElement(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw UserError(QStringLiteral("The live view needs the GStreamer element “%1”, which "
                                       "is not installed.")
                            .arg(QLatin1String(factory)));
    return element;
}

// A copy of one decoded I420 picture, handed to Qt as NV12. Qt 6.4 derives the chroma rows of
// its own planar (I420) frames from the buffer's size, and for a height whose half is odd that
// gives a wrong row length: 1280 × 410 (all displays of a 1920 × 1080 and a 2560 × 1440 screen
// side by side) gets 643-byte rows for 640 chroma samples, and the upload to the GPU, which
// pads rows to 4 bytes, shears the colours into diagonal bands. NV12's chroma rows are as long
// as its luma rows, which Qt always aligns, so every size the agent sends is drawn as sent.
QVideoFrame toVideoFrame(GstSample *sample)
{
    // Any failure to read the caps, the buffer or the frame layout yields an invalid QVideoFrame,
    // which onVideoSample drops without storing.
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_NV12));
    if (frame.map(QVideoFrame::WriteOnly)) {
        const auto plane = [&source](int index) {
            return static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, index));
        };
        const auto stride = [&source](int index) {
            return GST_VIDEO_FRAME_PLANE_STRIDE(&source, index);
        };
        uchar *luma = frame.bits(0);
        const int lumaStride = frame.bytesPerLine(0);
        // When the strides are equal, the whole luma plane goes in one copy. Otherwise each row
        // copies only `width` bytes, leaving either side's row padding untouched.
        if (stride(0) == lumaStride) {
            std::memcpy(luma, plane(0), size_t(lumaStride) * size_t(height));
        } else {
            for (int row = 0; row < height; ++row)
                std::memcpy(luma + row * lumaStride, plane(0) + row * stride(0), size_t(width));
        }
        // U and V side by side in one plane; Qt's buffer can be a row short for odd heights.
        uchar *chroma = frame.bits(1);
        const int chromaStride = frame.bytesPerLine(1);
        // U and V are interleaved. For a width of 1281, chromaWidth is 641, so each NV12 chroma
        // row holds 1282 bytes, with U at even offsets and V at odd ones.
        const int chromaWidth = (width + 1) / 2;
        int chromaRows = (height + 1) / 2;
        // Rows are capped at what Qt mapped. With a 1280-byte stride and 256000 mapped bytes, at
        // most 200 rows are written even though a height of 410 asks for 205.
        if (chromaStride > 0 && frame.mappedBytes(1) > 0)
            chromaRows = std::min(chromaRows, frame.mappedBytes(1) / chromaStride);
        for (int row = 0; row < chromaRows; ++row) {
            const uchar *u = plane(1) + row * stride(1);
            const uchar *v = plane(2) + row * stride(2);
            uchar *to = chroma + row * chromaStride;
            for (int x = 0; x < chromaWidth; ++x) {
                to[2 * x] = u[x];
                to[2 * x + 1] = v[x];
            }
        }
        frame.unmap();
    }
    // The GStreamer mapping is released on every path past a successful map, before the caller
    // unrefs the sample.
    gst_video_frame_unmap(&source);
    return frame;
}

// Stats fields come in several integer GValue types. Transforming them into an int64 GValue reads
// them all the same way, and a type with no transform to int64 gives nothing.
std::optional<qint64> integerField(const GstStructure *s, const char *name)
{
    const GValue *value = gst_structure_get_value(s, name);
    if (!value)
        return std::nullopt;
    GValue converted = G_VALUE_INIT;
    g_value_init(&converted, G_TYPE_INT64);
    std::optional<qint64> result;
    if (g_value_transform(value, &converted))
        result = g_value_get_int64(&converted);
    g_value_unset(&converted);
    return result;
}

// An absent field, or one that is not a double, gives nothing. LinkStatsReading keeps that as an
// unset optional.
std::optional<double> doubleField(const GstStructure *s, const char *name)
{
    double value = 0;
    if (gst_structure_get_double(s, name, &value))
        return value;
    return std::nullopt;
}

// Carries state through one gst_structure_foreach over the stats reply: the video ssrc snapshot
// from the remote pad, if known, and the reading being filled.
struct StatsScan
{
    quint32 videoSsrc = 0;
    bool ssrcKnown = false;
    viewing::LinkStatsReading reading;
};

// Called for each top-level field of the stats reply. It returns TRUE every time, so non-structure
// or unrelated entries are skipped rather than ending the walk.
gboolean scanStat(GQuark, const GValue *value, gpointer data)
{
    auto *scan = static_cast<StatsScan *>(data);
    if (!GST_VALUE_HOLDS_STRUCTURE(value))
        return TRUE;
    const GstStructure *s = gst_value_get_structure(value);
    GstWebRTCStatsType type;
    if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr))
        return TRUE;
    // With a known ssrc, only the matching inbound entry is taken. Without one, every entry of
    // kind video qualifies, and later ones overwrite what earlier ones wrote.
    if (type == GST_WEBRTC_STATS_INBOUND_RTP) {
        guint ssrc = 0;
        gst_structure_get_uint(s, "ssrc", &ssrc);
        if (scan->ssrcKnown && ssrc != scan->videoSsrc)
            return TRUE;
        if (!scan->ssrcKnown) {
            // Without the ssrc from the pad the entry must at least say it is video.
            const gchar *kind = gst_structure_get_string(s, "kind");
            if (!kind || std::strcmp(kind, "video") != 0)
                return TRUE;
        }
        scan->reading.hasVideoReport = true;
        // Counters missing from the entry read as 0 and jitter becomes unset, while
        // frames-per-second overwrites only when the entry carries it.
        scan->reading.bytesReceived = integerField(s, "bytes-received").value_or(0);
        scan->reading.packetsReceived = integerField(s, "packets-received").value_or(0);
        scan->reading.packetsLost = integerField(s, "packets-lost").value_or(0);
        scan->reading.jitterSeconds = doubleField(s, "jitter");
        if (const auto fps = doubleField(s, "frames-per-second"))
            scan->reading.framesPerSecond = fps;
    } else if (type == GST_WEBRTC_STATS_REMOTE_INBOUND_RTP) {
        // The round-trip time comes from the remote-inbound entry. A zero, a negative value or
        // none leaves it unset rather than reporting 0 seconds.
        if (const auto rtt = doubleField(s, "round-trip-time"); rtt && *rtt > 0)
            scan->reading.roundTripSeconds = rtt;
    }
    return TRUE;
}

// The microphone: the source the setting Live/MicrophoneSource describes (a GStreamer
// pipeline description), else the first audio input the system offers. Runs off the UI thread.
GstElement *makeMicrophoneSource()
{
    // A non-empty setting is used on its own, with no fallback to the device list. When its parse
    // yields no bin, openMicrophone reports that no microphone was found.
    const QString described = QSettings().value(QStringLiteral("Live/MicrophoneSource")).toString();
    if (!described.isEmpty()) {
        GError *error = nullptr;
        // Passing TRUE ghosts the description's unlinked pads, giving the bin the src pad that
        // openMicrophone links onward.
        GstElement *bin =
            gst_parse_bin_from_description(described.toUtf8().constData(), TRUE, &error);
        if (error)
            g_error_free(error);
        return bin;
    }
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    GstElement *source = nullptr;
    if (gst_device_monitor_start(monitor)) {
        GList *devices = gst_device_monitor_get_devices(monitor);
        // The loop stops at the first non-monitor device whose element could be created. A device
        // whose creation fails lets the loop try the next one.
        for (GList *item = devices; item && !source; item = item->next) {
            auto *device = GST_DEVICE(item->data);
            // Monitors of outputs are listed as sources too; they are not microphones.
            GstStructure *props = gst_device_get_properties(device);
            const gchar *deviceClass =
                props ? gst_structure_get_string(props, "device.class") : nullptr;
            const bool monitorOfOutput = deviceClass && std::strcmp(deviceClass, "monitor") == 0;
            if (props)
                gst_structure_free(props);
            if (!monitorOfOutput)
                source = gst_device_create_element(device, nullptr);
        }
        // The list holds a reference to each device. These are dropped here, after the chosen
        // element has been created.
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return source;
}

} // namespace

// What the pipeline's callbacks share with the peer. It outlives the peer until the pipeline
// is torn down, because streaming threads may still hold it. `owner` is used only inside work
// posted through the mailbox, which runs only while the peer lives.
struct WebRtcPeer::Shared
{
    explicit Shared(WebRtcPeer *peer)
        : mailbox(peer)
        , owner(peer)
    {}
    // The data channel reference the create signal returned is released only here, so sendText and
    // the channel callbacks can use it until the block itself dies after teardown.
    ~Shared()
    {
        if (channel)
            gst_object_unref(channel);
    }

    gstx::Mailbox mailbox;
    WebRtcPeer *owner;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // The talk path's input-selector and the sink pad fed by silence. closeMicrophone switches the
    // selector back to that pad.
    GstElement *talkSelector = nullptr;
    GstPad *silencePad = nullptr;
    GstWebRTCDataChannel *channel = nullptr;
    // Both flags are copied from the config in the constructor and are only read afterwards, by
    // onDecodedPad.
    bool talkEcho = false;
    bool presentVideo = true;
    // Read by onDecodedPad when it builds each audio branch, so a branch made after setAudioMuted
    // starts in the current state.
    std::atomic<bool> muted{false};

    // Written on streaming threads and read by readStats on the peer's thread, so these are
    // atomics rather than values behind the mutex.
    std::atomic<qint64> framesDecoded{0};
    std::atomic<int> frameWidth{0};
    std::atomic<int> frameHeight{0};
    // One-shot latches: exchange(true) lets only the first remote video pad emit videoArrived, and
    // only the first failure emit connectionLost.
    std::atomic<bool> videoReported{false};
    std::atomic<bool> lossReported{false};
    // Set from the remote video pad's caps. Until videoSsrcKnown is true, the stats scan falls
    // back to entries of kind video.
    std::atomic<quint32> videoSsrc{0};
    std::atomic<bool> videoSsrcKnown{false};

    std::mutex mutex; // guards what follows
    QVideoFrame latestFrame;
    // True while a deliverFrame is posted but has not yet run. Frames arriving meanwhile only
    // replace latestFrame, so at most one delivery is queued and a slow UI gets the newest
    // picture.
    bool framePosted = false;
    QString codecMime;
    // The volume element of every audio branch. Branches are built on streaming threads, and this
    // list lets setAudioMuted reach them.
    QList<GstElement *> volumes;

    // Only the first loss in the peer's life is reported. A failed state followed by a bus error
    // gives one connectionLost, carrying the first reason.
    void reportLoss(const QString &reason)
    {
        if (lossReported.exchange(true))
            return;
        mailbox.post([owner = owner, reason] {
            if (!owner->m_closed)
                emit owner->connectionLost(reason);
        });
    }

    // --- GStreamer callbacks (any thread) ---

    static GstFlowReturn onVideoSample(GstAppSink *appsink, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // A null pull is passed on as end of stream.
        GstSample *sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_EOS;
        // The conversion copies the picture, so the sample can be released at once.
        QVideoFrame frame = toVideoFrame(sample);
        gst_sample_unref(sample);
        if (!frame.isValid())
            return GST_FLOW_OK;
        // The size is recorded outside the lock for readStats. The frame is then swapped in, and a
        // delivery is posted only if none is pending.
        shared->frameWidth = frame.width();
        shared->frameHeight = frame.height();
        bool post = false;
        {
            std::lock_guard lock(shared->mutex);
            shared->latestFrame = std::move(frame);
            post = !shared->framePosted;
            shared->framePosted = true;
        }
        if (post)
            shared->mailbox.post([owner = shared->owner] { owner->deliverFrame(); });
        return GST_FLOW_OK;
    }

    static void onDecodedPad(GstElement *, GstPad *pad, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        // Routing follows the caps' media name. Pads whose name starts with neither video/ nor
        // audio/ fall through to the fake sink at the end.
        const gchar *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        const bool video = g_str_has_prefix(name, "video/");
        const bool audio = g_str_has_prefix(name, "audio/");
        gst_caps_unref(caps);
        GstElement *pipeline = shared->pipeline;
        GstElement *first = nullptr;
        if (video) {
            // Every picture the decoder gives counts as decoded, also those the display
            // queue drops when the machine cannot keep up.
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *, gpointer counted) {
                    // The probe stays on the pad for as long as the pad exists and counts every
                    // buffer that leaves the decoder.
                    ++static_cast<Shared *>(counted)->framesDecoded;
                    return GST_PAD_PROBE_OK;
                },
                shared, nullptr);
        }
        // With presentVideo off, video is still decoded so framesDecoded keeps advancing. Turning
        // sync and async off stops the fakesink from waiting on the clock or holding up state
        // changes.
        if (video && !shared->presentVideo) {
            // Decoded and counted, nothing more.
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(pipeline), sink);
            gst_element_sync_state_with_parent(sink);
            first = sink;
        } else if (video) {
            // A queue of at most three pictures, with no time or byte cap, feeds conversion to
            // I420 for toVideoFrame. The appsink keeps at most two buffers and drops the rest, and
            // with sync off it hands each picture over as soon as it arrives.
            GstElement *queue = gst_element_factory_make("queue", nullptr);
            g_object_set(queue, "max-size-buffers", 3u, "max-size-time", guint64(0),
                         "max-size-bytes", 0u, "leaky", 2, nullptr);
            GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
            GstElement *sink = gst_element_factory_make("appsink", nullptr);
            GstCaps *raw = gst_caps_from_string("video/x-raw,format=I420");
            g_object_set(sink, "caps", raw, "sync", FALSE, "max-buffers", 2u, "drop", TRUE,
                         nullptr);
            gst_caps_unref(raw);
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = &Shared::onVideoSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, shared, nullptr);
            gst_bin_add_many(GST_BIN(pipeline), queue, convert, sink, nullptr);
            gst_element_link_many(queue, convert, sink, nullptr);
            // States are synced from the sink back to the queue, so downstream elements are
            // running before data can enter at the queue.
            for (GstElement *e : {sink, convert, queue})
                gst_element_sync_state_with_parent(e);
            first = queue;
        } else if (audio) {
            GstElement *queue = gst_element_factory_make("queue", nullptr);
            GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
            GstElement *resample = gst_element_factory_make("audioresample", nullptr);
            GstElement *volume = gst_element_factory_make("volume", nullptr);
            g_object_set(volume, "mute", shared->muted.load() ? TRUE : FALSE, nullptr);
            // The echo probe is inserted only when talk is on. It lets the microphone's webrtcdsp
            // see the audio being played, so it can cancel it.
            GstElement *probe =
                shared->talkEcho ? gst_element_factory_make("webrtcechoprobe", nullptr) : nullptr;
            GstElement *sink = gst_element_factory_make("autoaudiosink", nullptr);
            // Without a usable audio output, the branch still runs and ends in a fakesink.
            if (!sink)
                sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", FALSE, nullptr);
            gst_bin_add_many(GST_BIN(pipeline), queue, convert, resample, volume, sink, nullptr);
            if (probe) {
                gst_bin_add(GST_BIN(pipeline), probe);
                gst_element_link_many(queue, convert, resample, volume, probe, sink, nullptr);
            } else {
                gst_element_link_many(queue, convert, resample, volume, sink, nullptr);
            }
            // The probe entry is null without talk and is skipped.
            for (GstElement *e : {sink, probe, volume, resample, convert, queue})
                if (e)
                    gst_element_sync_state_with_parent(e);
            {
                std::lock_guard lock(shared->mutex);
                shared->volumes.append(volume);
            }
            first = queue;
        }
        // Pads of any other media are not left dangling but handed to gstx::linkToFakeSink.
        if (!first) {
            gstx::linkToFakeSink(pipeline, pad);
            return;
        }
        GstPad *sinkPad = gst_element_get_static_pad(first, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    }

    // A new stream from the remote peer (RTP).
    static void onRemotePad(GstElement *, GstPad *pad, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // webrtcbin also announces sink pads, such as the talk path's request pad. Only source
        // pads carry remote media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        const gchar *media = gst_structure_get_string(s, "media");
        const bool video = media && std::strcmp(media, "video") == 0;
        if (video) {
            guint ssrc = 0;
            // The ssrc is kept for the stats scan. The codec is kept as a MIME type, so
            // encoding-name H264 becomes "video/H264".
            if (gst_structure_get_uint(s, "ssrc", &ssrc)) {
                shared->videoSsrc = ssrc;
                shared->videoSsrcKnown = true;
            }
            if (const gchar *encoding = gst_structure_get_string(s, "encoding-name")) {
                std::lock_guard lock(shared->mutex);
                shared->codecMime = QStringLiteral("video/") + QString::fromUtf8(encoding);
            }
        }
        gst_caps_unref(caps);
        // Each remote stream gets its own decodebin, and onDecodedPad routes that decodebin's
        // output pads.
        GstElement *decodebin = gst_element_factory_make("decodebin", nullptr);
        g_signal_connect(decodebin, "pad-added", G_CALLBACK(&Shared::onDecodedPad), shared);
        gst_bin_add(GST_BIN(shared->pipeline), decodebin);
        gst_element_sync_state_with_parent(decodebin);
        GstPad *sinkPad = gst_element_get_static_pad(decodebin, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        // videoArrived fires once, for the first video pad. It is queued through the mailbox and
        // skipped if the peer has closed by then.
        if (video && !shared->videoReported.exchange(true)) {
            shared->mailbox.post([owner = shared->owner] {
                if (!owner->m_closed)
                    emit owner->videoArrived();
            });
        }
    }

    // The H.264 depayloader the decoder picks: no pictures before the first key frame (a view
    // that joins mid-stream would otherwise show smeared garbage), and a key frame asked for
    // whenever packets are lost.
    static void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer)
    {
        // deep-element-added also reports elements created inside nested bins such as each
        // decodebin, which is where the depayloader appears.
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)),
                                   "rtph264depay") == 0) {
            g_object_set(element, "wait-for-keyframe", TRUE, "request-keyframe", TRUE, nullptr);
        }
    }

    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // The candidate is copied into a QString before posting, because the C string is valid
        // only for the signal call.
        const QString text = QString::fromUtf8(candidate);
        shared->mailbox.post([owner = shared->owner, mline, text] {
            if (!owner->m_closed)
                emit owner->localCandidate(int(mline), text);
        });
    }

    // Only the failed and closed states count as loss. Every other state change is ignored.
    static void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        GstWebRTCPeerConnectionState state;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED)
            shared->reportLoss(QStringLiteral("failed"));
        else if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED)
            shared->reportLoss(QStringLiteral("closed"));
    }

    static void onChannelOpen(GstWebRTCDataChannel *, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        shared->mailbox.post([owner = shared->owner] { owner->onDataChannelState(true); });
    }

    static void onChannelClosed(GstWebRTCDataChannel *, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        shared->mailbox.post([owner = shared->owner] { owner->onDataChannelState(false); });
    }

    static void onChannelError(GstWebRTCDataChannel *, GError *, gpointer data)
    {
        // An error on the data channel is treated the same as the channel closing.
        onChannelClosed(nullptr, data);
    }

    // A sync handler runs on the thread that posts the message. Errors become a connection loss,
    // and every message, error or not, is dropped instead of queued on the bus.
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = error ? QString::fromUtf8(error->message) : QString();
            if (error)
                g_error_free(error);
            shared->reportLoss(text);
        }
        // A dropped message is the handler's to release: each one holds its element, so a
        // message kept keeps the whole pipeline alive after it is torn down.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
};

// Talk is kept only when audio is received, because the talk path's send-and-receive transceiver
// stands in for the receive-only audio transceiver. The three settings the callbacks read are then
// copied into Shared.
WebRtcPeer::WebRtcPeer(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_shared(std::make_shared<Shared>(this))
{
    if (!m_config.receiveAudio)
        m_config.talk = false;
    m_shared->muted = m_config.audioMuted;
    m_shared->talkEcho = m_config.talk;
    m_shared->presentVideo = m_config.presentVideo;
}

// Closing here shuts the mailbox and tears down the pipeline, so work from callbacks still running
// is never delivered to the destroyed peer.
WebRtcPeer::~WebRtcPeer()
{
    close();
}

// Every failure after the pipeline exists closes the peer before throwing. The half-built pipeline
// is torn down, and later calls see m_closed.
void WebRtcPeer::start()
{
    try {
        gstx::ensureInitialized();
    } catch (const std::exception &) {
        throw UserError(QStringLiteral("The live view could not start its media engine."));
    }
    Shared *shared = m_shared.get();
    shared->pipeline = gst_pipeline_new(nullptr);
    gstx::trackPipeline(shared->pipeline);
    GstElement *webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!webrtc) {
        close();
        throw UserError(QStringLiteral(
            "The live view needs GStreamer's WebRTC support, which is not installed."));
    }
    shared->webrtc = webrtc;
    // Max-bundle carries every media line over one transport. The latency is webrtcbin's
    // jitter-buffer latency in milliseconds.
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 100u,
                 nullptr);
    // Only the first STUN URL is used, since webrtcbin has a single stun-server property, but
    // every TURN URL is added. A "turns:" URL matches the turn prefix too, and a URL with neither
    // prefix is ignored.
    bool stunSet = false;
    for (const viewing::IceServer &server : m_config.iceServers) {
        const QString url = viewing::toGStreamerIceUrl(server);
        if (url.startsWith(u"stun")) {
            if (!stunSet)
                g_object_set(webrtc, "stun-server", url.toUtf8().constData(), nullptr);
            stunSet = true;
        } else if (url.startsWith(u"turn")) {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtc, "add-turn-server", url.toUtf8().constData(), &added);
        }
    }
    gst_bin_add(GST_BIN(shared->pipeline), webrtc);

    // The sync handler is installed before any state change, so no error message is missed.
    GstBus *bus = gst_element_get_bus(shared->pipeline);
    gst_bus_set_sync_handler(bus, &Shared::onBusMessage, shared, nullptr);
    gst_object_unref(bus);

    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&Shared::onIceCandidate), shared);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(&Shared::onRemotePad), shared);
    // No data is passed: onElementAdded only configures the element it is given.
    g_signal_connect(shared->pipeline, "deep-element-added", G_CALLBACK(&Shared::onElementAdded),
                     nullptr);
    g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(&Shared::onConnectionState),
                     shared);

    // NACK on each transceiver lets webrtcbin ask for lost packets to be resent. The transceiver
    // reference the signal returns is dropped right after.
    auto addTransceiver = [webrtc](GstWebRTCRTPTransceiverDirection direction, const char *caps) {
        GstCaps *codec = gst_caps_from_string(caps);
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(webrtc, "add-transceiver", direction, codec, &transceiver);
        gst_caps_unref(codec);
        if (transceiver) {
            g_object_set(transceiver, "do-nack", TRUE, nullptr);
            gst_object_unref(transceiver);
        }
    };
    // The video transceiver is added first, ahead of any audio line.
    addTransceiver(GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, videoCaps);
    try {
        if (m_config.talk) {
            // The voice goes out through a selector that sends silence until the microphone
            // is opened, so the audio line exists from the first offer on.
            GstElement *silence = makeElement("audiotestsrc");
            g_object_set(silence, "is-live", TRUE, "wave", 4 /* silence */, nullptr);
            GstElement *selector = makeElement("input-selector");
            GstElement *convert = makeElement("audioconvert");
            GstElement *resample = makeElement("audioresample");
            GstElement *encoder = makeElement("opusenc");
            GstElement *payloader = makeElement("rtpopuspay");
            g_object_set(payloader, "pt", 111u, nullptr);
            GstElement *filter = makeElement("capsfilter");
            GstCaps *rtpCaps = gst_caps_from_string(audioCaps);
            g_object_set(filter, "caps", rtpCaps, nullptr);
            gst_bin_add_many(GST_BIN(shared->pipeline), silence, selector, convert, resample,
                             encoder, payloader, filter, nullptr);
            // The silence pad is the selector's first sink and is made active, so encoding and
            // sending run before any microphone opens. openMicrophone requests further sinks and
            // switches to them.
            GstPad *selectorSink = gst_element_request_pad_simple(selector, "sink_%u");
            GstPad *silenceSrc = gst_element_get_static_pad(silence, "src");
            gst_pad_link(silenceSrc, selectorSink);
            gst_object_unref(silenceSrc);
            g_object_set(selector, "active-pad", selectorSink, nullptr);
            shared->silencePad = selectorSink;
            // The local reference is dropped. silencePad is used afterwards as a pad the selector
            // still owns.
            gst_object_unref(selectorSink);
            gst_element_link_many(selector, convert, resample, encoder, payloader, filter, nullptr);
            GstPadTemplate *templ =
                gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc), "sink_%u");
            // Requesting webrtcbin's sink pad with the Opus RTP caps creates the audio
            // transceiver. It is then turned into send-and-receive, so remote audio arrives on the
            // same line.
            GstPad *webrtcSink = gst_element_request_pad(webrtc, templ, nullptr, rtpCaps);
            gst_caps_unref(rtpCaps);
            GstPad *filterSrc = gst_element_get_static_pad(filter, "src");
            gst_pad_link(filterSrc, webrtcSink);
            gst_object_unref(filterSrc);
            GstWebRTCRTPTransceiver *transceiver = nullptr;
            g_object_get(webrtcSink, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                g_object_set(transceiver, "direction",
                             GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
                gst_object_unref(transceiver);
            }
            gst_object_unref(webrtcSink);
            shared->talkSelector = selector;
        } else if (m_config.receiveAudio) {
            addTransceiver(GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, audioCaps);
        }
    } catch (const UserError &) {
        close();
        throw;
    }

    if (gst_element_set_state(shared->pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        close();
        throw UserError(QStringLiteral("The live view could not start its media engine."));
    }
    if (m_config.dataChannel) {
        GstWebRTCDataChannel *channel = nullptr;
        // The channel is labelled "input" and created with default options. If none is returned,
        // the peer simply has no channel and sendText returns false.
        g_signal_emit_by_name(webrtc, "create-data-channel", "input", nullptr, &channel);
        if (channel) {
            shared->channel = channel; // the reference the signal gave us
            g_signal_connect(channel, "on-open", G_CALLBACK(&Shared::onChannelOpen), shared);
            g_signal_connect(channel, "on-close", G_CALLBACK(&Shared::onChannelClosed), shared);
            g_signal_connect(channel, "on-error", G_CALLBACK(&Shared::onChannelError), shared);
        }
    }
    if (gst_element_set_state(shared->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        close();
        throw UserError(QStringLiteral("The live view could not start its media engine."));
    }
}

// Two promise rounds run while the coroutine waits: create the offer, then set it as the local
// description. The peer may be closed or destroyed during either wait, which the QPointer and
// m_closed checks after each await catch.
QCoro::Task<QString> WebRtcPeer::createOffer()
{
    if (m_closed)
        throw UserError(QStringLiteral("The connection was closed."));
    const QPointer<WebRtcPeer> self(this);
    GstElement *webrtc = m_shared->webrtc;
    GstPromise *promise = nullptr;
    QFuture<QString> offerFuture =
        gstx::promiseFuture<QString>(&promise, [](const GstStructure *reply) -> QString {
            GstWebRTCSessionDescription *offer = nullptr;
            if (!reply ||
                !gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer,
                                   nullptr) ||
                !offer)
                return {};
            const QString text = gstx::sdpText(offer->sdp);
            gst_webrtc_session_description_free(offer);
            return text;
        });
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    gst_promise_unref(promise);
    const QString sdp = co_await offerFuture;
    if (!self || m_closed)
        throw UserError(QStringLiteral("The connection was closed."));
    if (sdp.isEmpty())
        throw UserError(QStringLiteral("The live view could not create its offer."));

    // The SDP text is parsed back into a message. The new description takes ownership of that
    // message and is freed once the signal has been emitted.
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    GstWebRTCSessionDescription *description =
        gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    GstPromise *localPromise = nullptr;
    QFuture<QString> localFuture =
        gstx::promiseFuture<QString>(&localPromise, [](const GstStructure *reply) -> QString {
            if (reply && gst_structure_has_field(reply, "error"))
                return QStringLiteral("error");
            return {};
        });
    g_signal_emit_by_name(webrtc, "set-local-description", description, localPromise);
    gst_promise_unref(localPromise);
    gst_webrtc_session_description_free(description);
    const QString localError = co_await localFuture;
    if (!self || m_closed)
        throw UserError(QStringLiteral("The connection was closed."));
    if (!localError.isEmpty())
        throw UserError(QStringLiteral("The live view could not create its offer."));
    // The mids are recorded only after the local description succeeds, so a failed offer leaves
    // the earlier ones in place.
    m_localMids = viewing::sessionMids(sdp);
    co_return sdp;
}

// Results are reported through answerApplied, never by throwing. An unparsable or media-less
// answer gives false on a later event-loop turn, a parsed answer gives webrtcbin's verdict through
// the mailbox, and a closed peer reports nothing.
void WebRtcPeer::applyAnswer(const QString &sdp)
{
    if (m_closed)
        return;
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK ||
        !message || gst_sdp_message_medias_len(message) == 0) {
        if (message)
            gst_sdp_message_free(message);
        QMetaObject::invokeMethod(
            this, [this] { emit answerApplied(false); }, Qt::QueuedConnection);
        return;
    }
    GstWebRTCSessionDescription *description =
        gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise *promise =
        gstx::promiseToMailbox<bool>(std::shared_ptr<gstx::Mailbox>(m_shared, &m_shared->mailbox),
                                     &gstx::replySucceeded, [this](bool ok) {
                                         if (!m_closed)
                                             emit answerApplied(ok);
                                     });
    g_signal_emit_by_name(m_shared->webrtc, "set-remote-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcPeer::addRemoteCandidate(int mline, const QString &candidate)
{
    // A negative m-line index is ignored rather than converted to a huge guint.
    if (m_closed || mline < 0)
        return;
    g_signal_emit_by_name(m_shared->webrtc, "add-ice-candidate", guint(mline),
                          candidate.toUtf8().constData());
}

void WebRtcPeer::setVideoSink(QVideoSink *sink)
{
    // The sink is only stored. deliverFrame hands it the next frame, and with no sink set, frames
    // are taken and then discarded.
    m_sink = sink;
}

// The flag is stored first, so branches built afterwards start in the new state. The lock keeps
// the list stable while a streaming thread may be appending to it.
void WebRtcPeer::setAudioMuted(bool muted)
{
    m_shared->muted = muted;
    std::lock_guard lock(m_shared->mutex);
    for (GstElement *volume : std::as_const(m_shared->volumes))
        g_object_set(volume, "mute", muted ? TRUE : FALSE, nullptr);
}

// Runs on the peer's thread for each posted delivery. framePosted is cleared under the lock even
// when the peer is closed or the frame is invalid, so the next frame can always post again.
void WebRtcPeer::deliverFrame()
{
    QVideoFrame frame;
    {
        std::lock_guard lock(m_shared->mutex);
        frame = std::move(m_shared->latestFrame);
        m_shared->latestFrame = QVideoFrame();
        m_shared->framePosted = false;
    }
    if (m_closed || !frame.isValid())
        return;
    if (m_sink)
        m_sink->setVideoFrame(frame);
}

void WebRtcPeer::onDataChannelState(bool open)
{
    // Repeated states are ignored, so dataChannelOpenChanged fires only on an actual change.
    if (m_closed || open == m_channelOpen)
        return;
    m_channelOpen = open;
    emit dataChannelOpenChanged(open);
}

bool WebRtcPeer::sendText(const QString &text)
{
    // Returns false when nothing was sent: the peer is closed, there is no channel, or the channel
    // is not open yet.
    if (m_closed || !m_channelOpen || !m_shared->channel)
        return false;
    gst_webrtc_data_channel_send_string(m_shared->channel, text.toUtf8().constData());
    return true;
}

// Returns at once while a microphone is attached. The device search runs on a worker thread, and
// m_micGeneration, bumped here and by closeMicrophone, shows whether this call was overtaken
// during the wait. A second call made meanwhile wins, and the first throws "Talk was stopped".
QCoro::Task<> WebRtcPeer::openMicrophone()
{
    if (m_closed || !m_config.talk || !m_shared->talkSelector)
        throw UserError(QStringLiteral("Talk is not available in this session."));
    if (m_micBin)
        co_return;
    const QPointer<WebRtcPeer> self(this);
    const quint64 generation = ++m_micGeneration;
    QFuture<GstElement *> found = QtConcurrent::run(&makeMicrophoneSource);
    GstElement *source = co_await found;
    // A source found for an overtaken call is sunk and then unreffed, since no bin ever took its
    // floating reference.
    if (!self || m_closed || generation != m_micGeneration) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        throw UserError(QStringLiteral("Talk was stopped."));
    }
    if (!source)
        throw UserError(QStringLiteral("No microphone was found on this computer."));

    // source ! audioconvert ! audioresample ! webrtcdsp ! audioconvert ! selector
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *convertIn = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    // webrtcdsp is optional. Without it, the microphone is sent without echo cancellation, noise
    // suppression or gain control.
    GstElement *dsp = gst_element_factory_make("webrtcdsp", nullptr);
    GstElement *convertOut = gst_element_factory_make("audioconvert", nullptr);
    gst_bin_add_many(GST_BIN(bin), source, convertIn, resample, convertOut, nullptr);
    if (dsp) {
        g_object_set(dsp, "echo-cancel", TRUE, "noise-suppression", TRUE, "gain-control", TRUE,
                     nullptr);
        gst_bin_add(GST_BIN(bin), dsp);
        gst_element_link_many(source, convertIn, resample, dsp, convertOut, nullptr);
    } else {
        gst_element_link_many(source, convertIn, resample, convertOut, nullptr);
    }
    GstPad *out = gst_element_get_static_pad(convertOut, "src");
    // The ghost pad exposes convertOut's output as the bin's single src pad, which is linked to
    // the selector.
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);

    // The first sound that passes tells that the microphone flows.
    auto flowing = std::make_shared<QPromise<bool>>();
    flowing->start();
    QFuture<bool> firstSound = flowing->future();
    GstPad *binSrc = gst_element_get_static_pad(bin, "src");
    // The probe fires on the first buffer, settles the promise with true and removes itself. The
    // heap-held shared_ptr keeps the promise alive for the probe and is deleted when the probe
    // goes.
    gst_pad_add_probe(
        binSrc, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            auto *promise = static_cast<std::shared_ptr<QPromise<bool>> *>(data);
            if (!(*promise)->future().isFinished()) {
                (*promise)->addResult(true);
                (*promise)->finish();
            }
            return GST_PAD_PROBE_REMOVE;
        },
        new std::shared_ptr<QPromise<bool>>(flowing),
        [](gpointer data) { delete static_cast<std::shared_ptr<QPromise<bool>> *>(data); });

    gst_bin_add(GST_BIN(m_shared->pipeline), bin);
    GstPad *selectorSink = gst_element_request_pad_simple(m_shared->talkSelector, "sink_%u");
    gst_pad_link(binSrc, selectorSink);
    gst_object_unref(binSrc);
    m_micBin = bin;
    // A bin that cannot follow the pipeline's state is detached again through closeMicrophone and
    // reported as no microphone, with the selector still on silence.
    if (gst_element_sync_state_with_parent(bin) == FALSE ||
        gst_element_get_state(bin, nullptr, nullptr, 0) == GST_STATE_CHANGE_FAILURE) {
        gst_object_unref(selectorSink);
        closeMicrophone();
        throw UserError(QStringLiteral("No microphone was found on this computer."));
    }
    // The active pad is switched only after the bin runs, so silence keeps flowing if the
    // microphone fails to start.
    g_object_set(m_shared->talkSelector, "active-pad", selectorSink, nullptr);
    gst_object_unref(selectorSink);

    // A source that never delivers counts as no microphone.
    QTimer::singleShot(5000, this, [flowing] {
        // Whichever settles the promise first wins, the first buffer or this five-second timer.
        // The other finds it finished and does nothing.
        if (!flowing->future().isFinished()) {
            flowing->addResult(false);
            flowing->finish();
        }
    });
    const bool ok = co_await firstSound;
    if (!self || m_closed)
        throw UserError(QStringLiteral("Talk was stopped."));
    // The microphone is closed only if this call is still the current one. Otherwise a newer call
    // or closeMicrophone has taken over, and its state is left alone.
    if (!ok) {
        if (generation == m_micGeneration)
            closeMicrophone();
        throw UserError(QStringLiteral("No microphone was found on this computer."));
    }
}

// The generation is bumped before anything else, so an openMicrophone still searching is cancelled
// even when no bin is attached yet.
void WebRtcPeer::closeMicrophone()
{
    ++m_micGeneration;
    if (!m_micBin)
        return;
    GstElement *bin = m_micBin;
    m_micBin = nullptr;
    // The selector goes back to silence before the unlink, so the encoder keeps receiving audio.
    if (m_shared->talkSelector && m_shared->silencePad)
        g_object_set(m_shared->talkSelector, "active-pad", m_shared->silencePad, nullptr);
    GstPad *binSrc = gst_element_get_static_pad(bin, "src");
    if (GstPad *peer = gst_pad_get_peer(binSrc)) {
        gst_pad_unlink(binSrc, peer);
        // The selector's request pad is handed back, so repeated opens and closes do not pile up
        // pads.
        gst_element_release_request_pad(m_shared->talkSelector, peer);
        gst_object_unref(peer);
    }
    gst_object_unref(binSrc);
    // The bin is stopped before it leaves the pipeline, and removal drops the pipeline's reference
    // to it.
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_shared->pipeline), bin);
}

// The ssrc is snapshotted before the request, and the scan fills the reading from webrtcbin's
// reply. The sink-side frame count, size and codec are added after the await. A closed peer, a
// null reply or a close during the wait gives nothing.
QCoro::Task<std::optional<viewing::LinkStatsReading>> WebRtcPeer::readStats()
{
    if (m_closed)
        co_return std::nullopt;
    const QPointer<WebRtcPeer> self(this);
    StatsScan scan;
    scan.ssrcKnown = m_shared->videoSsrcKnown;
    scan.videoSsrc = m_shared->videoSsrc;
    GstPromise *promise = nullptr;
    QFuture<std::optional<viewing::LinkStatsReading>> future =
        gstx::promiseFuture<std::optional<viewing::LinkStatsReading>>(
            &promise,
            [scan](const GstStructure *reply) mutable -> std::optional<viewing::LinkStatsReading> {
                if (!reply)
                    return std::nullopt;
                gst_structure_foreach(reply, &scanStat, &scan);
                return scan.reading;
            });
    g_signal_emit_by_name(m_shared->webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
    std::optional<viewing::LinkStatsReading> reading = co_await future;
    if (!self || m_closed || !reading)
        co_return std::nullopt;
    reading->framesDecoded = m_shared->framesDecoded;
    reading->frameWidth = m_shared->frameWidth;
    reading->frameHeight = m_shared->frameHeight;
    {
        std::lock_guard lock(m_shared->mutex);
        reading->codecMimeType = m_shared->codecMime;
    }
    co_return reading;
}

void WebRtcPeer::close()
{
    // Idempotent. The mailbox is shut before teardown, so callbacks fired while the pipeline stops
    // deliver nothing to the peer.
    if (m_closed)
        return;
    m_closed = true;
    m_shared->mailbox.close();
    if (m_shared->pipeline) {
        if (m_micBin) {
            gst_element_set_state(m_micBin, GST_STATE_NULL);
            m_micBin = nullptr; // the pipeline's teardown frees it
        }
        GstElement *pipeline = m_shared->pipeline;
        gstx::tearDown(pipeline, m_shared);
    }
}
