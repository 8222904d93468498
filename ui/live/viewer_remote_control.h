#pragma once

#include "live/viewer_session.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>

class ViewerChrome;
class ViewingLink;

// A viewer window's remote control: whether the administrator has taken control, whether the
// link's "input" channel is open, and the mapping of pointer, wheel and keys to the input
// messages the agent expects. Control ends by itself when the stream or the channel goes.
class ViewerRemoteControl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool inputChannelOpen READ inputChannelOpen NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)

public:
    // `chrome` tells how the picture is fitted, which the pointer mapping needs.
    ViewerRemoteControl(ViewerSession *session, ViewerChrome *chrome, QObject *parent = nullptr);

    bool active() const { return m_active; }
    bool inputChannelOpen() const { return m_inputOpen; }
    bool enabled() const;
    QString text() const;
    QString hint() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void release();
    // Ends control and forgets the channel (the window stops its session).
    void reset();

    // Pointer input over the video while control is active. `box` is the video item's
    // rectangle, `videoSize` the video's own size (empty when unknown), `position` the pointer
    // in the item; `button` 0 primary, 1 middle, 2 secondary.
    Q_INVOKABLE void pointerMoved(const QRectF &box, const QSizeF &videoSize,
                                  const QPointF &position);
    Q_INVOKABLE void pointerButton(bool down, const QRectF &box, const QSizeF &videoSize,
                                   const QPointF &position, int button);
    // The wheel turned by `angleDelta` (eighths of a degree, positive away from the user and
    // to the right, as Qt gives it). Sent as the agent expects a wheel: in pixels, positive
    // down and to the right, 100 a notch.
    Q_INVOKABLE void wheelTurned(const QPointF &angleDelta);
    // A key while control is active; answers whether the key was taken (then it must not act
    // on the window). Escape releases control and is not sent.
    Q_INVOKABLE bool keyPressed(int key, const QString &text);
    Q_INVOKABLE bool keyReleased(int key, const QString &text);

signals:
    void changed();

private:
    void onLinkChanged();
    void setInputOpen(bool open);
    void update();
    void send(const QString &json);

    ViewerSession *m_session;
    ViewerChrome *m_chrome;
    QPointer<ViewingLink> m_attached;
    bool m_active = false;
    bool m_inputOpen = false;
};

// Takes the window's keys for the remote machine while control is active: it holds the active
// focus then, accepts every shortcut override (no shortcut of the window acts on a key meant
// for the remote machine) and hands key presses and releases to the remote control.
//
//     ViewerKeyCapture { anchors.fill: parent; control: viewer.control }
class ViewerKeyCapture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ViewerRemoteControl *control READ control WRITE setControl NOTIFY controlChanged)

public:
    explicit ViewerKeyCapture(QQuickItem *parent = nullptr);

    ViewerRemoteControl *control() const { return m_control; }
    void setControl(ViewerRemoteControl *control);

signals:
    void controlChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void follow();

    QPointer<ViewerRemoteControl> m_control;
};
