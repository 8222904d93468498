#pragma once

#include "live/viewer_session.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class ViewingLink;

// A viewer window's talk: the administrator's microphone sent to the workstation while the
// stream is up (the link's talk sender, present when the ticket permits audio). Talk stops
// when the stream goes and is forgotten with the link.
class ViewerTalk : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool talking READ talking NOTIFY changed)
    Q_PROPERTY(bool openingMic READ openingMic NOTIFY changed)
    Q_PROPERTY(QString micError READ micError NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)

public:
    explicit ViewerTalk(ViewerSession *session, QObject *parent = nullptr);

    bool available() const { return m_available; }
    bool talking() const { return m_talking; }
    bool openingMic() const { return m_openingMic; }
    QString micError() const { return m_micError; }
    QString text() const;
    QString hint() const;

    Q_INVOKABLE void toggle();

signals:
    void changed();

private:
    void stopNow();
    [[nodiscard]] QCoro::Task<> run(quint64 attempt, std::shared_ptr<ViewingLink> link);

    ViewerSession *m_session;
    bool m_available = false;
    bool m_talking = false;
    bool m_openingMic = false;
    QString m_micError;
    quint64 m_attempt = 0;
};

// A viewer window's voice call with the employee: the call's state, whether the employee muted
// their side, and the status line ("Call declined."…). The call ends with the link.
class ViewerCall : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a viewer window")

    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(bool employeeMuted READ employeeMuted NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    enum class State { Idle, Ringing, Connected };
    Q_ENUM(State)

    explicit ViewerCall(ViewerSession *session, QObject *parent = nullptr);

    State state() const { return m_state; }
    bool employeeMuted() const { return m_employeeMuted; }
    QString status() const { return m_status; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void hangUp();

signals:
    void changed();

private:
    void onLinkChanged();
    void set(State state, bool muted, const QString &status);
    [[nodiscard]] QCoro::Task<> run(std::shared_ptr<ViewingLink> link);
    [[nodiscard]] static QCoro::Task<> runHangUp(std::shared_ptr<ViewingLink> link);

    ViewerSession *m_session;
    QPointer<ViewingLink> m_attached;
    State m_state = State::Idle;
    bool m_employeeMuted = false;
    QString m_status;
};
