#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

namespace sim {

// The screen of a simulated workstation: a wallpaper, a taskbar with a clock, an editor whose
// text grows (and takes what remote control types), a chart that moves, a chat-like window,
// the machine's and the employee's name, and the mouse pointer. Remote-control messages of
// the "input" channel move the pointer, show a ripple at each click and type into the editor,
// so a viewer sees at once that control reaches the machine.
//
// Thread-safe: paint() runs on a media thread while applyInput() arrives on the service's
// thread. Several sessions of the same workstation share one desktop.
class SyntheticDesktop
{
public:
    SyntheticDesktop(QString machineName, QString employeeName);

    // Paints the screen at `elapsedMs` into `target` (RGB32, any size). The parts that do not
    // move are cached per size, so a 1920×1080 frame costs a few milliseconds.
    void paint(QImage &target, qint64 elapsedMs);

    // One message of the "input" channel: move/down/up with `x`, `y` (fractions 0–1) and
    // `button`; wheel with `deltaX`, `deltaY`; keydown/keyup with `key`. Anything else is
    // ignored.
    void applyInput(const QJsonObject &message);

    // Where the pointer is, as fractions of the screen.
    QPointF pointer() const;
    // What remote control typed into the editor so far.
    QString typedText() const;

private:
    struct Ripple
    {
        QPointF at;
        qint64 startedMs = -1; // set at the first paint after the click
    };
    struct State
    {
        QPointF pointer{0.62, 0.55};
        bool buttonDown = false;
        QString typed;
        QList<Ripple> ripples;
        double scroll = 0; // wheel turns scroll the editor
    };

    void ensureBackground(const QSize &size);

    const QString m_machineName;
    const QString m_employeeName;

    mutable QMutex m_stateMutex;
    State m_state;

    QMutex m_paintMutex; // the cache below; one paint at a time
    QImage m_background;
    bool m_textAvailable = false;
};

} // namespace sim
