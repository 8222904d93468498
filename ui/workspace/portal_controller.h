#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include "shell/app_state.h"

// The "Employee Portal" screen: employee sign-in, the password-reset request and
// self-registration with a workstation code. It holds the fields and the lines the view shows
// and makes the calls through the window's session; a sign-in hands the answered record to the
// window's state, which then shows the workspace or the first-login screen.
class PortalController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY modeChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString vmCode READ vmCode WRITE setVmCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle WRITE setJobTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString error READ error NOTIFY linesChanged)
    Q_PROPERTY(QString info READ info NOTIFY linesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum class Mode { SignIn, ResetRequest, Register };
    Q_ENUM(Mode)

    explicit PortalController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    Mode mode() const { return m_mode; }
    // Changing the mode clears the error and the information line.
    void setMode(Mode mode);
    QString subtitle() const;
    QString submitLabel() const;

    QString name() const { return m_name; }
    void setName(const QString &value);
    QString email() const { return m_email; }
    void setEmail(const QString &value);
    QString password() const { return m_password; }
    void setPassword(const QString &value);
    QString vmCode() const { return m_vmCode; }
    void setVmCode(const QString &value);
    QString jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &value);

    QString error() const { return m_error; }
    QString info() const { return m_info; }
    bool busy() const { return m_busy; }

    // Sends the current mode's request; ignored while one runs.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<> submitAndWait();

signals:
    void appStateChanged();
    void modeChanged();
    void fieldsChanged();
    void linesChanged();
    void busyChanged();

private:
    void setField(QString &field, const QString &value);
    void setLines(const QString &error, const QString &info);
    void setBusy(bool busy);

    QPointer<AppState> m_state;
    Mode m_mode = Mode::SignIn;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_vmCode;
    QString m_jobTitle;
    QString m_error;
    QString m_info;
    bool m_busy = false;
};
