#pragma once

#include "live/viewer_chat.h"
#include "live/viewer_chrome.h"
#include "live/viewer_displays.h"
#include "live/viewer_remote_control.h"
#include "live/viewer_session.h"
#include "live/viewer_talk.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <functional>

class Services;
class FleetModel;

// One viewer window's state: the workstation it shows and one part per job — the viewing
// session (ticket, link, media, quality, statistics, ending), the display choice, remote
// control, talk, the voice call, the chat and the window's chrome. Each part owns its state and
// drops what belonged to a link when the session's link changes. The view lays the parts out
// and forwards input; the window closes when `closeRequested` is sent.
class ViewerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Viewer windows are opened by the console")

    Q_PROPERTY(QString vmId READ vmId NOTIFY identityChanged)
    Q_PROPERTY(QString vmName READ vmName NOTIFY identityChanged)
    Q_PROPERTY(QString employee READ employee NOTIFY identityChanged)
    // The employee's name, else the machine name.
    Q_PROPERTY(QString headline READ headline NOTIFY identityChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY identityChanged)
    Q_PROPERTY(bool hasVm READ hasVm NOTIFY identityChanged)
    // The capture state's label, else the frozen-feed warning, while the stream is up.
    Q_PROPERTY(QString warningLine READ warningLine NOTIFY warningLineChanged)

    Q_PROPERTY(ViewerSession *session READ session CONSTANT)
    Q_PROPERTY(ViewerDisplays *displays READ displays CONSTANT)
    Q_PROPERTY(ViewerRemoteControl *control READ control CONSTANT)
    Q_PROPERTY(ViewerTalk *talk READ talk CONSTANT)
    Q_PROPERTY(ViewerCall *call READ call CONSTANT)
    Q_PROPERTY(ViewerChat *chat READ chat CONSTANT)
    Q_PROPERTY(ViewerChrome *chrome READ chrome CONSTANT)

public:
    struct Intervals
    {
        std::chrono::milliseconds statistics{1000};
        std::chrono::milliseconds duration{1000};
        std::chrono::milliseconds controlBarFade{4000};
        std::chrono::milliseconds stoppedCover{300};
    };

    explicit ViewerController(QObject *parent = nullptr);
    ~ViewerController() override;

    // The services of the window's calls and link (its owner's). Before start().
    void setServices(Services *services);
    // The fleet the workstation's details are read from.
    void setFleet(FleetModel *fleet);
    void setIntervals(Intervals intervals);
    // Milliseconds of a steady clock, for the session duration (tests set their own).
    void setClock(std::function<qint64()> clock);

    ViewerSession *session() const { return m_session; }
    ViewerDisplays *displays() const { return m_displays; }
    ViewerRemoteControl *control() const { return m_control; }
    ViewerTalk *talk() const { return m_talk; }
    ViewerCall *call() const { return m_call; }
    ViewerChat *chat() const { return m_chat; }
    ViewerChrome *chrome() const { return m_chrome; }

    QString vmId() const { return m_vmId; }
    QString vmName() const { return m_vmName; }
    QString employee() const { return m_employee; }
    QString headline() const { return m_employee.isEmpty() ? m_vmName : m_employee; }
    QString windowTitle() const;
    bool hasVm() const { return !m_vmId.isEmpty(); }
    QString warningLine() const;

    // Opens the viewer of a workstation: requests a ticket and reads the workstation's details
    // from the fleet. Without a workstation id nothing happens. `vmName` defaults to "this VM".
    Q_INVOKABLE void start(const QString &vmId, const QString &vmName = {},
                           const QString &employee = {});
    // "Exit Stream": stops the session and asks for the window to close.
    Q_INVOKABLE void exitStream();
    // The window is closing: stops the session unless it has been stopped already. Once.
    Q_INVOKABLE void windowClosing();

signals:
    void identityChanged();
    void warningLineChanged();
    // The window should close (Exit Stream, sign-out, quit).
    void closeRequested();

private:
    void updateWarning();
    void endControl();

    QString m_vmId;
    QString m_vmName;
    QString m_employee;
    QString m_warning;

    ViewerSession *m_session;
    ViewerChrome *m_chrome;
    ViewerDisplays *m_displays;
    ViewerRemoteControl *m_control;
    ViewerTalk *m_talk;
    ViewerCall *m_call;
    ViewerChat *m_chat;
};
