/*
 * Sends a simulated workstation to an administrator over WebRTC with GStreamer;
 * GST_USE_UNSTABLE_API has to be defined before the WebRTC headers are included. From the
 * administrator's SDP offer, handleOffer builds a pipeline that sends the screen as H.264,
 * optionally a test tone as Opus, and accepts an "input" data channel. A feeder thread supplies
 * pictures, either painting the synthetic desktop for a live encoder or replaying pre-encoded
 * clips when the factory was made for replay. GStreamer callbacks run on its threads and reach the
 * QObject only through the mailbox in Shared, which is held in a shared_ptr so it can outlive the
 * media during teardown. Negotiation runs handleOffer, then onRemoteDescriptionSet, then
 * onAnswerCreated, then answerReady, and close ends it all.
 */
#define GST_USE_UNSTABLE_API
#include "areas/viewing/webrtc_agent_media.h"

#include "areas/viewing/encoded_clips.h"
#include "areas/viewing/synthetic_desktop.h"
#include "gst/gst_support.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gst/app/gstappsrc.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace sim {

namespace {

// Example: a 1366x768 screen in the Low box 854x480 scales to 854x480. With no limits (0), a
// 1001x1001 source comes out 1000x1000. Sides never go below 2.
QSize fitWithin(QSize source, int maxWidth, int maxHeight)
{
    QSize size = source;
    // Only shrinks, and only when both limits are positive; a source already within the box keeps
    // its size.
    if (maxWidth > 0 && maxHeight > 0 && (size.width() > maxWidth || size.height() > maxHeight))
        size = size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio);
    // The encoder wants even sides.
    return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

int bitrateFor(QSize size, int fps)
{
    // About 0.07 bits per pixel and frame, within sensible bounds (kbit/s).
    const double kbps = double(size.width()) * size.height() * std::max(1, fps) * 0.07 / 1000.0;
    return std::clamp(int(kbps), 300, 8000);
}

// The payload type of the codec in a media line of the offer ("H264", "OPUS"), or -1.
int payloadFor(const GstSDPMedia *media, const char *encoding)
{
    // Only rtpmap attributes are read. A value such as "96 H264/90000" parses to 96 and "H264",
    // which matches case-insensitively, and the first matching line wins. The name is cut at 63
    // characters to fit the buffer.
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, i);
        if (std::strcmp(attribute->key, "rtpmap") != 0 || !attribute->value)
            continue;
        int pt = -1;
        char name[64] = {};
        if (std::sscanf(attribute->value, "%d %63[^/]", &pt, name) == 2 &&
            g_ascii_strcasecmp(name, encoding) == 0)
            return pt;
    }
    return -1;
}

} // namespace

// Everything the feeder thread and the GStreamer callbacks touch. Callbacks get a raw pointer to
// it as their data, and its lifetime is tied to a shared_ptr rather than to the QObject.
struct WebRtcAgentMedia::Shared
{
    explicit Shared(WebRtcAgentMedia *media)
        : mailbox(media)
        , owner(media)
    {}
    // The feeder is stopped before anything else goes, then the references taken in onDataChannel
    // are dropped.
    ~Shared()
    {
        stopFeeding();
        for (GstWebRTCDataChannel *channel : channels)
            gst_object_unref(channel);
    }

    // Callbacks on GStreamer threads post closures here instead of calling the owner directly.
    gstx::Mailbox mailbox;
    WebRtcAgentMedia *owner;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *appsrc = nullptr;
    GstElement *scaleFilter = nullptr;
    GstElement *encoder = nullptr;
    QList<GstWebRTCDataChannel *> channels; // guarded by mutex

    std::shared_ptr<SyntheticDesktop> desktop;
    std::shared_ptr<EncodedClips> clips; // replay when set
    QSize screenSize;
    // Atomic because applyQuality writes these on the owner's thread while the feeder thread reads
    // them.
    std::atomic<int> fps{30};
    std::atomic<int> outWidth{0}; // the size pictures are sent at (replay)
    std::atomic<int> outHeight{0};
    // Counts pictures pushed into appsrc in both modes; framesSent is counted separately by the
    // pad probe.
    std::atomic<qint64> framesPainted{0};
    std::atomic<qint64> framesSent{0}; // encoded and handed to the connection
    std::atomic<bool> running{false};
    std::thread feeder;
    std::mutex mutex;
    std::condition_variable wake;

    void startFeeding()
    {
        // running is set before the thread starts so its loop does not exit at once. The thread
        // replays when clips are set and paints otherwise.
        running = true;
        feeder = std::thread([this] { clips ? replay() : feed(); });
    }
    void stopFeeding()
    {
        {
            // Clearing running under the mutex means a feeder between its predicate check and its
            // wait cannot miss the change. The notify then cuts any wait short before the join.
            std::lock_guard lock(mutex);
            running = false;
        }
        wake.notify_all();
        if (feeder.joinable())
            feeder.join();
    }

    // Paints and pushes the screen at the chosen rate.
    void feed()
    {
        QElapsedTimer clock;
        clock.start();
        auto next = std::chrono::steady_clock::now();
        // RGB32 rows are four bytes a pixel with no padding, so this is the whole image. In memory
        // that is the BGRx layout the raw caps declare on little-endian machines.
        const qsizetype bytes = qsizetype(screenSize.width()) * screenSize.height() * 4;
        while (running) {
            // A new image for each frame; the buffer takes it over and deletes it when GStreamer
            // releases the buffer, so the feeder never writes over a frame still in use.
            auto *image = new QImage(screenSize, QImage::Format_RGB32);
            if (desktop)
                desktop->paint(*image, clock.elapsed());
            else
                image->fill(QColor(32, 64, 96 + int(framesPainted % 64)));
            GstBuffer *buffer = gst_buffer_new_wrapped_full(
                GST_MEMORY_FLAG_READONLY, image->bits(), gsize(bytes), 0, gsize(bytes), image,
                [](gpointer data) { delete static_cast<QImage *>(data); });
            // Any flow result other than OK, such as the pipeline shutting down, ends the thread.
            if (gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer) != GST_FLOW_OK)
                break;
            ++framesPainted;
            // Deadlines advance from the previous deadline, not from now, so time spent painting
            // does not lower the rate. At 15 fps each step is 66666 microseconds.
            next += std::chrono::microseconds(1000000 / std::max(1, fps.load()));
            std::unique_lock lock(mutex);
            // Wakes early when stopFeeding clears running.
            wake.wait_until(lock, next, [this] { return !running.load(); });
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::milliseconds(200))
                next = now; // fell far behind: do not try to catch up in a burst
        }
    }

    // The running time of the pipeline now, for the timestamps of replayed pictures.
    GstClockTime runningTime() const
    {
        // appsrc has no clock until the pipeline is playing; GST_CLOCK_TIME_NONE then tells replay
        // to wait.
        GstClock *clock = gst_element_get_clock(appsrc);
        if (!clock)
            return GST_CLOCK_TIME_NONE;
        const GstClockTime now = gst_clock_get_time(clock);
        gst_object_unref(clock);
        const GstClockTime base = gst_element_get_base_time(appsrc);
        // A clock reading before the base time counts as 0 rather than wrapping around.
        return now > base ? now - base : 0;
    }

    // Sends the recorded desktop of the current size and rate round and round, each picture
    // stamped with the moment it leaves. A change of size or rate switches to that clip, which
    // starts with a key frame.
    void replay()
    {
        std::shared_ptr<const EncodedClips::Clip> clip;
        qsizetype at = 0;
        auto next = std::chrono::steady_clock::now();
        while (running) {
            const QSize out(outWidth.load(), outHeight.load());
            const int rate = std::max(1, fps.load());
            // A size or rate changed by applyQuality makes the stored clip stale; the new one is
            // asked for at the bitrate the live encoder would use.
            if (!clip || clip->size != out || clip->fps != rate) {
                clip = clips->clip(screenSize, out, rate, bitrateFor(out, rate));
                if (!clip) {
                    // The failure is reported on the owner's thread, and the thread ends without
                    // sending anything further.
                    mailbox.post([owner = this->owner] {
                        owner->fail(QStringLiteral("the recorded desktop could not be encoded"));
                    });
                    return;
                }
                at = 0;
                next = std::chrono::steady_clock::now();
                continue; // the encode took time: look at running and the size again
            }
            const GstClockTime stamp = runningTime();
            // Before the pipeline plays, this polls every 10 ms and resets the pace so no backlog
            // builds up.
            if (!GST_CLOCK_TIME_IS_VALID(stamp)) {
                // Not playing yet: no clock to stamp the picture with.
                std::unique_lock lock(mutex);
                wake.wait_for(lock, std::chrono::milliseconds(10),
                              [this] { return !running.load(); });
                next = std::chrono::steady_clock::now();
                continue;
            }
            const EncodedClips::Picture &picture = clip->pictures.at(at);
            // Wraps to the first picture after the last, so the clip loops without end.
            at = (at + 1) % clip->pictures.size();
            const gsize size = gsize(picture.bytes.size());
            GstBuffer *buffer = gst_buffer_new_wrapped_full(
                GST_MEMORY_FLAG_READONLY, const_cast<char *>(picture.bytes.constData()), size, 0,
                size, new std::shared_ptr<const EncodedClips::Clip>(clip), [](gpointer data) {
                    delete static_cast<std::shared_ptr<const EncodedClips::Clip> *>(data);
                });
            // appsrc is set not to timestamp in replay, so these stamps are the only ones. At rate
            // 15 each picture lasts GST_SECOND / 15, about 66.7 ms.
            GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = stamp;
            GST_BUFFER_DURATION(buffer) = GST_SECOND / GstClockTime(rate);
            // Pictures that are not key frames are marked as depending on earlier ones.
            if (!picture.key)
                GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
            if (gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer) != GST_FLOW_OK)
                break;
            ++framesPainted;
            next += std::chrono::microseconds(1000000 / rate);
            std::unique_lock lock(mutex);
            wake.wait_until(lock, next, [this] { return !running.load(); });
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::milliseconds(200))
                next = now; // fell far behind: do not try to catch up in a burst
        }
    }

    // Runs on a GStreamer thread. The candidate text is copied before posting because the string
    // belongs to the signal emission. On the owner's thread the m-line index becomes the mid
    // recorded from the offer, empty when out of range, and is sent as candidate, sdpMid and
    // sdpMLineIndex.
    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        const QString text = QString::fromUtf8(candidate);
        shared->mailbox.post([owner = shared->owner, mline, text] {
            if (owner->m_closed)
                return;
            const QString mid =
                int(mline) < owner->m_mids.size() ? owner->m_mids.at(int(mline)) : QString();
            const QJsonObject json{{QStringLiteral("candidate"), text},
                                   {QStringLiteral("sdpMid"), mid},
                                   {QStringLiteral("sdpMLineIndex"), int(mline)}};
            emit owner->localCandidate(
                QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        });
    }

    static void onRemotePad(GstElement *, GstPad *pad, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // Incoming media, the administrator's microphone, is linked to a discarding sink so the
        // stream has somewhere to flow.
        if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
            gstx::linkToFakeSink(shared->pipeline,
                                 pad); // the administrator's voice is not played here
    }

    static void onMessage(GstWebRTCDataChannel *, gchar *text, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // Only texts that parse as a JSON object are forwarded; anything else is dropped here.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
        if (!document.isObject())
            return;
        const QJsonObject message = document.object();
        shared->mailbox.post([owner = shared->owner, message] {
            if (!owner->m_closed)
                emit owner->inputMessage(message);
        });
    }

    static void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        gchar *label = nullptr;
        g_object_get(channel, "label", &label, nullptr);
        // Only a channel labelled "input" is kept. The reference taken for it is dropped in the
        // destructor of Shared.
        const bool input = label && std::strcmp(label, "input") == 0;
        g_free(label);
        if (!input)
            return;
        {
            std::lock_guard lock(shared->mutex);
            shared->channels.append(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)));
        }
        g_signal_connect(channel, "on-message-string", G_CALLBACK(&Shared::onMessage), shared);
    }

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        auto *shared = static_cast<Shared *>(data);
        // A sync handler runs on the thread that posts the message. Errors become fail on the
        // owner's thread, and every other message is dropped without being queued on the bus.
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const QString text = error ? QString::fromUtf8(error->message) : QString();
            if (error)
                g_error_free(error);
            shared->mailbox.post([owner = shared->owner, text] { owner->fail(text); });
        }
        // A dropped message is the handler's to release: each one holds its element, so a
        // message kept keeps the whole pipeline alive after it is torn down.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
};

std::shared_ptr<gstx::Mailbox> WebRtcAgentMedia::mailbox() const
{
    // Shares ownership with m_shared while pointing at its mailbox, so pending promise replies
    // keep Shared alive.
    return std::shared_ptr<gstx::Mailbox>(m_shared, &m_shared->mailbox);
}

WebRtcAgentMedia::WebRtcAgentMedia(Config config, std::shared_ptr<EncodedClips> clips,
                                   QObject *parent)
    : AgentMedia(parent)
    , m_config(std::move(config))
    , m_shared(std::make_shared<Shared>(this))
{
    m_shared->desktop = m_config.desktop;
    m_shared->clips = std::move(clips);
    // An invalid configured size falls back to 1920x1080, and the rate is at least 1.
    m_shared->screenSize = m_config.screenSize.isValid() ? m_config.screenSize : QSize(1920, 1080);
    m_shared->fps = std::max(1, m_config.targetFps);
}

WebRtcAgentMedia::~WebRtcAgentMedia()
{
    close();
}

AgentMediaFactory WebRtcAgentMedia::factory(Video video)
{
    // In replay mode every media this factory makes shares one EncodedClips.
    std::shared_ptr<EncodedClips> clips;
    if (video == Video::Replay)
        clips = std::make_shared<EncodedClips>();
    return
        [clips](const Config &config) { return std::make_unique<WebRtcAgentMedia>(config, clips); };
}

qint64 WebRtcAgentMedia::framesSent() const
{
    return m_shared->framesSent;
}

void WebRtcAgentMedia::fail(const QString &error)
{
    // Nothing is reported after close.
    if (m_closed)
        return;
    emit failed(error);
}

void WebRtcAgentMedia::handleOffer(const QString &sdp)
{
    if (m_closed)
        return;
    if (m_offered) {
        fail(QStringLiteral("the session already has an offer"));
        return;
    }
    // Set before any failure below, so a failed offer cannot be retried on the same media either.
    m_offered = true;
    try {
        gstx::ensureInitialized();
    } catch (const std::exception &) {
        fail(QStringLiteral("media engine unavailable"));
        return;
    }
    GstSDPMessage *offer = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &offer) != GST_SDP_OK || !offer) {
        fail(QStringLiteral("the offer is not a session description"));
        return;
    }
    int videoLine = -1, videoPt = -1, audioLine = -1, audioPt = -1;
    // A mid is recorded for every media line in order, so an m-line index looks up its mid. Only
    // the first video and the first audio line are used.
    for (guint i = 0; i < gst_sdp_message_medias_len(offer); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(offer, i);
        const char *mid = gst_sdp_media_get_attribute_val(media, "mid");
        m_mids.append(mid ? QString::fromUtf8(mid) : QString());
        if (std::strcmp(gst_sdp_media_get_media(media), "video") == 0 && videoLine < 0) {
            videoLine = int(i);
            videoPt = payloadFor(media, "H264");
        } else if (std::strcmp(gst_sdp_media_get_media(media), "audio") == 0 && audioLine < 0) {
            audioLine = int(i);
            audioPt = payloadFor(media, "OPUS");
        }
    }
    // Audio is optional, but an offer without a video line carrying H.264 cannot be answered.
    if (videoLine < 0 || videoPt < 0) {
        gst_sdp_message_free(offer);
        fail(QStringLiteral("the offer has no H.264 video"));
        return;
    }

    Shared *shared = m_shared.get();
    // From here on the pipeline is set, so close tears it down even when a later step fails.
    shared->pipeline = gst_pipeline_new(nullptr);
    gstx::trackPipeline(shared->pipeline);
    const auto make = [](const char *factory) {
        return gst_element_factory_make(factory, nullptr);
    };
    const bool replaying = shared->clips != nullptr;
    GstElement *webrtc = make("webrtcbin");
    GstElement *appsrc = make("appsrc");
    GstElement *payloader = make("rtph264pay");
    GstElement *rtpFilter = make("capsfilter");
    if (!webrtc || !appsrc || !payloader || !rtpFilter) {
        gst_sdp_message_free(offer);
        fail(QStringLiteral("media elements missing"));
        return;
    }
    shared->webrtc = webrtc;
    shared->appsrc = appsrc;
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add_many(GST_BIN(shared->pipeline), webrtc, appsrc, payloader, rtpFilter, nullptr);

    const QSize screen = shared->screenSize;
    // Example: a 1920x1080 screen with the Balanced box gives 1280x720, the size the scaler and
    // replay clips use.
    const QSize out = fitWithin(screen, m_config.maxWidth, m_config.maxHeight);
    shared->outWidth = out.width();
    shared->outHeight = out.height();
    // The payload type comes from the offer so the answer uses the number the offer gave H.264.
    // config-interval -1 sends the codec parameters with each key frame.
    g_object_set(payloader, "pt", guint(videoPt), "config-interval", -1, nullptr);
    gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", "zero-latency");
    GstCaps *rtpCaps = gst_caps_new_simple(
        "application/x-rtp", "media", G_TYPE_STRING, "video", "encoding-name", G_TYPE_STRING,
        "H264", "payload", G_TYPE_INT, videoPt, "clock-rate", G_TYPE_INT, 90000, nullptr);
    g_object_set(rtpFilter, "caps", rtpCaps, nullptr);
    GstPad *encoded = nullptr; // where a picture counts as sent
    if (replaying) {
        // The recorded pictures go straight to the payloader, stamped as they leave.
        GstCaps *h264Caps = gst_caps_from_string(
            "video/x-h264,stream-format=byte-stream,alignment=au,profile=constrained-baseline");
        // Replayed pictures are already H.264 and carry their own stamps, so appsrc must not stamp
        // them. At most two wait, and more are dropped.
        g_object_set(appsrc, "caps", h264Caps, "is-live", TRUE, "format", GST_FORMAT_TIME,
                     "do-timestamp", FALSE, "max-buffers", guint64(2), "leaky-type",
                     2 /* downstream: drop the newest */, nullptr);
        gst_caps_unref(h264Caps);
        gst_element_link_many(appsrc, payloader, rtpFilter, nullptr);
        // In replay a picture counts as sent once appsrc passes it on.
        encoded = gst_element_get_static_pad(appsrc, "src");
    } else {
        GstElement *convert = make("videoconvert");
        GstElement *scale = make("videoscale");
        GstElement *scaleFilter = make("capsfilter");
        GstElement *encoder = make("x264enc");
        GstElement *h264Filter = make("capsfilter");
        if (!convert || !scale || !scaleFilter || !encoder || !h264Filter) {
            gst_caps_unref(rtpCaps);
            gst_sdp_message_free(offer);
            fail(QStringLiteral("media elements missing"));
            return;
        }
        shared->scaleFilter = scaleFilter;
        shared->encoder = encoder;
        // Framerate 0/1 declares a variable rate, since the feeder thread sets the pace; BGRx
        // matches the RGB32 images it pushes.
        GstCaps *rawCaps = gst_caps_new_simple(
            "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, screen.width(),
            "height", G_TYPE_INT, screen.height(), "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
        g_object_set(appsrc, "caps", rawCaps, "is-live", TRUE, "format", GST_FORMAT_TIME,
                     "do-timestamp", TRUE, "max-buffers", guint64(2), "leaky-type",
                     2 /* downstream: drop the newest */, nullptr);
        gst_caps_unref(rawCaps);
        // Only width and height are fixed, so videoscale scales to the output size; applyQuality
        // replaces these caps later.
        GstCaps *outCaps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, out.width(),
                                               "height", G_TYPE_INT, out.height(), nullptr);
        g_object_set(scaleFilter, "caps", outCaps, nullptr);
        gst_caps_unref(outCaps);
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "ultrafast");
        // A key frame at least every targetFps frames, about once a second: every 15 frames at 15
        // fps. x264enc takes bitrate in kbit/s, the unit bitrateFor gives.
        g_object_set(encoder, "key-int-max", guint(std::max(1, m_config.targetFps)), "bitrate",
                     guint(bitrateFor(out, m_config.targetFps)), nullptr);
        GstCaps *h264Caps = gst_caps_from_string("video/x-h264,profile=constrained-baseline");
        g_object_set(h264Filter, "caps", h264Caps, nullptr);
        gst_caps_unref(h264Caps);
        gst_bin_add_many(GST_BIN(shared->pipeline), convert, scale, scaleFilter, encoder,
                         h264Filter, nullptr);
        gst_element_link_many(appsrc, convert, scale, scaleFilter, encoder, h264Filter, payloader,
                              rtpFilter, nullptr);
        // A picture counts as sent once it is encoded (pictures the encoder cannot keep up with
        // are dropped before it, as a real agent's capture would skip them).
        encoded = gst_element_get_static_pad(h264Filter, "src");
    }
    // The probe runs on a streaming thread for each buffer that passes the pad, so the counter is
    // atomic.
    gst_pad_add_probe(
        encoded, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            ++static_cast<Shared *>(data)->framesSent;
            return GST_PAD_PROBE_OK;
        },
        shared, nullptr);
    // The probe stays on the pad after this reference is dropped.
    gst_object_unref(encoded);
    GstPadTemplate *templ =
        gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc), "sink_%u");
    // The sink pad is named after the offer's media line index, so the video lands on that m-line:
    // a video line at index 0 uses sink_0.
    const QByteArray videoPadName = "sink_" + QByteArray::number(videoLine);
    GstPad *videoSink = gst_element_request_pad(webrtc, templ, videoPadName.constData(), rtpCaps);
    gst_caps_unref(rtpCaps);
    GstPad *rtpSrc = gst_element_get_static_pad(rtpFilter, "src");
    gst_pad_link(rtpSrc, videoSink);
    gst_object_unref(rtpSrc);
    gst_object_unref(videoSink);

    // Audio is sent only when the offer has an Opus audio line and the configuration asks for
    // system audio. It is a live 220 Hz tone at low volume on a 48000 Hz RTP clock.
    if (audioLine >= 0 && audioPt >= 0 && m_config.systemAudio) {
        GstElement *tone = make("audiotestsrc");
        g_object_set(tone, "is-live", TRUE, "freq", 220.0, "volume", 0.03, nullptr);
        GstElement *aconvert = make("audioconvert");
        GstElement *aresample = make("audioresample");
        GstElement *opus = make("opusenc");
        GstElement *apay = make("rtpopuspay");
        g_object_set(apay, "pt", guint(audioPt), nullptr);
        GstElement *afilter = make("capsfilter");
        GstCaps *acaps = gst_caps_new_simple(
            "application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name", G_TYPE_STRING,
            "OPUS", "payload", G_TYPE_INT, audioPt, "clock-rate", G_TYPE_INT, 48000, nullptr);
        g_object_set(afilter, "caps", acaps, nullptr);
        gst_bin_add_many(GST_BIN(shared->pipeline), tone, aconvert, aresample, opus, apay, afilter,
                         nullptr);
        gst_element_link_many(tone, aconvert, aresample, opus, apay, afilter, nullptr);
        const QByteArray audioPadName = "sink_" + QByteArray::number(audioLine);
        GstPad *audioSink = gst_element_request_pad(webrtc, templ, audioPadName.constData(), acaps);
        gst_caps_unref(acaps);
        GstPad *asrc = gst_element_get_static_pad(afilter, "src");
        gst_pad_link(asrc, audioSink);
        gst_object_unref(asrc);
        gst_object_unref(audioSink);
    }

    GstBus *bus = gst_element_get_bus(shared->pipeline);
    // Every bus message is handled by onBusMessage on the posting thread.
    gst_bus_set_sync_handler(bus, &Shared::onBusMessage, shared, nullptr);
    gst_object_unref(bus);
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&Shared::onIceCandidate), shared);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(&Shared::onRemotePad), shared);
    // Without remote control, no data channel is accepted and no input message is ever emitted.
    if (m_config.remoteControl)
        g_signal_connect(webrtc, "on-data-channel", G_CALLBACK(&Shared::onDataChannel), shared);

    // The pipeline plays before the feeder starts and before negotiation; in replay the feeder
    // waits for this clock.
    if (gst_element_set_state(shared->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_sdp_message_free(offer);
        fail(QStringLiteral("the media pipeline did not start"));
        return;
    }
    shared->startFeeding();

    // The description takes ownership of offer, so freeing the description also frees the offer.
    GstWebRTCSessionDescription *description =
        gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, offer);
    // The result is posted to the mailbox, so onRemoteDescriptionSet runs on the owner's thread.
    GstPromise *promise = gstx::promiseToMailbox<bool>(
        mailbox(), &gstx::replySucceeded, [this](bool ok) { onRemoteDescriptionSet(ok); });
    g_signal_emit_by_name(webrtc, "set-remote-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcAgentMedia::onRemoteDescriptionSet(bool ok)
{
    if (m_closed)
        return;
    if (!ok) {
        fail(QStringLiteral("the offer could not be applied"));
        return;
    }
    m_remoteSet = true;
    // Candidates that arrived before the offer was applied are added now, in arrival order; the
    // exchange empties the queue.
    for (const auto &[mline, candidate] : std::exchange(m_waitingCandidates, {}))
        addCandidate(mline, candidate);
    GstPromise *promise = gstx::promiseToMailbox<QString>(
        mailbox(),
        [](const GstStructure *reply) -> QString {
            GstWebRTCSessionDescription *description = nullptr;
            if (!reply ||
                !gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                                   &description, nullptr) ||
                !description)
                return {};
            const QString text = gstx::sdpText(description->sdp);
            gst_webrtc_session_description_free(description);
            return text;
        },
        [this](const QString &sdp) { onAnswerCreated(sdp); });
    g_signal_emit_by_name(m_shared->webrtc, "create-answer", nullptr, promise);
    gst_promise_unref(promise);
}

void WebRtcAgentMedia::onAnswerCreated(const QString &sdp)
{
    if (m_closed)
        return;
    GstSDPMessage *message = nullptr;
    if (sdp.isEmpty() ||
        gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK) {
        fail(QStringLiteral("no answer could be made"));
        return;
    }
    GstWebRTCSessionDescription *description =
        gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise *promise =
        gstx::promiseToMailbox<bool>(mailbox(), &gstx::replySucceeded, [this, sdp](bool ok) {
            if (m_closed)
                return;
            if (!ok) {
                fail(QStringLiteral("the answer could not be applied"));
                return;
            }
            emit answerReady(sdp);
        });
    g_signal_emit_by_name(m_shared->webrtc, "set-local-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcAgentMedia::addRemoteCandidate(const QString &candidateJson)
{
    if (m_closed)
        return;
    // Text that is not JSON yields an empty object and so an empty candidate, which is ignored
    // like an end-of-candidates message.
    const QJsonObject json = QJsonDocument::fromJson(candidateJson.toUtf8()).object();
    QString candidate = json.value(QLatin1String("candidate")).toString();
    if (candidate.isEmpty())
        return;
    int mline = json.value(QLatin1String("sdpMLineIndex")).toInt(-1);
    if (mline < 0) {
        const QString mid = json.value(QLatin1String("sdpMid")).toString();
        mline = int(m_mids.indexOf(mid));
    }
    if (mline < 0)
        mline = 0; // bundled: every line shares one transport
    // Candidates wait until the remote description is set, since webrtcbin cannot take them
    // earlier.
    if (!m_remoteSet)
        m_waitingCandidates.append({mline, candidate});
    else
        addCandidate(mline, candidate);
}

void WebRtcAgentMedia::addCandidate(int mline, const QString &candidate)
{
    g_signal_emit_by_name(m_shared->webrtc, "add-ice-candidate", guint(mline),
                          candidate.toUtf8().constData());
}

void WebRtcAgentMedia::applyQuality(int maxWidth, int maxHeight, int targetFps)
{
    // Stored even before an offer or after close, so a pipeline built later and the replay thread
    // both see the latest values.
    m_config.maxWidth = maxWidth;
    m_config.maxHeight = maxHeight;
    m_config.targetFps = targetFps;
    m_shared->fps = std::max(1, targetFps);
    const QSize out = fitWithin(m_shared->screenSize, maxWidth, maxHeight);
    m_shared->outWidth = out.width(); // a replaying agent switches clips
    m_shared->outHeight = out.height();
    // scaleFilter is only set for a live encoder, so in replay the atomics above are all that
    // changes.
    if (m_closed || !m_shared->scaleFilter)
        return;
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, out.width(), "height",
                                        G_TYPE_INT, out.height(), nullptr);
    g_object_set(m_shared->scaleFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Example: Low at 854x480 and 10 fps gives 286 kbit/s, raised to 300.
    g_object_set(m_shared->encoder, "bitrate", guint(bitrateFor(out, targetFps)), nullptr);
}

void WebRtcAgentMedia::close()
{
    if (m_closed)
        return;
    // m_closed goes first so closures still in the mailbox and late callbacks become no-ops. The
    // mailbox is closed before the feeder stops and the pipeline is torn down. tearDown gets the
    // shared state along with the pipeline, because the bus handler, probe and signal callbacks
    // use it as their data.
    m_closed = true;
    m_shared->mailbox.close();
    m_shared->stopFeeding();
    if (m_shared->pipeline)
        gstx::tearDown(m_shared->pipeline, m_shared);
}

} // namespace sim
