#pragma once

// Coroutines that nobody awaits, and the check every coroutine makes after it resumes.
//
// A QCoro task started from a timer, a signal or an invokable method runs on its own; QCoro
// keeps an exception that escapes it in the task and drops it with the task, so a failure the
// task's own catch clauses did not name would vanish. tasks::start awaits such a task for its
// caller and logs what escapes, in the module's logging category.
//
// After every co_await a coroutine of an object checks a tasks::Guard made before it: the
// object may have gone, or what it was doing may have been replaced (sign-out, a newer query,
// a closed view) while the task waited. A guard that no longer holds means: drop the answer.

#include <QCoro/QCoroTask>

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace tasks {

// Writes one warning line for an exception that escaped a task started by `start`.
void logEscaped(const QLoggingCategory &category, const char *what, const char *owner,
                std::exception_ptr error);

// Runs `task` to its end without a caller that awaits it. `context` names the owner in the log
// line (its class); `what` says what the task does ("save now", "poll the presence"). The task
// itself must re-check its object after each co_await (a Guard): `start` never touches
// `context` after the task began.
template<typename T>
void start(const QObject *context, QCoro::Task<T> &&task, const QLoggingCategory &category,
           const char *what)
{
    const char *owner = context ? context->metaObject()->className() : "?";
    [](QCoro::Task<T> running, const QLoggingCategory &log, const char *label,
       const char *ownerName) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            logEscaped(log, label, ownerName, std::current_exception());
        }
    }(std::move(task), category, what, owner);
}

// Holds while the object stands and its generation counter still has the value it had when the
// guard was made. Make it before the first co_await; test it after each.
class Guard
{
public:
    Guard(const QObject *owner, const quint64 &generation)
        : m_owner(owner)
        , m_counter(&generation)
        , m_generation(generation)
    {}

    // The counter is read only while its owner still exists.
    bool holds() const { return m_owner && *m_counter == m_generation; }
    explicit operator bool() const { return holds(); }

private:
    QPointer<const QObject> m_owner;
    const quint64 *m_counter;
    quint64 m_generation;
};

} // namespace tasks
