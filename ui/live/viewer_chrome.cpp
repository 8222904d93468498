/*
 * Tracks a viewer window's chrome: overlay and control bar visibility, full screen, picture fit
 * and a session duration counted from start(). A repeating timer recomputes whole seconds from an
 * injectable clock while the session is authorized. A single-shot timer hides the control bar, and
 * pointer activity shows it again and restarts that timer.
 */
#include "live/viewer_chrome.h"

#include "live/viewer_session.h"
#include "live/viewing/viewing_rules.h"
#include "live/viewing/viewing_types.h"

ViewerChrome::ViewerChrome(ViewerSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_steady.start();
    // The default clock is milliseconds since construction; only differences from m_openedAtMs
    // matter.
    m_clock = [this] { return m_steady.elapsed(); };
    setIntervals(std::chrono::seconds(1), std::chrono::seconds(4));
    m_barTimer.setSingleShot(true);
    connect(&m_durationTimer, &QTimer::timeout, this, &ViewerChrome::tickDuration);
    connect(&m_barTimer, &QTimer::timeout, this, [this] {
        if (!m_controlBarShown)
            return;
        m_controlBarShown = false;
        emit controlBarShownChanged();
    });
}

void ViewerChrome::setIntervals(std::chrono::milliseconds duration,
                                std::chrono::milliseconds controlBarFade)
{
    m_durationTimer.setInterval(duration);
    m_barTimer.setInterval(controlBarFade);
}

void ViewerChrome::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    // A new clock also resets the start point, so elapsed time is measured on one clock.
    m_openedAtMs = m_clock();
}

void ViewerChrome::start()
{
    m_openedAtMs = m_clock();
    m_durationTimer.start();
    m_barTimer.start();
}

void ViewerChrome::stop()
{
    // Only the duration stops; the bar timer may still fire and hide the bar.
    m_durationTimer.stop();
}

QString ViewerChrome::durationText() const
{
    return viewing::sessionDurationText(m_sessionSeconds);
}

QString ViewerChrome::fitText() const
{
    return m_fit == Fit::Window ? QStringLiteral("Fit to Screen") : QStringLiteral("Native 1:1");
}

void ViewerChrome::tickDuration()
{
    if (!m_session->authorized())
        return;
    // Whole seconds since start(): 61999 ms elapsed gives 61. The signal fires only when the
    // second changes, not on every tick.
    const qint64 seconds = (m_clock() - m_openedAtMs) / 1000;
    if (seconds == m_sessionSeconds)
        return;
    m_sessionSeconds = seconds;
    emit durationChanged();
}

void ViewerChrome::toggleFit()
{
    m_fit = m_fit == Fit::Window ? Fit::Native : Fit::Window;
    emit fitChanged();
}

void ViewerChrome::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    emit fullScreenChanged();
}

void ViewerChrome::toggleFullScreen()
{
    const bool enter = !m_fullScreen;
    // Only asks the view; m_fullScreen changes when the view reports the window's actual state
    // through setFullScreen.
    emit fullScreenRequested(enter);
    // Recorded after the toggle, whether the window followed or not.
    m_session->recordEvent(enter ? viewing::eventFullScreenEntered
                                 : viewing::eventFullScreenExited);
}

void ViewerChrome::toggleOverlay()
{
    m_overlayShown = !m_overlayShown;
    emit overlayShownChanged();
}

void ViewerChrome::pointerActivity()
{
    // Movement while the bar shows does not extend its time.
    if (m_controlBarShown)
        return;
    m_controlBarShown = true;
    emit controlBarShownChanged();
    m_barTimer.start();
}
