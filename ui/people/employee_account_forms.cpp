/*
 * Holds the state behind the Add employee dialog and the employee account drawer, sending their
 * requests to the employee-accounts service and handing answers to an EmployeeAccountsController.
 * Both classes number their work with m_generation. reset, forget and setAccountId bump it, and a
 * guard tied to the number taken at the start keeps a late answer from touching the object's
 * state. The drawer still writes a successful answer into the controller's list after being
 * dropped. Temporary passwords are held only in m_password and reach the clipboard through
 * Clipboard::copySecret.
 */
#include "people/employee_account_forms.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/employee_accounts_log.h"
#include "shell/design/clipboard.h"

#include <QJsonDocument>

namespace {

const QString accountsPath = QStringLiteral("/api/employee-accounts");

const QString createFallback = QStringLiteral("Failed to create the employee account.");
// The ...ShownFallback texts replace a blank failure message on screen, while the plain ones are
// given to the service call as its fallback.
const QString createShownFallback = QStringLiteral("Failed to create the account.");
const QString generateFallback = QStringLiteral("Failed to generate a temporary password.");
const QString generateShownFallback = QStringLiteral("Failed to generate a password.");
const QString resetFallback = QStringLiteral("Failed to send the reset email.");
const QString actionFallback = QStringLiteral("Action failed.");
const QString resetNotice = QStringLiteral("Reset link emailed to the employee.");

const QString generateAction = QStringLiteral("generate");
const QString resetAction = QStringLiteral("reset");

// Returns the error's own text unless it is empty or whitespace only.
QString shown(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// The controller's client is preferred, so the forms reach the same service as the list; without a
// controller the object's Services are looked up, and null results when neither exists.
ApiClient *apiOf(const EmployeeAccountsController *accounts, const QObject *self)
{
    if (accounts)
        return accounts->api();
    Services *services = Services::of(self);
    return services ? services->api() : nullptr;
}

} // namespace

// --- AddEmployeeForm ---------------------------------------------------------------------------

AddEmployeeForm::AddEmployeeForm(QObject *parent)
    : QObject(parent)
{}

void AddEmployeeForm::setAccounts(EmployeeAccountsController *accounts)
{
    // Same-value writes return early so QML bindings do not loop on the NOTIFY signal.
    if (accounts == m_accounts)
        return;
    m_accounts = accounts;
    emit accountsChanged();
}

void AddEmployeeForm::setName(const QString &text)
{
    if (text == m_name)
        return;
    m_name = text;
    emit fieldsChanged();
}

void AddEmployeeForm::setEmail(const QString &text)
{
    if (text == m_email)
        return;
    m_email = text;
    emit fieldsChanged();
}

void AddEmployeeForm::setJobTitle(const QString &text)
{
    if (text == m_jobTitle)
        return;
    m_jobTitle = text;
    emit fieldsChanged();
}

void AddEmployeeForm::setMachineId(const QString &id)
{
    if (id == m_machineId)
        return;
    m_machineId = id;
    emit fieldsChanged();
}

void AddEmployeeForm::reset()
{
    // Bumping the generation makes a creation still in flight drop its answer, so a dialog that
    // has been reset never receives that password.
    ++m_generation;
    m_name.clear();
    m_email.clear();
    m_jobTitle.clear();
    m_machineId.clear();
    m_error.clear();
    m_saving = false;
    m_done = false;
    m_createdName.clear();
    m_password.clear();
    emit fieldsChanged();
    emit stateChanged();
}

void AddEmployeeForm::submit()
{
    tasks::start(this, submitNow(), lcEmployeeAccounts(), "create an employee account");
}

void AddEmployeeForm::copyPassword() const
{
    if (!m_password.isEmpty())
        Clipboard::copySecret(m_password);
}

QCoro::Task<> AddEmployeeForm::submitNow()
{
    // Repeated submits are ignored while saving and after success, until reset() runs.
    if (m_saving || m_done)
        co_return;
    // A failed local check sets the error and sends nothing; the job title takes no part in the
    // check.
    const QString problem = employee_account_rules::checkNewAccount(m_name, m_email, m_machineId);
    if (!problem.isEmpty()) {
        m_error = problem;
        emit stateChanged();
        co_return;
    }
    // The guard is tied to this new generation, so a reset() during the request makes it test
    // false and the answer is discarded.
    const tasks::Guard guard(this, ++m_generation);
    m_saving = true;
    m_error.clear();
    emit stateChanged();
    const QJsonObject body =
        employee_account_rules::createBody(m_name, m_email, m_machineId, m_jobTitle);
    QString failure;
    QJsonObject answer;
    try {
        QCoro::Task<ApiResponse> request =
            callService(apiOf(m_accounts, this), accountsPath, RequestOptions::json("POST", body),
                        createFallback);
        const ApiResponse response = co_await std::move(request);
        answer = jsonObject(response, createFallback);
    } catch (const UserError &error) {
        failure = shown(error, createShownFallback);
    }
    if (!guard)
        co_return;
    m_saving = false;
    if (!failure.isEmpty()) {
        m_error = failure;
        emit stateChanged();
        co_return;
    }
    const QJsonObject employee = answer.value(QLatin1String("employee")).toObject();
    m_createdName = jsonString(employee, QLatin1String("displayName"));
    // The service's display name is used when present; otherwise the typed name is shown trimmed,
    // e.g. "  Sam " shows as "Sam".
    if (m_createdName.isEmpty())
        m_createdName = m_name.trimmed();
    m_password = jsonString(answer, QLatin1String("temporaryPassword"));
    m_done = true;
    emit stateChanged();
    emit created();
    // The list reloads only when a controller is set.
    if (m_accounts)
        m_accounts->reload();
}

// --- EmployeeAccountDrawer ---------------------------------------------------------------------

EmployeeAccountDrawer::EmployeeAccountDrawer(QObject *parent)
    : QObject(parent)
{}

void EmployeeAccountDrawer::setAccounts(EmployeeAccountsController *accounts)
{
    if (accounts == m_accounts)
        return;
    // Drops every connection from the old controller to this drawer before connecting the new one.
    if (m_accounts)
        disconnect(m_accounts, nullptr, this, nullptr);
    m_accounts = accounts;
    // Any change of the list's rows re-evaluates account, present and buttons.
    if (m_accounts)
        connect(m_accounts, &EmployeeAccountsController::rowsChanged, this,
                &EmployeeAccountDrawer::accountChanged);
    emit accountsChanged();
    emit accountChanged();
}

void EmployeeAccountDrawer::setAccountId(const QString &id)
{
    if (id == m_accountId)
        return;
    // Called first so the previous account's password, notice and pending answers do not carry
    // over to the new one.
    forget();
    m_accountId = id;
    emit accountIdChanged();
    emit accountChanged();
}

QVariantMap EmployeeAccountDrawer::account() const
{
    // Empty when no controller or id is set, as well as when the list lacks the account.
    return m_accounts && !m_accountId.isEmpty() ? m_accounts->account(m_accountId) : QVariantMap();
}

QVariantMap EmployeeAccountDrawer::buttons() const
{
    const employee_account_rules::Buttons b =
        employee_account_rules::buttonsFor(account().value(QStringLiteral("status")).toString());
    return {
        {QStringLiteral("approve"), b.approve},
        {QStringLiteral("reject"), b.reject},
        {QStringLiteral("generatePassword"), b.generatePassword},
        {QStringLiteral("emailResetLink"), b.emailResetLink},
        {QStringLiteral("disable"), b.disable},
        {QStringLiteral("disabledText"), b.disabledText},
    };
}

QVariantMap EmployeeAccountDrawer::confirmation(const QString &action) const
{
    const employee_account_rules::Confirmation c = employee_account_rules::confirmation(
        action, account().value(QStringLiteral("displayName")).toString());
    return {
        {QStringLiteral("title"), c.title},       {QStringLiteral("subject"), c.subject},
        {QStringLiteral("text"), c.text},         {QStringLiteral("confirmText"), c.confirmText},
        {QStringLiteral("busyText"), c.busyText}, {QStringLiteral("tone"), c.tone},
    };
}

void EmployeeAccountDrawer::confirm(const QString &action)
{
    tasks::start(this, confirmNow(action), lcEmployeeAccounts(), "change an employee account");
}

void EmployeeAccountDrawer::generatePassword()
{
    tasks::start(this, generatePasswordNow(), lcEmployeeAccounts(),
                 "generate a temporary password");
}

void EmployeeAccountDrawer::emailResetLink()
{
    tasks::start(this, emailResetLinkNow(), lcEmployeeAccounts(), "email a reset link");
}

void EmployeeAccountDrawer::copyPassword() const
{
    if (!m_password.isEmpty())
        Clipboard::copySecret(m_password);
}

void EmployeeAccountDrawer::dismissPassword()
{
    if (m_password.isEmpty())
        return;
    m_password.clear();
    emit stateChanged();
}

void EmployeeAccountDrawer::forget()
{
    // The generation bump makes the guards of running actions test false, so their answers leave
    // the drawer alone; clearing m_running makes busy false at once.
    ++m_generation;
    m_running.clear();
    m_notice.clear();
    m_error.clear();
    m_password.clear();
    emit stateChanged();
}

bool EmployeeAccountDrawer::begin(const QString &action)
{
    // Refuses when any action already runs or no account is chosen; otherwise it marks the action
    // as running and clears the last notice and error.
    if (busy() || m_accountId.isEmpty())
        return false;
    m_running = action;
    m_notice.clear();
    m_error.clear();
    emit stateChanged();
    return true;
}

QCoro::Task<EmployeeAccountDrawer::Outcome>
EmployeeAccountDrawer::post(QString segment, QString fallback, QString shownFallback)
{
    QPointer<EmployeeAccountsController> accounts = m_accounts;
    // For an id "42" and the segment "generate-password", the path is
    // /api/employee-accounts/42/generate-password, with the id passed through pathSegment.
    const QString path =
        accountsPath + QLatin1Char('/') + pathSegment(m_accountId) + QLatin1Char('/') + segment;
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    Outcome outcome;
    try {
        QCoro::Task<ApiResponse> request =
            callService(apiOf(accounts, this), path, options, fallback);
        const ApiResponse response = co_await std::move(request);
        outcome.answer = jsonObject(response, fallback);
    } catch (const UserError &error) {
        outcome.failure = shown(error, shownFallback);
    }
    co_return outcome;
}

QCoro::Task<bool> EmployeeAccountDrawer::confirmNow(QString action)
{
    // Asked without a name only for the path, fallback and notice; an empty title marks an unknown
    // action, and false is returned without a request.
    const employee_account_rules::Confirmation c =
        employee_account_rules::confirmation(action, QString());
    if (c.title.isEmpty() || !begin(action))
        co_return false;
    // Uses the current generation rather than a new one, so only forget or a new accountId drops
    // this answer.
    const tasks::Guard guard(this, m_generation);
    // Taken before the await; the QPointer turns null if the controller is deleted during the
    // request.
    QPointer<EmployeeAccountsController> accounts = m_accounts;
    QCoro::Task<Outcome> request = post(c.path, c.fallback, actionFallback);
    const Outcome outcome = co_await std::move(request);
    const QString &failure = outcome.failure;
    const QJsonObject &answer = outcome.answer;
    // The account changed at the service whether or not the drawer is still open.
    if (failure.isEmpty() && accounts)
        accounts->replaceAccount(answer);
    // A dropped answer still reports its own success to an awaiting caller but emits nothing.
    if (!guard)
        co_return failure.isEmpty();
    m_running.clear();
    if (failure.isEmpty())
        m_notice = c.notice;
    emit stateChanged();
    if (failure.isEmpty())
        emit confirmDone();
    else
        emit confirmFailed(failure);
    co_return failure.isEmpty();
}

QCoro::Task<bool> EmployeeAccountDrawer::generatePasswordNow()
{
    if (!begin(generateAction))
        co_return false;
    const tasks::Guard guard(this, m_generation);
    QPointer<EmployeeAccountsController> accounts = m_accounts;
    QCoro::Task<Outcome> request =
        post(QStringLiteral("generate-password"), generateFallback, generateShownFallback);
    const Outcome outcome = co_await std::move(request);
    const QString &failure = outcome.failure;
    const QJsonObject &answer = outcome.answer;
    // Here the account sits under "employee" beside the password, whereas confirm and reset pass
    // the whole answer.
    if (failure.isEmpty() && accounts)
        accounts->replaceAccount(answer.value(QLatin1String("employee")).toObject());
    if (!guard)
        co_return failure.isEmpty();
    m_running.clear();
    // Stored only while the guard holds, so a drawer closed during the request never receives the
    // password.
    if (failure.isEmpty())
        m_password = jsonString(answer, QLatin1String("temporaryPassword"));
    else
        m_error = failure;
    emit stateChanged();
    co_return failure.isEmpty();
}

QCoro::Task<bool> EmployeeAccountDrawer::emailResetLinkNow()
{
    if (!begin(resetAction))
        co_return false;
    const tasks::Guard guard(this, m_generation);
    QPointer<EmployeeAccountsController> accounts = m_accounts;
    QCoro::Task<Outcome> request =
        post(QStringLiteral("reset-password"), resetFallback, actionFallback);
    const Outcome outcome = co_await std::move(request);
    const QString &failure = outcome.failure;
    const QJsonObject &answer = outcome.answer;
    if (failure.isEmpty() && accounts)
        accounts->replaceAccount(answer);
    if (!guard)
        co_return failure.isEmpty();
    m_running.clear();
    // Success shows a fixed notice; generating a password sets no notice.
    if (failure.isEmpty())
        m_notice = resetNotice;
    else
        m_error = failure;
    emit stateChanged();
    co_return failure.isEmpty();
}
