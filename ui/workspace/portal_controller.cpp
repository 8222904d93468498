/*
 * Runs the employee portal form in three modes that share one set of fields. submit starts
 * submitAndWait as a background task. The coroutine clears both lines, raises busy and calls the
 * session operation that matches the mode. A sign-in passes the answered record to the window
 * state. A reset request or a registration returns to sign-in mode and shows the service's message
 * as the information line. A UserError becomes the error line, with a generic text when its
 * message is empty.
 */
#include "workspace/portal_controller.h"

#include "core/errors.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/app_state.h"
#include "workspace/workspace_log.h"

#include <QJsonObject>

namespace {

const QString signInSubtitle = QStringLiteral("Sign in to your workspace");
const QString resetSubtitle = QStringLiteral("We'll email you a reset link");
const QString registerSubtitle = QStringLiteral("Register with your workstation code");
const QString signInLabel = QStringLiteral("Sign In");
const QString resetLabel = QStringLiteral("Send reset link");
const QString registerLabel = QStringLiteral("Create Account");
const QString failedText = QStringLiteral("Something went wrong.");

} // namespace

PortalController::PortalController(QObject *parent)
    : QObject(parent)
{}

void PortalController::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit appStateChanged();
}

void PortalController::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Clears the previous mode's message so it does not stay on screen under the new mode's
    // subtitle and button.
    setLines({}, {});
    emit modeChanged();
}

QString PortalController::subtitle() const
{
    switch (m_mode) {
    case Mode::ResetRequest:
        return resetSubtitle;
    case Mode::Register:
        return registerSubtitle;
    case Mode::SignIn:
        break;
    }
    return signInSubtitle;
}

QString PortalController::submitLabel() const
{
    switch (m_mode) {
    case Mode::ResetRequest:
        return resetLabel;
    case Mode::Register:
        return registerLabel;
    case Mode::SignIn:
        break;
    }
    return signInLabel;
}

// All five text fields share one change signal, and an equal value emits nothing.
void PortalController::setField(QString &field, const QString &value)
{
    if (value == field)
        return;
    field = value;
    emit fieldsChanged();
}

void PortalController::setName(const QString &value)
{
    setField(m_name, value);
}

void PortalController::setEmail(const QString &value)
{
    setField(m_email, value);
}

void PortalController::setPassword(const QString &value)
{
    setField(m_password, value);
}

void PortalController::setVmCode(const QString &value)
{
    setField(m_vmCode, value);
}

void PortalController::setJobTitle(const QString &value)
{
    setField(m_jobTitle, value);
}

// Error and info change together under one signal, so the view never pairs a stale line with a new
// one.
void PortalController::setLines(const QString &error, const QString &info)
{
    if (error == m_error && info == m_info)
        return;
    m_error = error;
    m_info = info;
    emit linesChanged();
}

void PortalController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void PortalController::submit()
{
    tasks::start(this, submitAndWait(), lcWorkspace(), "submit the portal form");
}

QCoro::Task<> PortalController::submitAndWait()
{
    if (m_busy || !m_state)
        co_return;
    const QPointer<PortalController> self(this);
    SessionService &session = m_state->session();
    const Mode mode = m_mode;
    setLines({}, {});
    setBusy(true);
    try {
        switch (mode) {
        case Mode::SignIn: {
            // Passwords are sent exactly as typed.
            const QJsonObject record =
                co_await session.signInEmployee(m_email.trimmed(), m_password);
            if (!self)
                co_return;
            // Busy drops before the record is handed over, because this branch returns without
            // reaching the final setBusy.
            setBusy(false);
            if (m_state)
                m_state->employeeSignedIn(record.toVariantMap());
            co_return;
        }
        case Mode::ResetRequest: {
            const QString message =
                co_await session.requestEmployeePasswordReset(m_email.trimmed());
            if (!self)
                co_return;
            // setMode clears both lines, so the message must be set after the switch. In the
            // reverse order it would be wiped at once.
            setMode(Mode::SignIn);
            setLines({}, message);
            break;
        }
        case Mode::Register: {
            EmployeeRegistration registration;
            registration.email = m_email.trimmed();
            registration.password = m_password;
            registration.displayName = m_name.trimmed();
            registration.vmCode = m_vmCode.trimmed();
            // A blank job title leaves the registration's field unset instead of sending an empty
            // string.
            if (const QString job = m_jobTitle.trimmed(); !job.isEmpty())
                registration.jobTitle = job;
            const QString message = co_await session.registerEmployee(std::move(registration));
            if (!self)
                co_return;
            setMode(Mode::SignIn);
            setLines({}, message);
            // Only the password is emptied after registering. The email and other fields stay
            // filled for the sign-in that follows.
            setPassword({});
            break;
        }
        }
    } catch (const UserError &error) {
        if (!self)
            co_return;
        setLines(error.message().isEmpty() ? failedText : error.message(), {});
    }
    setBusy(false);
}
