/*
 * Drives two dialogs: adding an administrator and resetting an administrator's password. The add
 * form's reset empties its fields and starts loading organisations. Its submit runs every
 * admin_rules check at once, creates the account with the role as its number, then places it in
 * the chosen organisation when one is set. A refused placement is reported in the result while the
 * form still counts as done. The reset form checks both password fields and posts the new
 * password. Each form's reset raises its m_generation, and results from calls begun under an older
 * number are dropped at their guard checks.
 */
#include "people/administrator_forms.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/admin_rules.h"
#include "people/admins_log.h"

#include <QJsonObject>
#include <QVariantMap>

namespace {

// Messages used when a UserError's message is blank or whitespace-only.
const QString createFallback = QStringLiteral("Failed to create administrator.");
const QString placeFallback = QStringLiteral("Failed to assign administrator.");
const QString resetFallback = QStringLiteral("Failed to reset password.");
const QString organisationsFallback = QStringLiteral("Failed to load organisations.");
const QString unassigned = QStringLiteral("— Unassigned —");
// Organisation hints; organizationHint picks one by whether the role is SuperAdministrator.
const QString superHint =
    QStringLiteral("Super Administrators are cross-tenant and aren't scoped to an organisation.");
const QString scopeHint = QStringLiteral(
    "Scope this admin to a tenant. You can change it any time from the Access action.");

// An exact, case-sensitive match on the role name.
bool isSuper(const QString &role)
{
    return role == QLatin1String("SuperAdministrator");
}

// Prefers the given Services, otherwise the one Services::of finds for the object; returns null
// when there is neither.
ApiClient *apiOf(Services *given, const QObject *object)
{
    Services *services = given ? given : Services::of(object);
    return services ? services->api() : nullptr;
}

} // namespace

AddAdministratorForm::AddAdministratorForm(QObject *parent)
    : QObject(parent)
{}

ApiClient *AddAdministratorForm::api() const
{
    return apiOf(m_services.data(), this);
}

void AddAdministratorForm::setName(const QString &text)
{
    if (text == m_name)
        return;
    m_name = text;
    emit fieldsChanged();
}

void AddAdministratorForm::setEmail(const QString &text)
{
    if (text == m_email)
        return;
    m_email = text;
    emit fieldsChanged();
}

void AddAdministratorForm::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    emit fieldsChanged();
}

void AddAdministratorForm::setRole(const QString &role)
{
    // Roles that roleNumber rejects with -1 are ignored, so the previous role stays.
    if (role == m_role || admin_rules::roleNumber(role) < 0)
        return;
    m_role = role;
    emit fieldsChanged();
}

void AddAdministratorForm::setOrganizationId(const QString &id)
{
    // The selector is disabled for a Super Administrator; its choice stays as it was.
    if (id == m_organizationId || isSuper(m_role))
        return;
    m_organizationId = id;
    emit fieldsChanged();
}

QString AddAdministratorForm::shownOrganizationId() const
{
    // Only the displayed value is emptied; m_organizationId is kept, so choosing another role
    // brings the choice back.
    return isSuper(m_role) ? QString() : m_organizationId;
}

bool AddAdministratorForm::organizationEnabled() const
{
    // Also false while saving, which is why submitNow emits fieldsChanged when saving starts and
    // ends.
    return !isSuper(m_role) && !m_saving;
}

QString AddAdministratorForm::organizationHint() const
{
    return isSuper(m_role) ? superHint : scopeHint;
}

QStringList AddAdministratorForm::roleChips() const
{
    return admin_rules::roleChips(m_role);
}

QVariantList AddAdministratorForm::organizations() const
{
    QVariantList entries{
        QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("text"), unassigned}}};
    entries.append(organization_list::choices(m_organizations));
    return entries;
}

QString AddAdministratorForm::createdRoleLabel() const
{
    // Read from the role stored at success, not from the current selector.
    return admin_rules::roleLabel(m_createdRole).text;
}

QString AddAdministratorForm::createdRoleTone() const
{
    return admin_rules::roleLabel(m_createdRole).tone;
}

void AddAdministratorForm::reset()
{
    // Raising the generation makes loads and submits begun before this reset drop their results.
    ++m_generation;
    m_name.clear();
    m_email.clear();
    m_password.clear();
    m_role = QStringLiteral("ReadOnlyMonitor");
    m_organizationId.clear();
    m_nameError.clear();
    m_emailError.clear();
    m_passwordError.clear();
    m_error.clear();
    m_saving = false;
    m_done = false;
    m_createdName.clear();
    m_createdRole.clear();
    m_placementError.clear();
    m_organizations.clear();
    emit fieldsChanged();
    emit organizationsChanged();
    emit stateChanged();
    // Started after the signals, so the selector shows only the Unassigned entry until the list
    // arrives.
    tasks::start(this, loadOrganizations(), lcAdmins(), "load the organisations");
}

QCoro::Task<> AddAdministratorForm::loadOrganizations()
{
    // Uses the current generation without raising it; a reset during the fetch drops this list.
    const tasks::Guard guard(this, m_generation);
    QList<organization_list::Organization> list;
    try {
        QCoro::Task<QList<organization_list::Organization>> fetching =
            organization_list::fetch(api(), organisationsFallback);
        list = co_await std::move(fetching);
    } catch (const UserError &) {
        // The form works without them.
    }
    if (!guard)
        co_return;
    m_organizations = list;
    emit organizationsChanged();
}

void AddAdministratorForm::submit()
{
    tasks::start(this, submitNow(), lcAdmins(), "add an administrator");
}

QCoro::Task<> AddAdministratorForm::submitNow()
{
    // A finished form refuses another submit until reset clears m_done.
    if (m_saving || m_done)
        co_return;
    const admin_rules::NewAdministratorCheck check =
        admin_rules::checkNewAdministrator(m_name, m_email, m_password);
    // Each error is empty when its field passes, so stale messages from an earlier submit
    // disappear.
    m_nameError = check.name;
    m_emailError = check.email;
    m_passwordError = check.password;
    m_error.clear();
    // A failed check shows the errors and sends nothing; saving stays false.
    if (!check.ok()) {
        emit stateChanged();
        co_return;
    }
    const tasks::Guard guard(this, m_generation);
    m_saving = true;
    emit stateChanged();
    emit fieldsChanged(); // the organisation selector is disabled while saving

    // Name and email are sent trimmed; the password is sent as typed.
    const QString name = m_name.trimmed();
    const QString role = m_role;
    // A Super Administrator is never placed, even though m_organizationId keeps the earlier
    // choice.
    const QString organisation = isSuper(role) ? QString() : m_organizationId;
    QString failure;
    QString createdId;
    try {
        const QJsonObject body{{QStringLiteral("email"), m_email.trimmed()},
                               {QStringLiteral("displayName"), name},
                               {QStringLiteral("role"), admin_rules::roleNumber(role)},
                               {QStringLiteral("temporaryPassword"), m_password}};
        QCoro::Task<ApiResponse> request =
            callService(api(), QStringLiteral("/api/administrators"),
                        RequestOptions::json("POST", body), createFallback);
        const ApiResponse response = co_await std::move(request);
        // The new account's id is needed for the placement that follows.
        createdId = jsonId(jsonObject(response, createFallback).value(QLatin1String("id")));
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? createFallback : error.message();
    }
    if (!guard)
        co_return;
    // A refused creation leaves the form editable with the message and done still false.
    if (!failure.isEmpty()) {
        m_saving = false;
        m_error = failure;
        emit stateChanged();
        emit fieldsChanged();
        co_return;
    }

    QString placement;
    if (!organisation.isEmpty()) {
        try {
            // A response without an id is reported as a placement failure, since the account may
            // already exist.
            if (createdId.isEmpty())
                throw UserError(placeFallback);
            QCoro::Task<> request = organization_list::placeAdministrator(
                api(), createdId, organisation, placeFallback);
            co_await std::move(request);
        } catch (const UserError &error) {
            const QString message =
                error.message().trimmed().isEmpty() ? placeFallback : error.message();
            // The name comes from the loaded list; if the organisation is not found there, the id
            // itself is shown.
            QString organisationName = organization_list::nameOf(m_organizations, organisation);
            if (organisationName.isEmpty())
                organisationName = organisation;
            // Placement trouble goes into placementError rather than errorText, because the
            // account was created.
            placement = admin_rules::placementFailure(organisationName, message);
        }
        // The guard is checked again after the second call.
        if (!guard)
            co_return;
    }

    m_saving = false;
    m_done = true;
    m_createdName = name;
    m_createdRole = role;
    m_placementError = placement;
    // Only the password is cleared; name and email stay for the success panel and the page.
    m_password.clear();
    emit stateChanged();
    emit fieldsChanged();
    // Emitted whenever the account was created, including when its placement failed.
    emit created();
}

ResetPasswordForm::ResetPasswordForm(QObject *parent)
    : QObject(parent)
{}

void ResetPasswordForm::setAdministratorId(const QString &id)
{
    if (id == m_administratorId)
        return;
    m_administratorId = id;
    emit fieldsChanged();
}

void ResetPasswordForm::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    emit fieldsChanged();
}

void ResetPasswordForm::setConfirmation(const QString &text)
{
    if (text == m_confirmation)
        return;
    m_confirmation = text;
    emit fieldsChanged();
}

void ResetPasswordForm::reset()
{
    // Raising the generation drops the result of a submit still in flight.
    ++m_generation;
    m_password.clear();
    m_confirmation.clear();
    m_passwordError.clear();
    m_confirmationError.clear();
    m_error.clear();
    m_saving = false;
    m_done = false;
    emit fieldsChanged();
    emit stateChanged();
}

void ResetPasswordForm::submit()
{
    tasks::start(this, submitNow(), lcAdmins(), "reset a password");
}

QCoro::Task<> ResetPasswordForm::submitNow()
{
    // Nothing is sent without an administrator id, while a submit runs, or after success until
    // reset.
    if (m_saving || m_done || m_administratorId.isEmpty())
        co_return;
    // Both checks run together, so both messages can show at once.
    const admin_rules::ResetCheck check = admin_rules::checkReset(m_password, m_confirmation);
    m_passwordError = check.password;
    m_confirmationError = check.confirm;
    m_error.clear();
    if (!check.ok()) {
        emit stateChanged();
        co_return;
    }
    const tasks::Guard guard(this, m_generation);
    m_saving = true;
    emit stateChanged();
    QString failure;
    try {
        const QJsonObject body{{QStringLiteral("newPassword"), m_password}};
        QCoro::Task<ApiResponse> request =
            callService(apiOf(m_services.data(), this),
                        QStringLiteral("/api/administrators/") + pathSegment(m_administratorId) +
                            QStringLiteral("/reset-password"),
                        RequestOptions::json("POST", body), resetFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? resetFallback : error.message();
    }
    if (!guard)
        co_return;
    m_saving = false;
    // Set even on success, where failure is empty, clearing any earlier refusal.
    m_error = failure;
    // Only success clears the fields; after a refusal they stay for another try.
    if (failure.isEmpty()) {
        m_done = true;
        m_password.clear();
        m_confirmation.clear();
        emit fieldsChanged();
    }
    emit stateChanged();
}
