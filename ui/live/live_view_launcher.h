#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The one action that opens a workstation's live view, shared by the dashboard, the wall, the
// machine list and the Employees page. The views ask for it here; the viewer answers
// `openRequested` (until it is connected, asking has no visible effect).
class LiveViewLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Not default-constructible: QML must take the process's one from create().
    explicit LiveViewLauncher(QObject *parent);
    ~LiveViewLauncher() override;

    static LiveViewLauncher *instance();
    static LiveViewLauncher *create(QQmlEngine *, QJSEngine *);

    // Opens the live view of the workstation with this id (`id` of its fleet entry).
    Q_INVOKABLE void open(const QString &vmId);

signals:
    void openRequested(const QString &vmId);
};
