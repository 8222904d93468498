/*
 * Completes an employee password reset. submit starts submitAndWait in the background, which
 * checks that the two entries match, reads the token from the window address's reset key, and
 * sends it with the new password through the session. Success sets done, and every later submit is
 * then ignored. leave hands control back to the window state.
 */
#include "workspace/reset_password_controller.h"

#include "core/errors.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/app_state.h"
#include "workspace/workspace_log.h"

namespace {

const QString passwordsDiffer = QStringLiteral("The two passwords do not match.");
const QString resetFailed = QStringLiteral("Could not reset your password.");

} // namespace

ResetPasswordController::ResetPasswordController(QObject *parent)
    : QObject(parent)
{}

void ResetPasswordController::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit appStateChanged();
}

void ResetPasswordController::setFresh(const QString &value)
{
    if (value == m_fresh)
        return;
    m_fresh = value;
    emit fieldsChanged();
}

void ResetPasswordController::setConfirm(const QString &value)
{
    if (value == m_confirm)
        return;
    m_confirm = value;
    emit fieldsChanged();
}

void ResetPasswordController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void ResetPasswordController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ResetPasswordController::submit()
{
    tasks::start(this, submitAndWait(), lcWorkspace(), "reset the password");
}

void ResetPasswordController::leave()
{
    if (m_state)
        m_state->leaveEmployeeReset();
}

QCoro::Task<> ResetPasswordController::submitAndWait()
{
    if (m_busy || m_done || !m_state)
        co_return;
    // Only equality is checked here, so two empty entries pass and the service judges the length.
    if (m_fresh != m_confirm) {
        setError(passwordsDiffer);
        co_return;
    }
    setError({});
    const QPointer<ResetPasswordController> self(this);
    SessionService &session = m_state->session();
    // The token is read at send time, not when the screen opens, so it reflects the address as it
    // is when the request goes out.
    const QString token = m_state->queryValue(QStringLiteral("reset"));
    setBusy(true);
    try {
        co_await session.resetEmployeePassword(token, m_fresh);
        if (!self)
            co_return;
        m_done = true;
        emit doneChanged();
    } catch (const UserError &error) {
        if (!self)
            co_return;
        // An empty service message falls back to the generic failure text.
        setError(error.message().isEmpty() ? resetFailed : error.message());
    }
    setBusy(false);
}
