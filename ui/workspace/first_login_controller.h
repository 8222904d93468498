#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include "shell/app_state.h"

// "Choose your password": an employee whose account was set up with a temporary password
// picks their own before reaching the workspace. The answered record replaces the one the
// window's state holds, which then opens the workspace.
class FirstLoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY fieldsChanged)
    Q_PROPERTY(QString fresh READ fresh WRITE setFresh NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit FirstLoginController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    QString current() const { return m_current; }
    void setCurrent(const QString &value);
    QString fresh() const { return m_fresh; }
    void setFresh(const QString &value);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &value);
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }

    // Checks the fields in their order, then changes the password; ignored while busy.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<> submitAndWait();

signals:
    void appStateChanged();
    void fieldsChanged();
    void errorChanged();
    void busyChanged();

private:
    void setError(const QString &error);
    void setBusy(bool busy);

    QPointer<AppState> m_state;
    QString m_current;
    QString m_fresh;
    QString m_confirm;
    QString m_error;
    bool m_busy = false;
};
