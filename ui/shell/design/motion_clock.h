#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

// The clock of the design's endless motions (spinners and pulses). They all move on its ticks,
// so a window showing any number of them redraws `ticksPerSecond` times a second instead of at
// the display's rate: with software rendering every redraw of a window costs milliseconds, and
// twenty spinners turning at 60 frames a second kept a core busy. It ticks only while some
// `MotionTicker` runs. One per process, on the UI thread.
class MotionClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int ticksPerSecond = 10;

    static MotionClock *instance();

    // Milliseconds since the clock was made, as of its last tick.
    qint64 now() const { return m_now; }
    // How many tickers run.
    int users() const { return m_users; }
    bool ticking() const { return m_timer.isActive(); }

    void acquire();
    void release();

signals:
    void ticked();

private:
    MotionClock();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_now = 0;
    int m_users = 0;
};

// One motion's view of the clock: while `running`, `phase` goes from 0 towards 1 once every
// `period` milliseconds, on the clock's ticks; stopped, it is 0.
//
//     MotionTicker { id: turn; running: ring.visible; period: Theme.spinDuration }
//     Canvas { id: ring; rotation: turn.phase * 360 }
class MotionTicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)

public:
    explicit MotionTicker(QObject *parent = nullptr);
    ~MotionTicker() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    int period() const { return m_period; }
    void setPeriod(int period);
    qreal phase() const { return m_phase; }

signals:
    void runningChanged();
    void periodChanged();
    void phaseChanged();

private:
    void tick();
    void setPhase(qreal phase);

    bool m_running = false;
    int m_period = 1000;
    qint64 m_start = 0;
    qreal m_phase = 0;
    QMetaObject::Connection m_tick;
};
