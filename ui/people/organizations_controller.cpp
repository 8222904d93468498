/*
 * Backs the organisations dialog with two lists, the organisations and every workstation, which
 * load() always fetches together. Each action has two parts: a Q_INVOKABLE wrapper that starts a
 * coroutine through tasks::start, and the coroutine (the *Now method). The coroutine checks the
 * busy state first, writes through store, and on success calls load again. store sets busy, clears
 * the error, and reports whether the write worked. A generation number lets an older load be
 * dropped once a newer one has started. After each await, the coroutines check that the controller
 * still exists before they touch any member.
 */
#include "people/organizations_controller.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/identity_log.h"
#include "people/identity_rules.h"

#include <QJsonValue>
#include <QVariantMap>

#include <algorithm>

namespace {

// Fallback messages, used when the service gives no readable text of its own.
const QString loadFailure = QStringLiteral("Failed to load organisations.");
const QString fleetFailure = QStringLiteral("Failed to load virtual machines.");
const QString createFailure = QStringLiteral("Failed to create organisation.");
const QString renameFailure = QStringLiteral("Failed to rename organisation.");
const QString mfaFailure = QStringLiteral("Failed to update MFA requirement.");
const QString placeFailure = QStringLiteral("Failed to assign VM.");

const QString mfaRequiredText = QStringLiteral("MFA required");
const QString mfaOptionalText = QStringLiteral("MFA optional");
const QString mfaRequiredTip = QStringLiteral("MFA required for all admins in this organisation");
const QString mfaOptionalTip = QStringLiteral("MFA optional for this organisation");
const QString unassignedText = QStringLiteral("Unassigned");

QString shown(const UserError &error, const QString &fallback)
{
    // A message made only of whitespace counts as no message: "  " shows the fallback.
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

} // namespace

OrganizationsController::OrganizationsController(QObject *parent)
    : QObject(parent)
{}

OrganizationsController::~OrganizationsController() = default;

ApiClient *OrganizationsController::api() const
{
    // Services given through setServices take priority, and Services::of(this) is only tried when
    // there are none. With neither, the result is null.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

QVariantList OrganizationsController::organizations() const
{
    QVariantList rows;
    rows.reserve(m_organizations.size());
    for (const organization_list::Organization &o : m_organizations) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), o.id},
            {QStringLiteral("name"), o.name},
            {QStringLiteral("countsText"),
             identity_rules::countsLine(o.administratorCount, o.virtualMachineCount)},
            {QStringLiteral("requireMfa"), o.requireMfa},
            {QStringLiteral("mfaText"), o.requireMfa ? mfaRequiredText : mfaOptionalText},
            {QStringLiteral("mfaTooltip"), o.requireMfa ? mfaRequiredTip : mfaOptionalTip},
        });
    }
    return rows;
}

QVariantList OrganizationsController::machines() const
{
    QVariantList rows;
    rows.reserve(m_machines.size());
    for (const workstation_list::Machine &m : m_machines) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), m.id},
            {QStringLiteral("name"), m.name},
            {QStringLiteral("placementText"),
             identity_rules::placementLine(m.employeeName, m.vmCode, m.organizationId,
                                           m_organizations)},
            {QStringLiteral("organizationId"), m.organizationId},
        });
    }
    return rows;
}

QVariantList OrganizationsController::placementChoices() const
{
    // The "Unassigned" entry comes first with an empty value. When it is picked, place gets an
    // empty id, which placementBody sends as null.
    QVariantList choices{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("text"), unassignedText}}};
    choices.append(organization_list::choices(m_organizations));
    return choices;
}

void OrganizationsController::setNewName(const QString &name)
{
    if (m_newName == name)
        return;
    m_newName = name;
    // One formChanged signal notifies newName, canCreate, busy, renamingId and renameText, so
    // every setter here emits only when its value really changes.
    emit formChanged();
}

bool OrganizationsController::canCreate() const
{
    // Creating is blocked while a write is running, and for a blank name: "   " gives false.
    return !m_busy && !m_newName.trimmed().isEmpty();
}

void OrganizationsController::setRenameText(const QString &text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit formChanged();
}

void OrganizationsController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorChanged();
}

void OrganizationsController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // busy feeds canCreate, so the busy flag has to emit formChanged as well.
    emit formChanged();
}

void OrganizationsController::reload()
{
    setError({});
    // A load starts with no row being renamed, so a field left open from before is closed.
    cancelRename();
    tasks::start(this, load(), lcIdentity(), "load the organisations");
}

QCoro::Task<> OrganizationsController::load()
{
    // Each load takes a new generation number. When the guard later reports false, this load stops
    // and leaves the lists to the load that took over.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit listsChanged();
    QPointer<ApiClient> client(api());
    QList<organization_list::Organization> organizations;
    QString failure;
    try {
        QCoro::Task<QList<organization_list::Organization>> reading =
            organization_list::fetch(client.data(), loadFailure);
        organizations = co_await std::move(reading);
    } catch (const UserError &error) {
        failure = shown(error, loadFailure);
    }
    if (!guard)
        co_return;
    // A fleet that cannot be read leaves the lower list empty.
    QList<workstation_list::Machine> machines;
    try {
        QCoro::Task<QList<workstation_list::Machine>> reading =
            workstation_list::all(client.data(), fleetFailure);
        machines = co_await std::move(reading);
    } catch (const UserError &) {
        // The previous workstation list is not kept: if the read fails, the lower list ends up
        // empty.
        machines.clear();
    }
    if (!guard)
        co_return;
    m_loading = false;
    if (failure.isEmpty())
        m_organizations = std::move(organizations);
    m_machines = std::move(machines);
    emit listsChanged();
    // The lists are announced before the error is set. A load that succeeds never clears an
    // earlier error, so a message set by a failed write stays on screen.
    if (!failure.isEmpty())
        setError(failure);
}

QCoro::Task<bool> OrganizationsController::store(QString path, QByteArray method, QJsonObject body,
                                                 QString fallback)
{
    const QPointer<OrganizationsController> self(this);
    setBusy(true);
    setError({});
    QString failure;
    try {
        QCoro::Task<ApiResponse> request = callService(
            api(), std::move(path), RequestOptions::json(std::move(method), body), fallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = shown(error, fallback);
    }
    // If the controller was destroyed during the request, nothing is touched, and false is
    // returned so callers stop.
    if (!self)
        co_return false;
    // busy is cleared before the error is shown, so canCreate and the other controls come back on
    // a failure as well.
    setBusy(false);
    if (!failure.isEmpty()) {
        setError(failure);
        co_return false;
    }
    // changed() is emitted only when the write succeeded. store itself does not reload; each
    // caller runs load after it.
    emit changed();
    co_return true;
}

void OrganizationsController::create()
{
    tasks::start(this, createNow(), lcIdentity(), "create an organisation");
}

QCoro::Task<> OrganizationsController::createNow()
{
    // This also stops a second submit while the first one is being stored.
    if (!canCreate())
        co_return;
    const QPointer<OrganizationsController> self(this);
    // The typed name is trimmed before sending: "  North  " is sent as "North".
    const QString name = m_newName.trimmed();
    QCoro::Task<bool> storing = store(QStringLiteral("/api/organizations"), "POST",
                                      QJsonObject{{QStringLiteral("name"), name}}, createFailure);
    const bool stored = co_await std::move(storing);
    if (!self || !stored)
        co_return;
    // The field is cleared only after success, so after a failure the typed name is still there to
    // fix.
    setNewName({});
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}

void OrganizationsController::toggleMfa(const QString &organizationId)
{
    tasks::start(this, toggleMfaNow(organizationId), lcIdentity(), "change an MFA requirement");
}

QCoro::Task<> OrganizationsController::toggleMfaNow(QString organizationId)
{
    // A toggle is ignored while another write is running, so two toggles cannot race on the same
    // flag.
    if (m_busy)
        co_return;
    const auto found = std::find_if(m_organizations.cbegin(), m_organizations.cend(),
                                    [&organizationId](const organization_list::Organization &o) {
                                        return o.id == organizationId;
                                    });
    if (found == m_organizations.cend())
        co_return;
    const QPointer<OrganizationsController> self(this);
    QCoro::Task<bool> storing =
        store(QStringLiteral("/api/organizations/%1/require-mfa").arg(pathSegment(organizationId)),
              "PUT", QJsonObject{{QStringLiteral("requireMfa"), !found->requireMfa}}, mfaFailure);
    const bool stored = co_await std::move(storing);
    if (!self || !stored)
        co_return;
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}

void OrganizationsController::startRename(const QString &organizationId)
{
    // An unknown id leaves the current rename untouched. A known one takes the place of any other
    // row being renamed, so only one row is ever edited.
    const QString name = organization_list::nameOf(m_organizations, organizationId);
    const bool known = std::any_of(m_organizations.cbegin(), m_organizations.cend(),
                                   [&organizationId](const organization_list::Organization &o) {
                                       return o.id == organizationId;
                                   });
    if (!known)
        return;
    m_renamingId = organizationId;
    m_renameText = name;
    emit formChanged();
}

void OrganizationsController::cancelRename()
{
    // Nothing was open, so no signal is needed.
    if (m_renamingId.isEmpty() && m_renameText.isEmpty())
        return;
    m_renamingId.clear();
    m_renameText.clear();
    emit formChanged();
}

void OrganizationsController::commitRename()
{
    tasks::start(this, commitRenameNow(), lcIdentity(), "rename an organisation");
}

QCoro::Task<> OrganizationsController::commitRenameNow()
{
    if (m_renamingId.isEmpty() || m_busy)
        co_return;
    // The id is copied because m_renamingId can change while the request is running.
    const QString id = m_renamingId;
    const QString name = m_renameText.trimmed();
    // An empty name, or the name it already has, just leaves the field.
    if (name.isEmpty() || name == organization_list::nameOf(m_organizations, id)) {
        cancelRename();
        co_return;
    }
    const QPointer<OrganizationsController> self(this);
    QCoro::Task<bool> storing =
        store(QStringLiteral("/api/organizations/") + pathSegment(id), "PUT",
              QJsonObject{{QStringLiteral("name"), name}}, renameFailure);
    const bool stored = co_await std::move(storing);
    if (!self || !stored)
        co_return; // the field stays open with what was typed
    // The field closes only if the same row is still being renamed. If another rename was started
    // during the request, that one is left open.
    if (m_renamingId == id)
        cancelRename();
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}

void OrganizationsController::place(const QString &vmId, const QString &organizationId)
{
    tasks::start(this, placeNow(vmId, organizationId), lcIdentity(), "place a workstation");
}

QCoro::Task<> OrganizationsController::placeNow(QString vmId, QString organizationId)
{
    auto machine =
        std::find_if(m_machines.begin(), m_machines.end(),
                     [&vmId](const workstation_list::Machine &m) { return m.id == vmId; });
    // Nothing is sent for an unknown workstation, for a choice equal to its current organisation,
    // or while another write is running.
    if (machine == m_machines.end() || machine->organizationId == organizationId || m_busy)
        co_return;
    // Shown at once; a refusal reloads the stored placement.
    machine->organizationId = organizationId;
    emit listsChanged();
    const QPointer<OrganizationsController> self(this);
    QCoro::Task<bool> storing =
        store(QStringLiteral("/api/organizations/virtual-machines/") + pathSegment(vmId), "PUT",
              organization_list::placementBody(organizationId), placeFailure);
    // The result is not used, because the lists load again whether the write succeeded or failed.
    co_await std::move(storing);
    if (!self)
        co_return;
    // Stored or not, both lists load again: the counts change, or the stored placement returns.
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}
