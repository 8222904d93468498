#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class ViewerSession;

// A viewer window's chrome: the technical overlay, the control bar that fades after a while
// without pointer movement, full screen, the picture's fit and the session duration.
class ViewerChrome : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY overlayShownChanged)
    Q_PROPERTY(bool controlBarShown READ controlBarShown NOTIFY controlBarShownChanged)
    // The window's actual full-screen state, as the view reports it.
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationChanged)
    // Scaled to fit the window, or one to one; and the button's text.
    Q_PROPERTY(Fit fit READ fit NOTIFY fitChanged)
    Q_PROPERTY(QString fitText READ fitText NOTIFY fitChanged)

public:
    enum class Fit { Window, Native };
    Q_ENUM(Fit)

    ViewerChrome(ViewerSession *session, QObject *parent = nullptr);

    void setIntervals(std::chrono::milliseconds duration, std::chrono::milliseconds controlBarFade);
    // Milliseconds of a steady clock, for the session duration (tests set their own).
    void setClock(std::function<qint64()> clock);

    // The window opened: the duration counts from now and the bar starts fading.
    void start();
    // The session ended on this side: the duration stops.
    void stop();

    bool overlayShown() const { return m_overlayShown; }
    bool controlBarShown() const { return m_controlBarShown; }
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);
    qint64 sessionSeconds() const { return m_sessionSeconds; }
    QString durationText() const;
    Fit fit() const { return m_fit; }
    bool fitsWindow() const { return m_fit == Fit::Window; }
    QString fitText() const;

    Q_INVOKABLE void toggleFit();
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void toggleOverlay();
    // The pointer moved somewhere over the window: the control bar shows again.
    Q_INVOKABLE void pointerActivity();

signals:
    void overlayShownChanged();
    void controlBarShownChanged();
    void fullScreenChanged();
    void durationChanged();
    void fitChanged();
    // The window should enter (true) or leave full screen.
    void fullScreenRequested(bool enter);

private:
    void tickDuration();

    ViewerSession *m_session;
    bool m_overlayShown = true;
    bool m_controlBarShown = true;
    bool m_fullScreen = false;
    Fit m_fit = Fit::Window;
    qint64 m_sessionSeconds = 0;
    qint64 m_openedAtMs = 0;
    std::function<qint64()> m_clock;
    QElapsedTimer m_steady;
    QTimer m_durationTimer;
    QTimer m_barTimer;
};
