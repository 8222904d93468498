/*
 * Backs one administrator's access dialog: it loads that administrator's tab levels and the
 * organisation list, moves the administrator to another organisation and stores one tab's level at
 * a time. Setting the administrator id schedules a single deferred reload, and load rebuilds all
 * shown state from the service. Placement and level changes show their new value first, remember
 * what was shown before, and put it back with the service's message when the call fails. Every
 * call checks a guard built from m_generation before writing its result, and load raises that
 * number each time it starts.
 */
#include "people/administrator_access.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/admins_log.h"
#include "shell/navigation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

namespace {

// Used whenever a UserError carries a blank or whitespace-only message, so errorText is never set
// to an empty refusal.
const QString levelsFallback = QStringLiteral("Failed to load access.");
const QString levelFallback = QStringLiteral("Failed to update access.");
const QString placeFallback = QStringLiteral("Failed to assign organisation.");
const QString organisationsFallback = QStringLiteral("Failed to load organisations.");
// Text of the selector's first entry, whose value is the empty id.
const QString unassigned = QStringLiteral("— Unassigned —");

// The only three levels accepted: load drops records with any other level, and setLevelNow refuses
// them.
bool isLevel(const QString &level)
{
    return level == QLatin1String("None") || level == QLatin1String("ReadOnly") ||
           level == QLatin1String("ReadWrite");
}

} // namespace

AdministratorAccess::AdministratorAccess(QObject *parent)
    : QObject(parent)
{}

ApiClient *AdministratorAccess::api() const
{
    // Prefers the Services passed to setServices; the QPointer reads null once that object is
    // destroyed, and then Services::of(this) is tried. With neither, the client is null.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void AdministratorAccess::setAdministratorId(const QString &id)
{
    // An unchanged id emits nothing and schedules no reload.
    if (id == m_administratorId)
        return;
    m_administratorId = id;
    emit inputsChanged();
    // One load for the inputs set together.
    if (!m_pendingLoad) {
        m_pendingLoad = true;
        QTimer::singleShot(0, this, [this] {
            m_pendingLoad = false;
            reload();
        });
    }
}

void AdministratorAccess::setSuperAdministrator(bool super)
{
    if (super == m_super)
        return;
    m_super = super;
    emit inputsChanged();
    emit stateChanged();
}

void AdministratorAccess::setInitialOrganizationId(const QString &id)
{
    if (id == m_initialOrganization)
        return;
    m_initialOrganization = id;
    // A new initial organisation also replaces the organisation shown, discarding any earlier
    // choice.
    m_organizationId = id;
    emit inputsChanged();
    emit stateChanged();
}

QVariantList AdministratorAccess::organizations() const
{
    // Value "" comes first so an administrator in no organisation selects it.
    QVariantList entries{
        QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("text"), unassigned}}};
    entries.append(organization_list::choices(m_organizations));
    return entries;
}

QString AdministratorAccess::levelOf(const QString &tab) const
{
    // A Super Administrator reads ReadWrite on every tab, whatever records were loaded.
    if (m_super)
        return QStringLiteral("ReadWrite");
    // The first record for the tab wins; with no record the tab reads None.
    for (const Record &r : m_records) {
        if (r.tab == tab)
            return r.level;
    }
    return QStringLiteral("None");
}

QVariantList AdministratorAccess::tabs() const
{
    QVariantList rows;
    for (const QString &tab : Navigation::tabKeys()) {
        rows.append(QVariantMap{{QStringLiteral("tab"), tab},
                                {QStringLiteral("label"), Navigation::tabLabel(tab)}});
    }
    return rows;
}

QVariantList AdministratorAccess::levels() const
{
    QVariantList rows;
    for (const QString &tab : Navigation::tabKeys()) {
        rows.append(QVariantMap{{QStringLiteral("tab"), tab},
                                {QStringLiteral("label"), Navigation::tabLabel(tab)},
                                {QStringLiteral("level"), levelOf(tab)}});
    }
    return rows;
}

bool AdministratorAccess::levelsEnabled() const
{
    // Levels can be edited only for a non-super administrator with an id, once loading has
    // finished and no other level is being saved.
    return !m_super && !m_loadingLevels && m_savingTab.isEmpty() && !m_administratorId.isEmpty();
}

void AdministratorAccess::reload()
{
    tasks::start(this, load(), lcAdmins(), "load an administrator's access");
}

void AdministratorAccess::placeIn(const QString &organizationId)
{
    tasks::start(this, placeInNow(organizationId), lcAdmins(), "place an administrator");
}

void AdministratorAccess::setLevel(const QString &tab, const QString &level)
{
    tasks::start(this, setLevelNow(tab, level), lcAdmins(), "set a tab level");
}

QCoro::Task<> AdministratorAccess::load()
{
    // Raising the generation here means placement and level calls begun before this load run under
    // an older number.
    const tasks::Guard guard(this, ++m_generation);
    // All state is cleared before the requests, so levels from a previous administrator are never
    // shown while the new ones load.
    m_records.clear();
    m_error.clear();
    m_savingTab.clear();
    m_placing = false;
    m_organizationId = m_initialOrganization;
    m_loadingLevels = !m_administratorId.isEmpty();
    emit stateChanged();
    if (m_administratorId.isEmpty())
        co_return;
    ApiClient *client = api();
    QList<organization_list::Organization> tenants;
    // The organisation fetch is created before the levels request and awaited after it.
    QCoro::Task<QList<organization_list::Organization>> organisations =
        organization_list::fetch(client, organisationsFallback);
    QString failure;
    QList<Record> records;
    try {
        QCoro::Task<ApiResponse> request = callService(
            client,
            QStringLiteral("/api/tab-permissions/administrator/") + pathSegment(m_administratorId),
            {}, levelsFallback);
        const ApiResponse response = co_await std::move(request);
        for (const QJsonValue &value : jsonArray(response, levelsFallback)) {
            const QJsonObject item = value.toObject();
            const Record record{jsonString(item, QLatin1String("tab")),
                                jsonString(item, QLatin1String("level"))};
            // Records with an empty tab or an unknown level are skipped; such tabs then read None.
            if (!record.tab.isEmpty() && isLevel(record.level))
                records.append(record);
        }
    } catch (const UserError &error) {
        // The failure is kept locally and stored only after the guard check, so a superseded load
        // cannot overwrite a newer error.
        failure = error.message().trimmed().isEmpty() ? levelsFallback : error.message();
    }
    try {
        tenants = co_await std::move(organisations);
    } catch (const UserError &) {
        // The selector offers "— Unassigned —" alone.
    }
    // When the guard reads false, the state is left to whichever call it reports as newer.
    if (!guard)
        co_return;
    // Levels, organisations and error are assigned together behind a single stateChanged.
    m_loadingLevels = false;
    m_records = records;
    m_organizations = tenants;
    m_error = failure;
    emit stateChanged();
}

QCoro::Task<> AdministratorAccess::placeInNow(QString organizationId)
{
    // Ignored for a Super Administrator, while another placement runs, without an administrator,
    // or when the choice equals the one shown.
    if (m_super || m_placing || m_administratorId.isEmpty() || organizationId == m_organizationId)
        co_return;
    // Uses the current generation without raising it, so a reload started during the call drops
    // this result.
    const tasks::Guard guard(this, m_generation);
    const QString previous = m_organizationId;
    m_organizationId = organizationId;
    m_placing = true;
    m_error.clear();
    emit stateChanged();
    QString failure;
    try {
        QCoro::Task<> request = organization_list::placeAdministrator(
            api(), m_administratorId, organizationId, placeFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? placeFallback : error.message();
    }
    if (!guard)
        co_return;
    m_placing = false;
    if (!failure.isEmpty()) {
        // On refusal the remembered organisation is shown again, together with the message.
        m_organizationId = previous;
        m_error = failure;
    }
    emit stateChanged();
    // changed is emitted only when the service stored the placement.
    if (failure.isEmpty())
        emit changed();
}

QCoro::Task<bool> AdministratorAccess::setLevelNow(QString tab, QString level)
{
    // Sends nothing if levels are disabled (for example while another tab saves), the level or tab
    // is unknown, or the level is already shown. For example, setting None on a tab with no record
    // returns false.
    if (!levelsEnabled() || !isLevel(level) || !Navigation::tabKeys().contains(tab) ||
        levelOf(tab) == level)
        co_return false;
    const tasks::Guard guard(this, m_generation);
    // The whole list is snapshotted for the rollback.
    const QList<Record> before = m_records;
    bool found = false;
    for (Record &r : m_records) {
        if (r.tab == tab) {
            r.level = level;
            found = true;
        }
    }
    // A tab that had no record gets one appended, so levelOf shows the new level at once.
    if (!found)
        m_records.append(Record{tab, level});
    m_savingTab = tab;
    m_error.clear();
    emit stateChanged();
    QString failure;
    try {
        const QJsonObject body{{QStringLiteral("tab"), tab}, {QStringLiteral("level"), level}};
        QCoro::Task<ApiResponse> request = callService(
            api(),
            QStringLiteral("/api/tab-permissions/administrator/") + pathSegment(m_administratorId),
            RequestOptions::json("PUT", body), levelFallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? levelFallback : error.message();
    }
    if (!guard)
        co_return false;
    m_savingTab.clear();
    if (!failure.isEmpty()) {
        // Restoring the whole snapshot is sound only because no second level change can start
        // while this one saves.
        m_records = before;
        m_error = failure;
    }
    emit stateChanged();
    if (failure.isEmpty())
        emit changed();
    co_return failure.isEmpty();
}
