/*
 * Shows and changes one administrator's capability list. load fetches the list and keeps it twice:
 * m_order in the service's order and m_set for lookups. setPermissionNow and applyPresetNow build
 * a new full list and hand it to store, which sends it with PUT and then adopts the list the
 * service answers. m_generation ties each result to the load that was current when it started, and
 * busy() blocks a new change while a load or a save is running.
 */
#include "policies/data_permissions_controller.h"

#include "core/api_call.h"
#include "core/api_error.h"
#include "core/tasks.h"
#include "policies/settings_catalogue.h"
#include "policies/settings_log.h"
#include "shell/capability_set.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

namespace {

// Each message is used only when the service gives none, or only a blank one.
const QString loadFallback = QStringLiteral("Failed to load data permissions.");
const QString loadCallFallback =
    QStringLiteral("Failed to load this administrator's data permissions.");
const QString saveCallFallback = QStringLiteral("Failed to save data permissions.");
const QString switchFallback = QStringLiteral("Failed to save.");
const QString presetFallback = QStringLiteral("Failed to apply the preset.");

// For example, id "7" gives "/api/administrators/7/capabilities", with the id passed through
// pathSegment.
QString capabilitiesPath(const QString &id)
{
    return QStringLiteral("/api/administrators/") + pathSegment(id) +
           QStringLiteral("/capabilities");
}

// Keeps only string values and drops repeats, so each key keeps its first position. A missing or
// non-array "capabilities" field gives an empty list.
QStringList readKeys(const QJsonObject &answer)
{
    QStringList keys;
    for (const QJsonValue &value : answer.value(QLatin1String("capabilities")).toArray()) {
        if (value.isString() && !keys.contains(value.toString()))
            keys.append(value.toString());
    }
    return keys;
}

} // namespace

DataPermissionsController::DataPermissionsController(QObject *parent)
    : QObject(parent)
{}

DataPermissionsController::~DataPermissionsController() = default;

ApiClient *DataPermissionsController::api() const
{
    // A services object set through setServices takes precedence over the one Services::of finds
    // for this object.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void DataPermissionsController::setAdministratorId(const QString &id)
{
    if (m_administratorId == id)
        return;
    m_administratorId = id;
    emit administratorIdChanged();
    // One load for the inputs set together (id and role).
    if (!m_pendingLoad) {
        m_pendingLoad = true;
        QTimer::singleShot(0, this, [this] {
            m_pendingLoad = false;
            reload();
        });
    }
}

// Changing the role does not reload. It emits stateChanged because isOn depends on the role, and
// the superAdministratorChanged signal also refreshes groups.
void DataPermissionsController::setSuperAdministrator(bool super)
{
    if (m_superAdministrator == super)
        return;
    m_superAdministrator = super;
    emit superAdministratorChanged();
    emit stateChanged();
}

void DataPermissionsController::setSignedInCapabilities(CapabilitySet *set)
{
    if (m_signedIn == set)
        return;
    m_signedIn = set;
    emit signedInCapabilitiesChanged();
}

QStringList DataPermissionsController::capabilities() const
{
    return m_order;
}

// The first catalogue group gets the text about deleting evidence and every later group gets the
// text about separate grants. Both texts change for a Super Administrator. Danger groups get the
// tone "danger" and all others get "primary".
QVariantList DataPermissionsController::groups() const
{
    using settings_catalogue::PermissionTone;
    QVariantList list;
    const QList<settings_catalogue::PermissionGroup> &all = settings_catalogue::permissionGroups();
    for (int g = 0; g < all.size(); ++g) {
        const settings_catalogue::PermissionGroup &group = all.at(g);
        QString line;
        if (g == 0) {
            line = m_superAdministrator
                       ? QStringLiteral("Super Administrators hold every data permission.")
                       : QStringLiteral("Not included in tab access. Grant only to administrators "
                                        "who should be able to delete evidence.");
        } else {
            line = m_superAdministrator
                       ? QStringLiteral("Super Administrators hold every VeltraDNS permission.")
                       : QStringLiteral("Viewing, changing policy and managing GitHub access are "
                                        "separate grants — give each administrator only what "
                                        "their role needs.");
        }
        QVariantList switches;
        for (const settings_catalogue::Permission &p : group.permissions) {
            switches.append(QVariantMap{{QStringLiteral("key"), p.key},
                                        {QStringLiteral("label"), p.label},
                                        {QStringLiteral("hint"), p.hint}});
        }
        list.append(QVariantMap{{QStringLiteral("title"), group.title},
                                {QStringLiteral("line"), line},
                                {QStringLiteral("tone"), group.tone == PermissionTone::Danger
                                                             ? QStringLiteral("danger")
                                                             : QStringLiteral("primary")},
                                {QStringLiteral("switches"), switches}});
    }
    return list;
}

// Order and repeats are ignored: the preset ["a", "b", "a"] matches the set {a, b}, and an empty
// preset matches an empty set.
bool DataPermissionsController::matches(const QStringList &preset, const QSet<QString> &set)
{
    const QSet<QString> wanted(preset.begin(), preset.end());
    return wanted == set;
}

QVariantList DataPermissionsController::presets() const
{
    QVariantList list;
    for (const settings_catalogue::PermissionPreset &preset :
         settings_catalogue::permissionPresets()) {
        list.append(QVariantMap{
            {QStringLiteral("label"), preset.label},
            {QStringLiteral("tooltip"), preset.tooltip},
            {QStringLiteral("highlighted"), !m_loading && matches(preset.capabilities, m_set)}});
    }
    return list;
}

bool DataPermissionsController::isOn(const QString &key) const
{
    return m_superAdministrator || m_set.contains(key);
}

void DataPermissionsController::reload()
{
    tasks::start(this, load(), lcSettings(), "load data permissions");
}

void DataPermissionsController::setPermission(const QString &key, bool on)
{
    tasks::start(this, setPermissionNow(key, on), lcSettings(), "save a data permission");
}

void DataPermissionsController::applyPreset(int index)
{
    tasks::start(this, applyPresetNow(index), lcSettings(), "apply a data permission preset");
}

QCoro::Task<> DataPermissionsController::load()
{
    const tasks::Guard guard(this, ++m_generation);
    // All state is cleared before the request, so a previous administrator's grants, error or
    // in-flight markers are never shown for the new one.
    m_set.clear();
    m_order.clear();
    m_error.clear();
    m_savingKey.clear();
    m_applyingPreset = -1;
    // Without an administrator there is nothing to fetch, so the controller goes idle with an
    // empty list.
    if (m_administratorId.isEmpty()) {
        m_loading = false;
        emit stateChanged();
        co_return;
    }
    m_loading = true;
    emit stateChanged();
    QString failure;
    QStringList keys;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), capabilitiesPath(m_administratorId), {}, loadCallFallback, true);
        const ApiResponse response = co_await std::move(request);
        keys = readKeys(jsonObject(response, loadCallFallback));
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? loadFallback : error.message();
    }
    // The guard holds this load's generation. When the check fails, the result is dropped and the
    // state stays as a newer load set it.
    if (!guard)
        co_return;
    m_loading = false;
    if (failure.isEmpty()) {
        m_order = keys;
        m_set = QSet<QString>(keys.begin(), keys.end());
    } else {
        m_error = failure;
    }
    emit stateChanged();
}

// The guard takes the current generation without raising it, so a load that starts during the save
// makes the save's result be dropped. On success the service's answer, not the sent list, becomes
// the shown set.
QCoro::Task<bool> DataPermissionsController::store(QStringList keys, QString fallback)
{
    const tasks::Guard guard(this, m_generation);
    m_error.clear();
    emit stateChanged();
    QString failure;
    QStringList answer;
    try {
        const QJsonObject body{{QStringLiteral("capabilities"), QJsonArray::fromStringList(keys)}};
        QCoro::Task<ApiResponse> request =
            callService(api(), capabilitiesPath(m_administratorId),
                        RequestOptions::json("PUT", body), saveCallFallback, true);
        const ApiResponse response = co_await std::move(request);
        answer = readKeys(jsonObject(response, saveCallFallback));
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? fallback : error.message();
    }
    // m_savingKey and m_applyingPreset are not reset here; the load that replaced this save has
    // already cleared them.
    if (!guard)
        co_return false;
    m_savingKey.clear();
    m_applyingPreset = -1;
    if (!failure.isEmpty()) {
        m_error = failure; // the previous set stays
        emit stateChanged();
        co_return false;
    }
    m_order = answer;
    m_set = QSet<QString>(answer.begin(), answer.end());
    // The change may have touched the signed-in administrator's own grants, so their cached
    // capability set is invalidated.
    if (m_signedIn)
        m_signedIn->invalidate();
    emit stateChanged();
    co_return true;
}

QCoro::Task<> DataPermissionsController::setPermissionNow(QString key, bool on)
{
    // A request that would not change anything is ignored: a Super Administrator, a busy
    // controller, no administrator, or a key already in the requested state.
    if (m_superAdministrator || busy() || m_administratorId.isEmpty() || m_set.contains(key) == on)
        co_return;
    // A new key is added at the end of the service's order, and turning a key off removes every
    // copy of it.
    QStringList keys = m_order;
    if (on)
        keys.append(key);
    else
        keys.removeAll(key);
    // Setting m_savingKey before store makes busy() true, so a second switch is refused until this
    // save ends.
    m_savingKey = key;
    QCoro::Task<bool> storing = store(keys, switchFallback);
    co_await std::move(storing);
}

QCoro::Task<> DataPermissionsController::applyPresetNow(int index)
{
    const QList<settings_catalogue::PermissionPreset> &all =
        settings_catalogue::permissionPresets();
    // An index outside the catalogue's presets is ignored, like every change for a Super
    // Administrator.
    if (m_superAdministrator || busy() || m_administratorId.isEmpty() || index < 0 ||
        index >= all.size())
        co_return;
    m_applyingPreset = index;
    // A preset replaces the whole list rather than merging with it.
    QCoro::Task<bool> storing = store(all.at(index).capabilities, presetFallback);
    co_await std::move(storing);
}
