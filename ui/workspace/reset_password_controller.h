#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include "shell/app_state.h"

// "Set a new password": completes a password reset from an e-mailed link. The link's token is
// read from the window's address when the reset is sent; it is never shown or logged.
class ResetPasswordController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString fresh READ fresh WRITE setFresh NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool done READ done NOTIFY doneChanged)

public:
    explicit ResetPasswordController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    QString fresh() const { return m_fresh; }
    void setFresh(const QString &value);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &value);
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }

    // Checks that the two passwords match (their length is the service's rule), then resets.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<> submitAndWait();
    // "Back to sign in" / "Go to sign in": the same path without any query.
    Q_INVOKABLE void leave();

signals:
    void appStateChanged();
    void fieldsChanged();
    void errorChanged();
    void busyChanged();
    void doneChanged();

private:
    void setError(const QString &error);
    void setBusy(bool busy);

    QPointer<AppState> m_state;
    QString m_fresh;
    QString m_confirm;
    QString m_error;
    bool m_busy = false;
    bool m_done = false;
};
