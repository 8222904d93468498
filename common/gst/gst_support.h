#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Small pieces shared by everything that runs GStreamer pipelines in this program: start-up,
// handing results from streaming threads to an object's own thread, promise replies as
// futures, and tearing pipelines down off the UI thread.
namespace gstx {

// Initialises GStreamer once per process. Throws std::runtime_error when it cannot start.
void ensureInitialized();

// Loads the plug-ins a live view needs and makes the DTLS certificate that every peer
// connection of the process shares, so that the first live view starts as fast as later ones.
// Blocks for a second or two: run it off the UI thread.
void warmUp();

// Hands work from GStreamer's threads to a QObject's thread. Once closed (on the object's
// thread, before the object goes), posted work is dropped — also work that was already
// queued, because queued events die with their object.
class Mailbox
{
public:
    explicit Mailbox(QObject *target)
        : m_target(target)
    {}

    template<typename Fn> void post(Fn &&fn)
    {
        std::lock_guard lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::forward<Fn>(fn), Qt::QueuedConnection);
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
};

// A GstPromise whose reply (a copy of its structure, or null when it was interrupted or
// carries none) completes the returned future. `parse` runs on the replying thread and turns
// the reply into the future's value.
template<typename T>
QFuture<T> promiseFuture(GstPromise **promiseOut, std::function<T(const GstStructure *)> parse);

// A GstPromise whose reply is turned into a value by `parse` on the replying thread and then
// handed to `done` through the mailbox (so `done` runs only while the mailbox's object lives).
template<typename T>
GstPromise *promiseToMailbox(std::shared_ptr<Mailbox> mailbox,
                             std::function<T(const GstStructure *)> parse,
                             std::function<void(T)> done)
{
    struct State
    {
        std::shared_ptr<Mailbox> mailbox;
        std::function<T(const GstStructure *)> parse;
        std::function<void(T)> done;
    };
    auto *state = new State{std::move(mailbox), std::move(parse), std::move(done)};
    return gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *s = static_cast<State *>(data);
            const GstStructure *reply = nullptr;
            if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED)
                reply = gst_promise_get_reply(promise);
            s->mailbox->post(
                [done = s->done, value = s->parse(reply)]() mutable { done(std::move(value)); });
        },
        state, [](gpointer data) { delete static_cast<State *>(data); });
}

// The number of pipelines counted with trackPipeline() that still exist.
int livePipelines();
// Counts a pipeline until it is finalized: one that something still holds after its teardown
// stays counted.
void trackPipeline(GstElement *pipeline);
// Sets the pipeline to NULL and drops it on a worker thread (the state change joins streaming
// threads and can take a while), then releases `keepAlive` (what the pipeline's callbacks
// point to). The pipeline must have been counted with trackPipeline().
void tearDown(GstElement *pipeline, std::shared_ptr<void> keepAlive);
// Called on the worker thread after each teardown, once the pipeline's memory is freed: the
// program gives it back to the system there (set once at start, before any pipeline).
void setAfterTearDown(void (*hook)());

// Links a pad nobody wants to a sink that drops everything: an unlinked pad of webrtcbin would
// end the whole session.
void linkToFakeSink(GstElement *pipeline, GstPad *pad);

// A set-description reply that carries no error (a missing reply counts as success: webrtcbin
// answers only failures with a structure).
inline bool replySucceeded(const GstStructure *reply)
{
    return !(reply && gst_structure_has_field(reply, "error"));
}

// The text of a GstSDPMessage.
QString sdpText(const GstSDPMessage *sdp);

// Releases a GstObject-derived pointer with gst_object_unref.
struct ObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template<typename T> using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

} // namespace gstx

namespace gstx {

namespace detail {
template<typename T> struct PromiseState
{
    QPromise<T> promise;
    std::function<T(const GstStructure *)> parse;
};

template<typename T> void onPromiseReply(GstPromise *promise, gpointer data)
{
    auto *state = static_cast<PromiseState<T> *>(data);
    const GstStructure *reply = nullptr;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED)
        reply = gst_promise_get_reply(promise);
    state->promise.addResult(state->parse(reply));
    state->promise.finish();
}

template<typename T> void freePromiseState(gpointer data)
{
    auto *state = static_cast<PromiseState<T> *>(data);
    // A promise dropped without a reply still completes its future.
    if (!state->promise.future().isFinished()) {
        state->promise.addResult(state->parse(nullptr));
        state->promise.finish();
    }
    delete state;
}
} // namespace detail

template<typename T>
QFuture<T> promiseFuture(GstPromise **promiseOut, std::function<T(const GstStructure *)> parse)
{
    auto *state = new detail::PromiseState<T>{QPromise<T>(), std::move(parse)};
    state->promise.start();
    QFuture<T> future = state->promise.future();
    *promiseOut = gst_promise_new_with_change_func(&detail::onPromiseReply<T>, state,
                                                   &detail::freePromiseState<T>);
    return future;
}

} // namespace gstx
