#pragma once

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// One call of the service that is repeated (a poll) or asked for again and again (a refresh
// after each event). It never runs twice at once: a tick of the timer while the previous call
// is in flight is skipped, and request() while one is in flight runs the call once more right
// after it, however many requests came meanwhile. A call that never answers therefore holds
// at most one of the client's connections, and every other call goes on; the client's
// inactivity limit ends it, and the next turn tries again.
//
// The call handles its own failures (anything it throws is swallowed). stop() ends the timer
// and forgets a pending request; a call still in flight runs to its end, and the owner drops
// its answer (a generation check), so a start() right after it waits for it to end.
class PollGuard : public QObject
{
    Q_OBJECT

public:
    using Call = std::function<QCoro::Task<>()>;

    explicit PollGuard(Call call, QObject *parent = nullptr);

    // The time between two runs while started.
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    std::chrono::milliseconds interval() const { return m_timer.intervalAsDuration(); }

    // Runs the call now (or right after the one in flight) and then every interval.
    void start();
    // Stops the timer and forgets a pending request.
    void stop();
    bool active() const { return m_timer.isActive(); }

    // Runs the call now, or once more after the one in flight.
    void request();
    // Runs the call now unless one is in flight; true when it started.
    bool runIfIdle();

    bool inFlight() const { return m_inFlight; }
    // How many runs have started: for tests and diagnostics.
    quint64 runs() const { return m_runs; }

signals:
    // A run ended (successfully or not).
    void finished();

private:
    [[nodiscard]] QCoro::Task<> run();

    Call m_call;
    QTimer m_timer;
    bool m_inFlight = false;
    bool m_again = false;
    quint64 m_runs = 0;
};
