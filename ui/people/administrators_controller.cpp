/*
 * Backs the Administrators page. It fetches the administrator list together with the
 * organisations, turns each administrator into a row map for QML, and counts the figures for the
 * header and cards. Every network action is a coroutine started through tasks::start: reload,
 * place and changeStatus are fire-and-forget entries, and load, placeNow and changeStatusNow can
 * be awaited. Loads are numbered by m_generation so that an answer overtaken by a newer load is
 * dropped, while placement and status changes check a QPointer in case the controller is deleted
 * mid-request.
 */
#include "people/administrators_controller.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/admins_log.h"

#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

namespace {

// Shown when a list load fails with a blank message, and also passed to the list call as its own
// fallback.
const QString listFallback = QStringLiteral("Failed to load administrators.");
const QString organisationsFallback = QStringLiteral("Failed to load organisations.");
const QString placeFallback = QStringLiteral("Failed to assign administrator.");
const QString disableFallback = QStringLiteral("Failed to disable administrator.");
const QString reactivateFallback = QStringLiteral("Failed to reactivate administrator.");
const QString actionFallback = QStringLiteral("Action failed.");

// Request options carrying only the HTTP method, for calls that send no body.
RequestOptions bodiless(QByteArray method)
{
    RequestOptions options;
    options.method = std::move(method);
    return options;
}

// The organisations, or none when they cannot be had.
QCoro::Task<QList<organization_list::Organization>> organisationsOrNone(ApiClient *api)
{
    // Only UserError is caught, so a failed organisation load leaves the page without names and
    // without a message; any other exception still reaches the caller.
    try {
        QCoro::Task<QList<organization_list::Organization>> fetching =
            organization_list::fetch(api, organisationsFallback);
        co_return co_await std::move(fetching);
    } catch (const UserError &) {
        co_return {};
    }
}

} // namespace

AdministratorsController::AdministratorsController(QObject *parent)
    : QObject(parent)
{
    // Deferred to the event loop so QML can call setServices first; skipped when a load was
    // already started explicitly, since m_generation is then nonzero.
    QTimer::singleShot(0, this, [this] {
        if (m_generation == 0)
            reload();
    });
}

ApiClient *AdministratorsController::api() const
{
    // Services given through setServices take precedence over the ones looked up from the object;
    // the result is null when neither exists.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

QVariantList AdministratorsController::rows() const
{
    QVariantList list;
    list.reserve(m_administrators.size());
    for (const admin_rules::Administrator &a : m_administrators) {
        const admin_rules::Label role = admin_rules::roleLabel(a.role);
        const admin_rules::Label status = admin_rules::statusLabel(a.status);
        const admin_rules::RowActions actions = admin_rules::rowActions(a.status);
        // Super administrators get no organisation chip even when an organizationId is stored.
        const bool super = a.role == QLatin1String("SuperAdministrator");
        list.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("displayName"), a.displayName},
            {QStringLiteral("email"), a.email},
            {QStringLiteral("role"), a.role},
            {QStringLiteral("roleLabel"), role.text},
            {QStringLiteral("roleTone"), role.tone},
            {QStringLiteral("status"), a.status},
            {QStringLiteral("statusLabel"), status.text},
            {QStringLiteral("statusTone"), status.tone},
            {QStringLiteral("superAdministrator"), super},
            {QStringLiteral("organizationId"), a.organizationId},
            {QStringLiteral("organizationName"),
             super ? QString() : organization_list::nameOf(m_organizations, a.organizationId)},
            {QStringLiteral("lastLogin"), admin_rules::lastLoginText(a.lastLoginUtc)},
            {QStringLiteral("canDisable"), actions.disable},
            {QStringLiteral("canReenable"), actions.reenable},
            {QStringLiteral("disabled"), a.status == QLatin1String("Disabled")},
            {QStringLiteral("avatarUrl"), a.avatarUrl},
        });
    }
    return list;
}

int AdministratorsController::active() const
{
    // Counts only statuses exactly equal to "Active", so active plus disabled can be less than
    // total when other statuses appear.
    return int(std::count_if(m_administrators.begin(), m_administrators.end(),
                             [](const auto &a) { return a.status == QLatin1String("Active"); }));
}

int AdministratorsController::disabled() const
{
    return int(std::count_if(m_administrators.begin(), m_administrators.end(),
                             [](const auto &a) { return a.status == QLatin1String("Disabled"); }));
}

QString AdministratorsController::headerLine() const
{
    return admin_rules::headerLine(active(), disabled(), organizationCount());
}

QString AdministratorsController::footerText() const
{
    return admin_rules::footerText(total());
}

void AdministratorsController::reload()
{
    tasks::start(this, load(), lcAdmins(), "load the administrators");
}

void AdministratorsController::place(const QString &administratorId, const QString &organizationId)
{
    tasks::start(this, placeNow(administratorId, organizationId), lcAdmins(),
                 "place an administrator");
}

void AdministratorsController::changeStatus(const QString &administratorId, bool enable)
{
    tasks::start(this, changeStatusNow(administratorId, enable), lcAdmins(),
                 "change an administrator's status");
}

QCoro::Task<> AdministratorsController::load()
{
    // Each load takes a fresh generation number and ties the guard to it; a newer load started
    // before this answer arrives makes the guard test false below, and nothing is stored.
    const tasks::Guard guard(this, ++m_generation);
    // Only the first load shows the loading state; later reloads keep the shown rows.
    m_loading = !m_loaded;
    emit stateChanged();
    ApiClient *client = api();
    // Both start at once; the organisations never fail the page.
    QCoro::Task<QList<organization_list::Organization>> organisations = organisationsOrNone(client);
    QString failure;
    QList<admin_rules::Administrator> list;
    try {
        QCoro::Task<ApiResponse> request =
            callService(client, QStringLiteral("/api/administrators"), {}, listFallback);
        const ApiResponse response = co_await std::move(request);
        list = admin_rules::readAdministrators(jsonArray(response, listFallback));
    } catch (const UserError &error) {
        // A blank or whitespace-only message falls back to listFallback, so a failed load always
        // has error text.
        failure = error.message().trimmed().isEmpty() ? listFallback : error.message();
    }
    // Awaited even after a list failure, so the organisation task always finishes before any state
    // is written.
    QList<organization_list::Organization> tenants = co_await std::move(organisations);
    if (!guard)
        co_return;
    m_loading = false;
    // Success clears the error; the organisations are stored even when the list failed.
    m_error = failure;
    m_organizations = tenants;
    // A failed list keeps the previous administrators and m_loaded as they were.
    if (failure.isEmpty()) {
        m_loaded = true;
        m_administrators = list;
    }
    emit stateChanged();
    emit rowsChanged();
}

QCoro::Task<bool> AdministratorsController::placeNow(QString administratorId,
                                                     QString organizationId)
{
    // placeNow takes no generation; the QPointer only detects the controller being deleted while
    // the request runs.
    QPointer<AdministratorsController> self(this);
    bool placed = true;
    try {
        QCoro::Task<> request = organization_list::placeAdministrator(
            api(), administratorId, organizationId, placeFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        // A refusal is only logged; beyond rowsChanged, no error property or signal reports it.
        qCInfo(lcAdmins) << "placement refused:" << error.message();
        placed = false;
    }
    if (!self)
        co_return false;
    if (placed) {
        // Awaited, so a caller of placeNow sees the reloaded rows when it returns true.
        QCoro::Task<> reloading = load();
        co_await std::move(reloading);
    } else {
        emit rowsChanged(); // the stored organisation again, not the refused choice
    }
    co_return placed;
}

QCoro::Task<bool> AdministratorsController::changeStatusNow(QString administratorId, bool enable)
{
    // One status change runs at a time; a second call while one runs returns false without sending
    // a request.
    if (!m_changingStatus.isEmpty())
        co_return false;
    QPointer<AdministratorsController> self(this);
    m_changingStatus = administratorId;
    emit stateChanged();
    const QString fallback = enable ? reactivateFallback : disableFallback;
    QString failure;
    try {
        const QString path = QStringLiteral("/api/administrators/") + pathSegment(administratorId);
        // Re-enabling POSTs to /api/administrators/<id>/reactivate, and disabling sends DELETE to
        // /api/administrators/<id>.
        QCoro::Task<ApiResponse> request =
            enable ? callService(api(), path + QStringLiteral("/reactivate"),
                                 bodiless(QByteArrayLiteral("POST")), fallback)
                   : callService(api(), path, bodiless(QByteArrayLiteral("DELETE")), fallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? actionFallback : error.message();
    }
    // If the controller was deleted mid-request, nothing is touched.
    if (!self)
        co_return false;
    // Cleared before the outcome signals, so their handlers already see no change running.
    m_changingStatus.clear();
    emit stateChanged();
    if (!failure.isEmpty()) {
        emit statusFailed(failure);
        co_return false;
    }
    emit statusChanged();
    // Started but not awaited, so true is returned before the new rows arrive.
    reload();
    co_return true;
}
