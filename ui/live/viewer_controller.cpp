/*
 * Builds one viewer window from its parts, all sharing one ViewerSession and owned by the
 * controller, and ties their lifecycles together. start() records the workstation's identity and
 * starts the chrome and the session; exitStream() and windowClosing() stop the session once and
 * reset the chrome and remote control. The warning line is recomputed on session and display
 * changes and emitted only when its text differs.
 */
#include "live/viewer_controller.h"

#include "live/viewer_chat.h"
#include "live/viewer_chrome.h"
#include "live/viewer_displays.h"
#include "live/viewer_remote_control.h"
#include "live/viewer_session.h"
#include "live/viewer_talk.h"
#include "live/viewing/open_sessions.h"
#include "live/viewing/viewing_rules.h"

ViewerController::ViewerController(QObject *parent)
    : QObject(parent)
    , m_session(new ViewerSession(this))
    , m_chrome(new ViewerChrome(m_session, this))
    , m_displays(new ViewerDisplays(m_session, this))
    , m_control(new ViewerRemoteControl(m_session, m_chrome, this))
    , m_talk(new ViewerTalk(m_session, this))
    , m_call(new ViewerCall(m_session, this))
    , m_chat(new ViewerChat(m_session, this))
{
    connect(m_session, &ViewerSession::mediaStateChanged, this, &ViewerController::updateWarning);
    connect(m_session, &ViewerSession::statisticsChanged, this, &ViewerController::updateWarning);
    connect(m_displays, &ViewerDisplays::changed, this, &ViewerController::updateWarning);
    // Sign-out and quit: the session stops while the access token is still held, and the
    // window closes.
    connect(viewing::OpenSessions::instance(), &viewing::OpenSessions::endAllRequested, this,
            [this] {
                // A window that never started has no session to end, so sign-out leaves it open.
                if (!m_session->started())
                    return;
                windowClosing();
                emit closeRequested();
            });
}

ViewerController::~ViewerController()
{
    // The window went away without telling: its session ends with it.
    windowClosing();
}

void ViewerController::setServices(Services *services)
{
    m_session->setServices(services);
}

void ViewerController::setFleet(FleetModel *fleet)
{
    m_displays->setFleet(fleet);
}

void ViewerController::setIntervals(Intervals intervals)
{
    m_session->setStatisticsInterval(intervals.statistics);
    m_session->setStoppedCoverDelay(intervals.stoppedCover);
    m_chrome->setIntervals(intervals.duration, intervals.controlBarFade);
}

void ViewerController::setClock(std::function<qint64()> clock)
{
    m_chrome->setClock(std::move(clock));
}

QString ViewerController::windowTitle() const
{
    return QStringLiteral("Live — ") + m_vmName + QStringLiteral(" · VeltraTeam");
}

QString ViewerController::warningLine() const
{
    return viewing::warningLine(m_session->connected(), m_displays->captureLabel(),
                                m_session->frozen());
}

void ViewerController::updateWarning()
{
    const QString line = warningLine();
    if (line == m_warning)
        return;
    m_warning = line;
    emit warningLineChanged();
}

void ViewerController::start(const QString &vmId, const QString &vmName, const QString &employee)
{
    // A second start on the same window is ignored, as is an empty id, so the identity stays
    // fixed.
    if (m_session->started() || vmId.isEmpty())
        return;
    m_vmId = vmId;
    m_vmName = vmName.isEmpty() ? QStringLiteral("this VM") : vmName;
    m_employee = employee;
    emit identityChanged();
    m_displays->setVmId(vmId);
    // The chrome starts before the session, so the duration counts from the moment the session was
    // requested.
    m_chrome->start();
    m_session->start(vmId);
}

void ViewerController::endControl()
{
    m_chrome->stop();
    m_control->reset();
}

void ViewerController::exitStream()
{
    // After close() or exit() closed() holds, so exiting and window closing together stop the
    // session only once.
    if (!m_session->started() || m_session->closed())
        return;
    m_session->exit();
    endControl();
    // Unlike windowClosing, this also asks the view to close the window.
    emit closeRequested();
}

void ViewerController::windowClosing()
{
    if (!m_session->started() || m_session->closed())
        return;
    m_session->close();
    endControl();
}
