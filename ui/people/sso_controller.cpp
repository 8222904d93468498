/*
 * Backs the single sign-on dialog. It keeps the connections as JSON objects, with any client
 * secret removed, and the organisations used to name each connection's owner. Form fields live in
 * m_form, while the client secret is kept apart in m_clientSecret, which is zero-filled whenever
 * the form closes and when the controller is destroyed. startNew or startEdit opens the form.
 * saveNow then sends a POST or PUT, closes the form, emits changed() and reloads. removeNow sends
 * a DELETE and reloads. The m_saving and m_deleting flags stop overlapping saves and overlapping
 * deletes.
 */
#include "people/sso_controller.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/identity_log.h"

#include <QJsonArray>

#include <QVariantMap>
#include <algorithm>

namespace {

const QString loadFailure = QStringLiteral("Failed to load SSO connections.");
const QString organizationsFailure = QStringLiteral("Failed to load organisations.");
const QString saveFailure = QStringLiteral("Failed to save SSO connection.");
const QString deleteFailure = QStringLiteral("Failed to delete SSO connection.");
// This base path serves listing and creating. Editing and deleting add "/" and the connection's
// path segment to it.
const QString connectionsPath = QStringLiteral("/api/sso/connections");
// The same key is used to strip the secret from loaded connections and to send it when saving.
const QLatin1String secretKey("clientSecret");

QString shown(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

QString idOf(const QJsonObject &connection)
{
    return jsonId(connection.value(QLatin1String("id")));
}

} // namespace

SsoController::SsoController(QObject *parent)
    : QObject(parent)
{}

SsoController::~SsoController()
{
    // The secret's characters are overwritten with zeros before the string itself is destroyed.
    m_clientSecret.fill(QChar(0));
}

ApiClient *SsoController::api() const
{
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

QVariantList SsoController::connections() const
{
    QVariantList rows;
    rows.reserve(m_connections.size());
    for (const QJsonObject &c : m_connections) {
        const bool enabled = c.value(QLatin1String("enabled")).toBool();
        const QString organization = organization_list::nameOf(
            m_organizations, jsonId(c.value(QLatin1String("organizationId"))));
        rows.append(QVariantMap{
            {QStringLiteral("id"), idOf(c)},
            {QStringLiteral("displayName"), jsonString(c, QLatin1String("displayName"))},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("statusText"),
             enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")},
            {QStringLiteral("jit"), c.value(QLatin1String("jitProvisioningEnabled")).toBool()},
            {QStringLiteral("detailText"),
             (organization.isEmpty() ? QStringLiteral("—") : organization) + QStringLiteral(" · ") +
                 jsonString(c, QLatin1String("authority"))},
        });
    }
    return rows;
}

QVariantList SsoController::organizationChoices() const
{
    // The "Select…" entry comes first with an empty value, and saveNow sends an empty organisation
    // as null.
    QVariantList choices{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("text"), QStringLiteral("Select…")}}};
    choices.append(organization_list::choices(m_organizations));
    return choices;
}

QVariantList SsoController::roleChoices() const
{
    const auto choice = [](const char *value, const char *text) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("text"), QString::fromLatin1(text)}};
    };
    // The value strings are what gets stored as defaultRole, and the text strings are only what
    // the picker displays.
    return {choice("ReadOnlyMonitor", "Read-Only Monitor"),
            choice("Administrator", "Administrator"),
            choice("SuperAdministrator", "Super Administrator")};
}

QString SsoController::formTitle() const
{
    return editing() ? QStringLiteral("Edit connection") : QStringLiteral("New connection");
}

QString SsoController::secretLabel() const
{
    return editing() ? QStringLiteral("Client secret (blank = keep)")
                     : QStringLiteral("Client secret");
}

QString SsoController::secretPlaceholder() const
{
    return editing() ? QStringLiteral("••••••••") : QString();
}

void SsoController::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    // Every text field shares fieldsChanged, so the signal is sent only when a value really
    // changes.
    emit fieldsChanged();
}

void SsoController::setOrganizationId(const QString &value)
{
    setField(m_form.organizationId, value);
}

void SsoController::setDisplayName(const QString &value)
{
    setField(m_form.displayName, value);
}

void SsoController::setAuthority(const QString &value)
{
    setField(m_form.authority, value);
}

void SsoController::setClientId(const QString &value)
{
    setField(m_form.clientId, value);
}

void SsoController::setClientSecret(const QString &value)
{
    // The secret is kept outside m_form, so resetting or rebuilding the form never copies it.
    setField(m_clientSecret, value);
}

void SsoController::setAllowedEmailDomains(const QString &value)
{
    setField(m_form.allowedEmailDomains, value);
}

void SsoController::setDefaultRole(const QString &value)
{
    setField(m_form.defaultRole, value);
}

void SsoController::setJitProvisioningEnabled(bool on)
{
    if (m_form.jitProvisioningEnabled == on)
        return;
    m_form.jitProvisioningEnabled = on;
    emit fieldsChanged();
}

void SsoController::setConnectionEnabled(bool on)
{
    if (m_form.enabled == on)
        return;
    m_form.enabled = on;
    emit fieldsChanged();
}

void SsoController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorChanged();
}

void SsoController::reload()
{
    // The form is closed before loading, which also wipes any secret that was typed in.
    closeForm();
    setError({});
    tasks::start(this, load(), lcIdentity(), "load the sign-on connections");
}

QCoro::Task<> SsoController::load()
{
    // When the guard reports false after an await, a newer load has taken the generation number,
    // and this load stops without touching any state.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    emit listChanged();
    QPointer<ApiClient> client(api());
    QList<QJsonObject> connections;
    QString failure;
    try {
        QCoro::Task<ApiResponse> request =
            callService(client.data(), connectionsPath, {}, loadFailure);
        const ApiResponse response = co_await std::move(request);
        const QJsonArray items = jsonArray(response, loadFailure);
        for (const QJsonValue &value : items) {
            QJsonObject connection = value.toObject();
            // A connection without an identifier could not be edited or deleted, so it is dropped
            // here.
            if (idOf(connection).isEmpty())
                continue;
            // A secret in an answer is never kept, so nothing can show it.
            connection.remove(secretKey);
            connections.append(std::move(connection));
        }
    } catch (const UserError &error) {
        failure = shown(error, loadFailure);
    }
    if (!guard)
        co_return;
    // The organisations only name the connections' owners: a failure is passed over.
    QList<organization_list::Organization> organizations = m_organizations;
    try {
        QCoro::Task<QList<organization_list::Organization>> reading =
            organization_list::fetch(client.data(), organizationsFailure);
        organizations = co_await std::move(reading);
    } catch (const UserError &) {
    }
    if (!guard)
        co_return;
    m_loading = false;
    // On failure the previous connections are kept and only the error is shown.
    if (failure.isEmpty())
        m_connections = std::move(connections);
    m_organizations = std::move(organizations);
    emit listChanged();
    if (!failure.isEmpty())
        setError(failure);
}

void SsoController::closeForm()
{
    // The characters are overwritten before clear(), so the old secret is not left in the string's
    // buffer.
    m_clientSecret.fill(QChar(0));
    m_clientSecret.clear();
    m_editingId.clear();
    m_form = identity_rules::ConnectionForm{};
    const bool wasOpen = m_formOpen;
    m_formOpen = false;
    // fieldsChanged is always sent because the fields were reset. formChanged is sent only when
    // the form really closed.
    emit fieldsChanged();
    if (wasOpen)
        emit formChanged();
}

void SsoController::startNew()
{
    // While a save is running, the form being sent stays as it is.
    if (m_saving)
        return;
    closeForm();
    setError({});
    // Where a new form starts depends on the loaded organisations, so starting with a fresh list
    // matters.
    m_form = identity_rules::newConnectionForm(m_organizations);
    m_formOpen = true;
    emit fieldsChanged();
    emit formChanged();
}

void SsoController::startEdit(const QString &connectionId)
{
    if (m_saving)
        return;
    const auto found =
        std::find_if(m_connections.cbegin(), m_connections.cend(),
                     [&connectionId](const QJsonObject &c) { return idOf(c) == connectionId; });
    // An unknown id leaves any open form as it is.
    if (found == m_connections.cend())
        return;
    closeForm();
    setError({});
    // The loaded connection has no secret, because load removed it, so the secret field starts
    // empty when editing.
    m_form = identity_rules::editConnectionForm(*found);
    m_editingId = connectionId;
    m_formOpen = true;
    emit fieldsChanged();
    emit formChanged();
}

void SsoController::cancelForm()
{
    // The form cannot be closed while its contents are being sent.
    if (m_saving)
        return;
    closeForm();
    setError({});
}

void SsoController::save()
{
    tasks::start(this, saveNow(), lcIdentity(), "save a sign-on connection");
}

QCoro::Task<> SsoController::saveNow()
{
    if (!m_formOpen || m_saving)
        co_return;
    const QPointer<SsoController> self(this);
    // Sent as the form holds them: the service checks them and says what is wrong.
    const QJsonObject body{
        {QStringLiteral("organizationId"), m_form.organizationId.isEmpty()
                                               ? QJsonValue(QJsonValue::Null)
                                               : QJsonValue(m_form.organizationId)},
        {QStringLiteral("displayName"), m_form.displayName},
        {QStringLiteral("authority"), m_form.authority},
        {QStringLiteral("clientId"), m_form.clientId},
        {secretKey, m_clientSecret},
        {QStringLiteral("allowedEmailDomains"), m_form.allowedEmailDomains},
        {QStringLiteral("jitProvisioningEnabled"), m_form.jitProvisioningEnabled},
        {QStringLiteral("defaultRole"), m_form.defaultRole},
        {QStringLiteral("enabled"), m_form.enabled},
    };
    const bool editingNow = editing();
    const QString path = editingNow ? connectionsPath + QLatin1Char('/') + pathSegment(m_editingId)
                                    : connectionsPath;
    m_saving = true;
    setError({});
    // Listeners learn at once that m_saving is set, through formChanged.
    emit formChanged();
    QString failure;
    try {
        QCoro::Task<ApiResponse> request = callService(
            api(), path, RequestOptions::json(editingNow ? "PUT" : "POST", body), saveFailure);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = shown(error, saveFailure);
    }
    if (!self)
        co_return;
    m_saving = false;
    emit formChanged();
    // After a failure the form stays open with what was typed, the secret included, along with the
    // error.
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    // The form is closed before reloading, so its secret is wiped as soon as the save succeeds.
    closeForm();
    emit changed();
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}

void SsoController::remove(const QString &connectionId)
{
    tasks::start(this, removeNow(connectionId), lcIdentity(), "delete a sign-on connection");
}

QCoro::Task<> SsoController::removeNow(QString connectionId)
{
    // A second delete is ignored while one is running, and an empty id is never sent.
    if (m_deleting || connectionId.isEmpty())
        co_return;
    const QPointer<SsoController> self(this);
    m_deleting = true;
    setError({});
    QString failure;
    RequestOptions options;
    // The DELETE goes out with default options apart from the method, so no body is sent.
    options.method = QByteArrayLiteral("DELETE");
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), connectionsPath + QLatin1Char('/') + pathSegment(connectionId),
                        std::move(options), deleteFailure);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = shown(error, deleteFailure);
    }
    if (!self)
        co_return;
    m_deleting = false;
    // After a failure the list is not reloaded, so the connection stays shown next to the error.
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    emit changed();
    QCoro::Task<> reading = load();
    co_await std::move(reading);
}
