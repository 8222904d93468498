#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

// Watches a window for the history gestures: Alt+Left and Alt+Right, the keyboard's own Back
// and Forward keys, and the mouse's back and forward buttons. It sees them before any item
// does, so a focused text field does not swallow them.
class HistoryKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

    // -1 for Back, +1 for Forward, 0 for any other event.
    static int directionOf(const QEvent *event);

signals:
    void windowChanged();
    void back();
    void forward();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
};
