/*
 * Turns back and forward gestures on one watched window into back() and forward() signals through
 * an event filter installed on that window. setWindow moves the filter from the old window to the
 * new one. eventFilter asks directionOf which way an event points, and consumes any gesture it
 * recognises.
 */
#include "shell/history_keys.h"

#include <QKeyEvent>
#include <QMouseEvent>

void HistoryKeys::setWindow(QWindow *window)
{
    // Same window again: nothing to move and no windowChanged.
    if (window == m_window)
        return;
    // m_window is a QPointer, so an old window that has been destroyed reads as null and is
    // skipped.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

int HistoryKeys::directionOf(const QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // Only these four modifiers are compared, so keypad or group-switch flags don't stop
        // Alt+Left matching, while Shift+Alt+Left does not match.
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // The dedicated Back and Forward keys match with any modifiers held.
        if (key->key() == Qt::Key_Back)
            return -1;
        if (key->key() == Qt::Key_Forward)
            return 1;
        if (modifiers == Qt::AltModifier && key->key() == Qt::Key_Left)
            return -1;
        if (modifiers == Qt::AltModifier && key->key() == Qt::Key_Right)
            return 1;
        return 0;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() == Qt::BackButton)
            return -1;
        if (mouse->button() == Qt::ForwardButton)
            return 1;
    }
    return 0;
}

bool HistoryKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (const int direction = directionOf(event)) {
            if (direction < 0)
                emit back();
            else
                emit forward();
            // Returning true consumes the event, so no item in the window, not even a focused text
            // field, receives it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
