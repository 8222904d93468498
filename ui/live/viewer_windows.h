#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FleetModel;
class QQmlEngine;
class QQuickWindow;
class Services;
class ViewerController;

// The viewer windows of the process: each a top-level window of its own showing one
// workstation's live view. Opening a second viewer of a workstation closes the first. Closing a
// window stops its session; sign-out and quit close them all (their sessions stop).
class ViewerWindows : public QObject
{
    Q_OBJECT

public:
    // The windows are built by `engine`, which must outlive this object; their calls and links
    // use `services`.
    ViewerWindows(QQmlEngine *engine, Services *services, QObject *parent = nullptr);
    // Closes every window still open (their sessions stop).
    ~ViewerWindows() override;

    // The fleet whose records give each viewer its workstation's details.
    void setFleet(FleetModel *fleet);

    // Opens and shows a viewer window of the workstation. `vmName` defaults to "this VM".
    // Nothing happens without an id; answers the window's controller.
    ViewerController *open(const QString &vmId, const QString &vmName = {},
                           const QString &employee = {});
    // Closes every viewer window (sign-out).
    void closeAll();

    int count() const { return int(m_viewers.size()); }
    QList<QQuickWindow *> windows() const;
    QList<ViewerController *> controllers() const;

signals:
    void countChanged();

protected:
    // The user closes a window (its close button, the window manager).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Viewer
    {
        QPointer<QQuickWindow> window;
        QPointer<ViewerController> controller;
    };

    // `closing`: the window is already closing (its close event is under way).
    void close(ViewerController *controller, bool closing = false);

    QQmlEngine *m_engine;
    QPointer<Services> m_services;
    QPointer<FleetModel> m_fleet;
    QList<Viewer> m_viewers;
};
