/*
 * Tracks whether the viewer has taken control of the remote machine, and turns pointer, wheel and
 * key input into input messages sent over the session's current link. The session's linkChanged
 * decides which ViewingLink's inputChannelOpenChanged is followed, and linkOpened reads the new
 * link's channel state. Media and ticket changes re-check enabled(). update() drops control
 * whenever enabled() turns false, and emits changed() for every property. ViewerKeyCapture follows
 * changed() to take or give back keyboard focus, and forwards key events to keyPressed() and
 * keyReleased(), whose answer decides whether the event is accepted.
 */
#include "live/viewer_remote_control.h"

#include "live/viewer_chrome.h"
#include "live/viewing/viewing_link.h"
#include "live/viewing/viewing_rules.h"

#include <QKeyEvent>

ViewerRemoteControl::ViewerRemoteControl(ViewerSession *session, ViewerChrome *chrome,
                                         QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_chrome(chrome)
{
    connect(session, &ViewerSession::linkChanged, this, &ViewerRemoteControl::onLinkChanged);
    // linkOpened follows linkChanged for the same link, so the false set in onLinkChanged() is
    // replaced here by what the opened link reports; with no link the value stays false.
    connect(session, &ViewerSession::linkOpened, this, [this] {
        if (m_session->link())
            setInputOpen(m_session->link()->inputChannelOpen());
    });
    // Losing the connection or the ticket's permission makes enabled() false, and update() then
    // ends control.
    connect(session, &ViewerSession::mediaStateChanged, this, &ViewerRemoteControl::update);
    connect(session, &ViewerSession::ticketStateChanged, this, &ViewerRemoteControl::update);
}

void ViewerRemoteControl::onLinkChanged()
{
    // Only one link is followed at a time, so the old link's connections to this object are cut
    // first. m_attached is a QPointer, so it is null if that link was already deleted, and then
    // the disconnect is skipped.
    if (m_attached)
        disconnect(m_attached, nullptr, this, nullptr);
    m_attached = m_session->link().get();
    if (m_attached)
        connect(m_attached, &ViewingLink::inputChannelOpenChanged, this,
                &ViewerRemoteControl::setInputOpen);
    // Every link change starts with the channel closed, which also ends active control through
    // update(); the new link reports its state later through linkOpened or
    // inputChannelOpenChanged.
    setInputOpen(false);
}

bool ViewerRemoteControl::enabled() const
{
    // All three must hold: the ticket permits control, the media is Connected, and the input
    // channel is open.
    return m_session->remoteControlPermitted() && m_session->connected() && m_inputOpen;
}

QString ViewerRemoteControl::text() const
{
    return m_active ? QStringLiteral("Release Control") : QStringLiteral("Take Control");
}

QString ViewerRemoteControl::hint() const
{
    // Checks run from the outermost condition inward, so a disconnected stream is reported before
    // a closed channel.
    if (!m_session->connected())
        return QStringLiteral("Waiting for the stream to connect");
    if (!m_inputOpen) {
        return QStringLiteral("The control channel has not opened for this session, so keyboard "
                              "and mouse cannot reach this machine. Reconnect the stream; if it "
                              "persists the agent did not accept the control channel.");
    }
    return m_active
               ? QStringLiteral("Release control — stop sending keyboard and mouse to this machine")
               : QStringLiteral("Take control — send keyboard and mouse to this machine");
}

void ViewerRemoteControl::setInputOpen(bool open)
{
    // Even when the value is unchanged, update() still runs, so changed() fires and active control
    // is re-checked against enabled(), which may have moved for other reasons.
    if (open == m_inputOpen) {
        update();
        return;
    }
    m_inputOpen = open;
    update();
}

void ViewerRemoteControl::update()
{
    // Control is only ever dropped here, never taken; taking it needs an explicit toggle().
    if (m_active && !enabled())
        m_active = false;
    emit changed();
}

void ViewerRemoteControl::toggle()
{
    if (m_active) {
        release();
        return;
    }
    // Taking control is refused silently when not enabled, and changed() is not emitted then.
    if (!enabled())
        return;
    m_active = true;
    emit changed();
}

void ViewerRemoteControl::release()
{
    // A second release emits nothing.
    if (!m_active)
        return;
    m_active = false;
    emit changed();
}

void ViewerRemoteControl::reset()
{
    release();
}

void ViewerRemoteControl::send(const QString &json)
{
    // Sent only while the channel is open; otherwise dropped, not queued.
    if (m_active && m_session->link() && m_inputOpen)
        m_session->link()->sendInput(json);
}

void ViewerRemoteControl::pointerMoved(const QRectF &box, const QSizeF &videoSize,
                                       const QPointF &position)
{
    if (!m_active)
        return;
    // The item position is mapped by viewing::pointerFraction from the box, the video's size and
    // whether the chrome fits the picture to the window; the resulting x and y go into a move
    // message.
    const QPointF at = viewing::pointerFraction(box, videoSize, m_chrome->fitsWindow(), position);
    send(viewing::moveMessage(at.x(), at.y()));
}

void ViewerRemoteControl::pointerButton(bool down, const QRectF &box, const QSizeF &videoSize,
                                        const QPointF &position, int button)
{
    if (!m_active)
        return;
    const QPointF at = viewing::pointerFraction(box, videoSize, m_chrome->fitsWindow(), position);
    send(viewing::buttonMessage(down, at.x(), at.y(), button));
}

void ViewerRemoteControl::wheelTurned(const QPointF &angleDelta)
{
    // A notch is 120 eighths of a degree here and 100 pixels for the agent, which scrolls
    // down for a positive value where Qt's is positive upwards.
    constexpr double pixelsPerEighth = 100.0 / 120.0;
    // A single notch away from the user gives angleDelta.y() 120, sent as -120 × 100/120 = -100; a
    // half notch of 60 gives -50.
    if (m_active)
        send(viewing::wheelMessage(-angleDelta.x() * pixelsPerEighth,
                                   -angleDelta.y() * pixelsPerEighth));
}

bool ViewerRemoteControl::keyPressed(int key, const QString &text)
{
    if (!m_active)
        return false;
    // Escape ends control and is never forwarded, yet it is still reported as taken, so it does
    // not act on the window either.
    if (key == Qt::Key_Escape) {
        release();
        return true;
    }
    const QString value = viewing::keyValue(key, text);
    // Keys for which keyValue yields an empty string are not sent, but they are still reported as
    // taken.
    if (!value.isEmpty())
        send(viewing::keyMessage(true, value));
    return true;
}

bool ViewerRemoteControl::keyReleased(int key, const QString &text)
{
    if (!m_active)
        return false;
    // After an Escape press has released control, its release meets m_active false and is returned
    // as not taken by the check above. This branch only swallows an Escape release while control
    // is still active.
    if (key == Qt::Key_Escape)
        return true;
    const QString value = viewing::keyValue(key, text);
    if (!value.isEmpty())
        send(viewing::keyMessage(false, value));
    return true;
}

// --- key capture -------------------------------------------------------------------------------

ViewerKeyCapture::ViewerKeyCapture(QQuickItem *parent)
    : QQuickItem(parent)
{
    // The item is not a focus scope and is skipped by tab focus, so it gets the keyboard only
    // through follow().
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
}

void ViewerKeyCapture::setControl(ViewerRemoteControl *control)
{
    // Setting the same control again does nothing. Otherwise the old control's connections are
    // cut, the new one's changed() drives follow(), and follow() runs at once so that focus
    // matches the new control's state.
    if (control == m_control)
        return;
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = control;
    if (control)
        connect(control, &ViewerRemoteControl::changed, this, &ViewerKeyCapture::follow);
    follow();
    emit controlChanged();
}

void ViewerKeyCapture::follow()
{
    // Taking control takes the keyboard; releasing it gives the keyboard back.
    const bool active = m_control && m_control->active();
    // forceActiveFocus also focuses enclosing focus scopes, so the item really receives the keys;
    // on release only this item's own focus is cleared.
    if (active && !hasActiveFocus())
        forceActiveFocus(Qt::OtherFocusReason);
    else if (!active && hasFocus())
        setFocus(false);
}

bool ViewerKeyCapture::event(QEvent *event)
{
    // ShortcutOverride arrives before the key press. Accepting it while control is active keeps
    // the window's shortcuts from consuming the key, so the key reaches keyPressEvent.
    if (event->type() == QEvent::ShortcutOverride && m_control && m_control->active()) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void ViewerKeyCapture::keyPressEvent(QKeyEvent *event)
{
    // An ignored event propagates to parent items, so keys reach the window whenever control is
    // not active.
    if (m_control && m_control->keyPressed(event->key(), event->text()))
        event->accept();
    else
        event->ignore();
}

void ViewerKeyCapture::keyReleaseEvent(QKeyEvent *event)
{
    if (m_control && m_control->keyReleased(event->key(), event->text()))
        event->accept();
    else
        event->ignore();
}
