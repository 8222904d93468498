#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// A number that counts up (or down) to each new value it is given: from the value shown to
// the new one in `duration` milliseconds on an ease-out cubic curve. With reduced motion it
// jumps. The first value counts up from 0. It steps on the motion clock's ticks (MotionClock),
// not on an animation of Qt's: a running animation makes a window redraw at the display's rate
// for as long as it runs, and the dashboard's figures count again on every status change.
//
//     CountUp { id: count; to: model.total; decimals: 0; reducedMotion: Theme.reducedMotion }
//     Text { text: count.text }
class CountUp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals NOTIFY decimalsChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    static constexpr int defaultDuration = 900;

    explicit CountUp(QObject *parent = nullptr);
    ~CountUp() override;

    // The curve: 1 − (1 − t)³ for t in [0, 1].
    static qreal easeOutCubic(qreal progress);
    // The value shown `elapsedMs` after a count from `from` to `to` began.
    static double valueAt(double from, double to, qint64 elapsedMs,
                          int durationMs = defaultDuration);

    double to() const { return m_to; }
    void setTo(double to);
    double value() const { return m_value; }
    QString text() const;
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    int duration() const { return m_duration; }
    void setDuration(int duration);
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    bool isRunning() const;

signals:
    void toChanged();
    void valueChanged();
    void decimalsChanged();
    void durationChanged();
    void reducedMotionChanged();
    void runningChanged();

private:
    void setValue(double value);
    void jumpToEnd();
    void start();
    void stop();
    void tick();

    QElapsedTimer m_started;
    QMetaObject::Connection m_tick;
    bool m_running = false;
    double m_to = 0;
    double m_from = 0;
    double m_value = 0;
    int m_decimals = 0;
    int m_duration = defaultDuration;
    bool m_reducedMotion = false;
};
