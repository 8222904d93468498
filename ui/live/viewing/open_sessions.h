#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

namespace viewing {

// The viewing sessions of the process, as far as their ending goes. Every stream ticket the
// console asks for and every stop it sends is counted here while it is under way, so sign-out
// and quit can first ask every owner to end its sessions and then wait until those requests
// have reached the service (a session left open keeps the employee's live indicator on until
// the service gives it up).
class OpenSessions : public QObject
{
    Q_OBJECT

public:
    static OpenSessions *instance();

    // Held while a ticket request or a stop is under way; moves, does not copy.
    class Work
    {
    public:
        Work();
        Work(Work &&other) noexcept;
        Work &operator=(Work &&other) noexcept;
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;
        ~Work();

    private:
        bool m_held = false;
    };

    // Ticket requests and stops still under way.
    int pending() const { return m_pending; }

    // Asks every owner to end its sessions now (endAllRequested), then waits until the ticket
    // requests and stops under way have finished, or `limit` has passed. Sign-out awaits it
    // while the access token is still held; quit awaits it before the event loop ends.
    [[nodiscard]] QCoro::Task<> endAll(std::chrono::milliseconds limit);

signals:
    // Every viewer window and live tile ends its session (stop sent) and starts nothing new.
    void endAllRequested();
    // Nothing is under way any more (checked from the event loop, so a stop sent right after a
    // ticket's answer counts before this is emitted).
    void settled();

private:
    explicit OpenSessions(QObject *parent = nullptr);
    void release();

    int m_pending = 0;
    bool m_checkQueued = false;
};

} // namespace viewing
