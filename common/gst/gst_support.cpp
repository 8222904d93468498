/*
 * Holds the process-wide GStreamer setup and pipeline bookkeeping: a one-time initialisation whose
 * result is cached, a warm-up that creates and drops a fixed list of elements, a live-pipeline
 * count kept with weak references, and teardown on the global Qt thread pool followed by an
 * optional hook. The count and the hook are atomics because streaming and pool threads reach them.
 */
#include "gst/gst_support.h"

#include <QThreadPool>

#include <stdexcept>

namespace gstx {

namespace {
std::atomic<int> s_livePipelines{0};
std::atomic<void (*)()> s_afterTearDown{nullptr};
} // namespace

void ensureInitialized()
{
    // The function-local static runs the lambda once, even with concurrent callers, so a failed
    // start is never retried: every later call throws again.
    static const bool ok = [] {
        GError *error = nullptr;
        const bool started = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        return started;
    }();
    if (!ok)
        throw std::runtime_error("GStreamer could not be initialised");
}

void warmUp()
{
    // A failed start makes the warm-up a no-op instead of an error.
    try {
        ensureInitialized();
    } catch (const std::exception &) {
        return;
    }
    // Making a DTLS decoder generates the process's certificate; the others load their plug-ins.
    for (const char *factory : {"dtlsdec", "webrtcbin", "nicesrc", "decodebin", "avdec_h264",
                                "videoconvert", "opusdec", "autoaudiosink"}) {
        // Factories whose plug-in is missing return null and are skipped; ref_sink takes the
        // floating reference so the unref frees the element.
        if (GstElement *element = gst_element_factory_make(factory, nullptr))
            gst_object_unref(gst_object_ref_sink(element));
    }
}

int livePipelines()
{
    return s_livePipelines.load();
}

void trackPipeline(GstElement *pipeline)
{
    ++s_livePipelines;
    // The weak reference fires when the pipeline is finalized, not when tearDown runs.
    g_object_weak_ref(
        G_OBJECT(pipeline), [](gpointer, GObject *) { --s_livePipelines; }, nullptr);
}

void tearDown(GstElement *pipeline, std::shared_ptr<void> keepAlive)
{
    // The pipeline is unreffed before keepAlive is reset, so callbacks keep valid targets until
    // the state change to NULL has finished.
    QThreadPool::globalInstance()->start([pipeline, keepAlive = std::move(keepAlive)]() mutable {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        keepAlive.reset();
        if (void (*hook)() = s_afterTearDown.load())
            hook();
    });
}

void setAfterTearDown(void (*hook)())
{
    s_afterTearDown = hook;
}

void linkToFakeSink(GstElement *pipeline, GstPad *pad)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // With async and sync off, the sink neither waits for preroll nor waits on the clock, so it
    // never holds up the pipeline.
    g_object_set(sink, "async", FALSE, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

QString sdpText(const GstSDPMessage *sdp)
{
    gchar *text = gst_sdp_message_as_text(sdp);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

} // namespace gstx
