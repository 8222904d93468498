/*
 * Holds the registration wizard's state: the field setters fill the form, next() checks each step
 * with the registration rules, and submitNow() sends the trimmed form through the machines API.
 * The flags m_open, m_step, m_busy and m_done gate every action, so the order is open(), then
 * next() on steps 1 and 2, then submit() on step 3. A generation counter, bumped on each open and
 * close, goes into the submission's guard. A QPointer tells whether the controller still exists
 * after the awaited call. On success the fleet reloads and a single-shot timer closes the wizard.
 */
#include "machines/registration_controller.h"

#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "machines/machines_api.h"
#include "machines/machines_log.h"
#include "machines/registration_rules.h"

#include "live/fleet_entry.h"

namespace {

// Shown when the service refuses with an empty message.
const QString registerFallback = QStringLiteral("Failed to register virtual machine.");

} // namespace

RegistrationController::RegistrationController(QObject *parent)
    : QObject(parent)
{
    // Single-shot so that one success closes the wizard once; the timer is only started at the end
    // of a successful submitNow, when busy is already false, so close() does not refuse.
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(2000);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { close(); });
    // Fills the defaults (first department, first operating system, default agent version) so that
    // the properties hold values before QML first reads them.
    reset();
}

RegistrationController::~RegistrationController() = default;

void RegistrationController::setServices(Services *services)
{
    m_services = services;
}

Services *RegistrationController::services() const
{
    // An explicitly set Services wins; if none was set, or the one set has been destroyed, the
    // QPointer is null and the engine's services are looked up.
    return m_services ? m_services.data() : Services::of(this);
}

void RegistrationController::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    m_fleet = fleet;
    emit fleetChanged();
}

QStringList RegistrationController::departments() const
{
    return registration::departments();
}

QStringList RegistrationController::operatingSystems() const
{
    return registration::operatingSystems();
}

QString RegistrationController::vmPlaceholder() const
{
    return registration::vmNamePlaceholder(m_dept);
}

QString RegistrationController::initials() const
{
    return fleet::initialsOf(m_employee);
}

void RegistrationController::setCloseDelay(int ms)
{
    // Skipping equal values keeps closeDelayChanged from firing without a real change.
    if (m_closeTimer.interval() == ms)
        return;
    m_closeTimer.setInterval(ms);
    emit closeDelayChanged();
}

// Answers false without touching anything while the call runs or when the value is unchanged.
// Otherwise formChanged also refreshes vmPlaceholder and initials, which notify on it. Example:
// vmError "VM name is required", then typing "a": vm becomes "a", the error is cleared and
// errorsChanged fires.
bool RegistrationController::setField(QString &field, QString &error, const QString &value)
{
    if (m_busy || field == value)
        return false;
    field = value;
    emit formChanged();
    if (!error.isEmpty()) {
        error.clear();
        emit errorsChanged();
    }
    return true;
}

void RegistrationController::setEmployee(const QString &value)
{
    setField(m_employee, m_employeeError, value);
}

void RegistrationController::setEmail(const QString &value)
{
    setField(m_email, m_emailError, value);
}

void RegistrationController::setDept(const QString &value)
{
    // Department and operating system have no check; m_noError is never filled, so errorsChanged
    // is never emitted for them.
    setField(m_dept, m_noError, value);
}

void RegistrationController::setVm(const QString &value)
{
    setField(m_vm, m_vmError, value);
}

void RegistrationController::setIp(const QString &value)
{
    setField(m_ip, m_ipError, value);
}

void RegistrationController::setOs(const QString &value)
{
    setField(m_os, m_noError, value);
}

void RegistrationController::setAgent(const QString &value)
{
    setField(m_agent, m_agentError, value);
}

// Leaves m_open and m_busy alone; the callers decide about those. Every signal fires so that each
// binding re-reads the fresh form.
void RegistrationController::reset()
{
    m_employee.clear();
    m_email.clear();
    m_dept = registration::departments().constFirst();
    m_vm.clear();
    m_ip.clear();
    m_os = registration::operatingSystems().constFirst();
    m_agent = registration::defaultAgentVersion;
    m_employeeError.clear();
    m_emailError.clear();
    m_vmError.clear();
    m_ipError.clear();
    m_agentError.clear();
    m_registeredName.clear();
    m_done = false;
    m_requestError.clear();
    m_step = 1;
    emit formChanged();
    emit errorsChanged();
    emit doneChanged();
    emit requestErrorChanged();
    emit stepChanged();
}

void RegistrationController::open()
{
    // Ignored while busy, so a running registration keeps its form and step.
    if (m_busy)
        return;
    // Stops an auto-close left over from an earlier success, which would otherwise shut the newly
    // opened wizard.
    m_closeTimer.stop();
    ++m_generation;
    reset();
    if (!m_open) {
        m_open = true;
        emit isOpenChanged();
    }
}

bool RegistrationController::close()
{
    // Refusing while busy is what keeps the "Cancel", Escape and page-gone paths from dropping an
    // outcome that is still in flight.
    if (m_busy)
        return false;
    m_closeTimer.stop();
    ++m_generation;
    if (m_open) {
        m_open = false;
        emit isOpenChanged();
    }
    // Also true when the wizard was already closed.
    return true;
}

void RegistrationController::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

void RegistrationController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RegistrationController::setRequestError(const QString &text)
{
    if (m_requestError == text)
        return;
    m_requestError = text;
    emit requestErrorChanged();
}

// Step 3 and any other step answer false here; leaving the review step happens only through
// submit().
bool RegistrationController::next()
{
    if (m_busy || m_done)
        return false;
    if (m_step == 1) {
        // Every check of the step runs, and errorsChanged fires even when all pass, so the errors
        // from an earlier try disappear. Example: employee "  " gives "Employee name is required"
        // and the wizard stays on step 1.
        m_employeeError = registration::employeeNameError(m_employee);
        m_emailError = registration::emailError(m_email);
        emit errorsChanged();
        if (!m_employeeError.isEmpty() || !m_emailError.isEmpty())
            return false;
    } else if (m_step == 2) {
        m_vmError = registration::vmNameError(m_vm);
        m_ipError = registration::addressError(m_ip);
        m_agentError = registration::agentVersionError(m_agent);
        emit errorsChanged();
        if (!m_vmError.isEmpty() || !m_ipError.isEmpty() || !m_agentError.isEmpty())
            return false;
    } else {
        return false;
    }
    setStep(m_step + 1);
    return true;
}

bool RegistrationController::back()
{
    if (m_busy || m_done)
        return false;
    // "Cancel" on step 1 closes, and close() already answers false while busy.
    if (m_step == 1)
        return close();
    // Clears a failed submission's message so it does not follow the user back to step 2.
    setRequestError({});
    setStep(m_step - 1);
    return true;
}

void RegistrationController::submit()
{
    // Fire-and-forget: tasks::start runs the coroutine and is handed lcMachines and a description
    // of the action.
    tasks::start(this, submitNow(), lcMachines(), "register a machine");
}

QCoro::Task<bool> RegistrationController::submitNow()
{
    // Only the review step of an open, idle wizard that has not already succeeded can submit,
    // which keeps one registration per success.
    if (m_busy || m_done || m_step != 3 || !m_open)
        co_return false;
    // Guard and self are taken before any await; after the call, members are only touched if both
    // still hold.
    const tasks::Guard guard(this, m_generation);
    QPointer<RegistrationController> self(this);
    // Checked trimmed, sent trimmed.
    machines::Registration registration;
    registration.name = m_vm.trimmed();
    registration.employeeName = m_employee.trimmed();
    // Department and operating system come from the fixed lists, so they are sent untrimmed.
    registration.department = m_dept;
    registration.operatingSystem = m_os;
    registration.tailscaleAddress = m_ip.trimmed();
    registration.agentVersion = m_agent.trimmed();
    Services *s = services();
    // Without services the API pointer is null, and it is passed on to registerMachine as it is.
    ApiClient *api = s ? s->api() : nullptr;
    // The new machine joins the list even when the page went while the call ran.
    const QPointer<FleetModel> fleet = m_fleet;
    setRequestError({});
    setBusy(true);
    QString failure;
    try {
        co_await machines::registerMachine(api, registration);
    } catch (const UserError &error) {
        failure = error.message().isEmpty() ? registerFallback : error.message();
    }
    // The wizard cannot close while busy, so only the controller's end drops the answer.
    if (!self || !guard) {
        // Only the locals fleet and failure are used here, because `this` may already be
        // destroyed.
        if (failure.isEmpty() && fleet)
            fleet->reload();
        co_return false;
    }
    // Busy is cleared before the error is shown, so the buttons work again for a retry or "←
    // Back".
    setBusy(false);
    if (!failure.isEmpty()) {
        setRequestError(failure);
        co_return false;
    }
    // The trimmed name is what the service got, so the success page shows that name.
    m_registeredName = registration.name;
    m_done = true;
    emit doneChanged();
    emit registered(registration.name);
    if (m_fleet)
        m_fleet->reload();
    m_closeTimer.start();
    co_return true;
}
