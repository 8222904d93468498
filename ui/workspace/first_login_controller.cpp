/*
 * Handles the forced change of a temporary password. submit starts submitAndWait as a background
 * task, which checks the three fields, posts the current and new passwords to the employee
 * change-password endpoint, and hands the answered employee record to the window state. Failures
 * become the error property, and busy stays raised while the request runs.
 */
#include "workspace/first_login_controller.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/app_state.h"
#include "workspace/workspace_log.h"
#include "workspace/workspace_rules.h"

#include <QJsonObject>

namespace {

const QString changeFailed = QStringLiteral("Could not update your password.");

} // namespace

FirstLoginController::FirstLoginController(QObject *parent)
    : QObject(parent)
{}

void FirstLoginController::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit appStateChanged();
}

void FirstLoginController::setCurrent(const QString &value)
{
    if (value == m_current)
        return;
    m_current = value;
    emit fieldsChanged();
}

void FirstLoginController::setFresh(const QString &value)
{
    if (value == m_fresh)
        return;
    m_fresh = value;
    emit fieldsChanged();
}

void FirstLoginController::setConfirm(const QString &value)
{
    if (value == m_confirm)
        return;
    m_confirm = value;
    emit fieldsChanged();
}

void FirstLoginController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void FirstLoginController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void FirstLoginController::submit()
{
    tasks::start(this, submitAndWait(), lcWorkspace(), "change the temporary password");
}

QCoro::Task<> FirstLoginController::submitAndWait()
{
    // Without a window state there is no session to call, so the submit does nothing. The busy
    // check keeps a second tap from sending a second request.
    if (m_busy || !m_state)
        co_return;
    // An empty problem text means the fields pass. Setting it first clears any earlier error.
    const QString problem = workspace_rules::firstLoginProblem(m_current, m_fresh, m_confirm);
    setError(problem);
    if (!problem.isEmpty())
        co_return;
    // The guard is checked after the suspension because the controller may be destroyed while the
    // request is out. A destroyed controller must not be touched.
    const QPointer<FirstLoginController> self(this);
    ApiClient &client = m_state->session().client();
    setBusy(true);
    try {
        const RequestOptions options = RequestOptions::json(
            QByteArrayLiteral("POST"), QJsonObject{{QStringLiteral("currentPassword"), m_current},
                                                   {QStringLiteral("newPassword"), m_fresh}});
        const ApiResponse response =
            co_await client.employeeFetch(QStringLiteral("/api/employee/change-password"), options);
        if (!self)
            co_return;
        requireSuccess(response, changeFailed);
        const QJsonObject record = jsonObject(response, changeFailed);
        // Busy drops before the record is handed over, so the controller is idle when the window
        // state moves on. This path returns before the final setBusy.
        setBusy(false);
        if (m_state)
            m_state->replaceEmployee(record.toVariantMap());
        co_return;
    } catch (const UserError &error) {
        if (!self)
            co_return;
        setError(error.message().isEmpty() ? changeFailed : error.message());
    }
    setBusy(false);
}
