#pragma once

#include <QLocalServer>
#include <QObject>

// One instance per user session. The first process listens on a local socket; a later
// launch connects to it, which tells the first to come to the front, and then ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString key, QObject *parent = nullptr);

    // True when this process is the first and now listens for later launches; false when a
    // running instance was reached and told to come forward.
    bool claim();

    // The socket name for this user and application (VELTRATEAM_INSTANCE_KEY overrides the
    // user part, so that tests and side-by-side profiles do not meet).
    static QString defaultKey();

signals:
    void secondLaunch();

private:
    bool notifyRunning();

    QString m_key;
    QLocalServer m_server;
};
