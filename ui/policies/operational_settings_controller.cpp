/*
 * Edits the operational settings, either fleet-wide or overridden for one workstation. start loads
 * the workstations for the Applies-to list and the settings for m_vmId. Each settings load
 * replaces m_entries and refills m_typed with the displayed form of every value. Every edit
 * compares the typed text with that form to find changed keys, saveNow sends only those keys, and
 * clearNow removes a single override. m_generation, raised by each load, lets saves and clears
 * that finish late leave a newer choice alone. Only the role "SuperAdministrator" can change
 * anything.
 */
#include "policies/operational_settings_controller.h"

#include "core/api_call.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "policies/applies_to.h"
#include "policies/settings_catalogue.h"
#include "policies/settings_log.h"
#include "policies/settings_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QVariantMap>

namespace {

using settings_catalogue::InputKind;

// The load and save messages are used only when the service gives none, or only a blank one.
const QString globalText = QStringLiteral("Global default (all machines)");
const QString machinesFailure = QStringLiteral("Failed to load VMs.");
const QString fleetLoadFailure = QStringLiteral("Failed to load settings.");
const QString fleetSaveFailure = QStringLiteral("Failed to update settings.");
const QString vmLoadFailure = QStringLiteral("Failed to load this machine's settings.");
const QString vmSaveFailure = QStringLiteral("Failed to update this machine's settings.");
const QString clearFailure = QStringLiteral("Failed to clear this override.");
const QString saveFallback = QStringLiteral("Failed to save settings.");
const QString organizationOnly =
    QStringLiteral("Organization-wide only — switch to Global default to change it.");
const QString numberNeeded = QStringLiteral("Enter a number.");
const QString fixFields = QStringLiteral("Fix the highlighted fields to save.");

// Choice, and any kind without a case of its own, is reported as "choice".
QString kindName(InputKind kind)
{
    switch (kind) {
    case InputKind::Number:
        return QStringLiteral("number");
    case InputKind::TimeOfDay:
        return QStringLiteral("time");
    case InputKind::Choice:
        break;
    }
    return QStringLiteral("choice");
}

// For example, group "general" is shown as "General".
QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}

QString messageOr(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Shows "{employee} · {machine}", or just the machine name when no employee is recorded.
QString machineLabel(const workstation_list::Machine &m)
{
    return m.employeeName.isEmpty() ? m.name : m.employeeName + QStringLiteral(" · ") + m.name;
}

// For example, "" gives "/api/settings" and "42" gives "/api/settings/vm/42".
QString settingsPath(const QString &vmId)
{
    return vmId.isEmpty() ? QStringLiteral("/api/settings")
                          : QStringLiteral("/api/settings/vm/") + pathSegment(vmId);
}

} // namespace

OperationalSettingsController::OperationalSettingsController(QObject *parent)
    : QObject(parent)
{
    // The fleet-wide choice is there before (or without) the workstations.
    m_appliesTo = applies_to::entries(globalText, {}, machineLabel);
    // While this timer runs, saveText reads "Saved"; its timeout emits saveStateChanged so the
    // text changes back.
    m_savedMark.setSingleShot(true);
    m_savedMark.setInterval(savedMarkMs);
    connect(&m_savedMark, &QTimer::timeout, this, &OperationalSettingsController::saveStateChanged);
}

OperationalSettingsController::~OperationalSettingsController() = default;

ApiClient *OperationalSettingsController::api() const
{
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

// The role decides canChange, which feeds editable, clear texts, canSave and saveHint, so every
// dependent signal is emitted.
void OperationalSettingsController::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
    emit listChanged();
    emit editsChanged();
    emit saveStateChanged();
}

bool OperationalSettingsController::canChange() const
{
    return m_role == QLatin1String("SuperAdministrator");
}

void OperationalSettingsController::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    emit vmIdChanged();
    // Before start the id is only stored, and start's own reload then uses it.
    if (m_started)
        reload();
}

// Returns 0 for the fleet-wide choice and -1 when the id is not among the enabled entries, for
// example before the workstations arrive.
int OperationalSettingsController::appliesToIndex() const
{
    if (m_vmId.isEmpty())
        return 0;
    for (int i = 0; i < m_appliesTo.size(); ++i) {
        const QVariantMap entry = m_appliesTo.at(i).toMap();
        if (entry.value(QStringLiteral("enabled")).toBool() &&
            entry.value(QStringLiteral("value")).toString() == m_vmId)
            return i;
    }
    return -1;
}

// In the fleet-wide view every setting except the override-only ones can be edited; in a machine
// view only the overridable ones can. Nothing can be edited without the Super Administrator role.
bool OperationalSettingsController::editable(const Entry &entry) const
{
    if (!canChange())
        return false;
    return m_loadedFor.isEmpty() ? !entry.overrideOnly : entry.overridable;
}

int OperationalSettingsController::overrideCount() const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += entry.overridden ? 1 : 0;
    return n;
}

QString OperationalSettingsController::machineName(const QString &id) const
{
    for (const workstation_list::Machine &m : m_machines) {
        if (m.id == id)
            return m.name;
    }
    return {};
}

// Groups keep the order in which they first appear, and entries whose key is not in the catalogue
// are skipped. The clear text names the inherited value: a globalValue of "30" gives "Clear ·
// inherit 30", and an empty one gives "Clear · inherit default".
QVariantList OperationalSettingsController::groups() const
{
    QVariantList result;
    QStringList order;
    QHash<QString, QVariantList> byGroup;
    const bool forMachine = !m_loadedFor.isEmpty();
    for (const Entry &entry : m_entries) {
        const settings_catalogue::Setting *setting = settings_catalogue::setting(entry.key);
        if (!setting)
            continue;
        if (!order.contains(entry.group))
            order.append(entry.group);
        QString clearText;
        if (forMachine && entry.overridden && canChange()) {
            clearText =
                QStringLiteral("Clear · inherit ") +
                (entry.globalValue.isEmpty() ? QStringLiteral("default") : entry.globalValue);
        }
        byGroup[entry.group].append(QVariantMap{
            {QStringLiteral("key"), entry.key},
            {QStringLiteral("label"), setting->label.toUpper()},
            {QStringLiteral("kind"), kindName(setting->kind)},
            {QStringLiteral("options"), setting->options},
            {QStringLiteral("hint"), setting->hint},
            {QStringLiteral("tag"), setting->tag},
            {QStringLiteral("overridden"), entry.overridden},
            {QStringLiteral("editable"), editable(entry)},
            {QStringLiteral("note"),
             forMachine && !entry.overridable ? organizationOnly : QString()},
            {QStringLiteral("clearText"), clearText},
        });
    }
    for (const QString &group : order) {
        result.append(QVariantMap{{QStringLiteral("title"), capitalised(group)},
                                  {QStringLiteral("entries"), byGroup.value(group)}});
    }
    return result;
}

// The banner appears only for a loaded machine view. With 1 override it says "1 override", and
// with 3 it says "3 overrides".
QString OperationalSettingsController::banner() const
{
    if (m_loadedFor.isEmpty() || !m_loaded)
        return {};
    QString name = machineName(m_loadedFor);
    if (name.isEmpty())
        name = QStringLiteral("This machine");
    const int n = overrideCount();
    if (n > 0) {
        return QStringLiteral("%1 has %2 %3. Overridden fields apply to this machine only; the "
                              "rest follow the organization default.")
            .arg(name)
            .arg(n)
            .arg(n == 1 ? QStringLiteral("override") : QStringLiteral("overrides"));
    }
    return name + QStringLiteral(" follows the organization default. Change a field and save to "
                                 "create an override just for this machine.");
}

QVariantMap OperationalSettingsController::values() const
{
    QVariantMap map;
    for (auto it = m_typed.cbegin(); it != m_typed.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap OperationalSettingsController::fieldErrors() const
{
    QVariantMap map;
    for (const Entry &entry : m_entries) {
        const QString error = fieldError(entry.key);
        if (!error.isEmpty())
            map.insert(entry.key, error);
    }
    return map;
}

QString OperationalSettingsController::value(const QString &key) const
{
    return m_typed.value(key);
}

// Unknown keys are ignored, so only keys of the loaded entries ever hold typed text.
void OperationalSettingsController::setValue(const QString &key, const QString &text)
{
    if (!m_typed.contains(key) || m_typed.value(key) == text)
        return;
    m_typed.insert(key, text);
    emit editsChanged();
    emit saveStateChanged();
}

// Converts the typed text into the form the service stores, and returns nullopt when it cannot be
// read. A time is parsed in the locale's form, and a number is checked and trimmed, so " 15 " is
// sent as "15". Text for a key missing from the catalogue, or for a choice, passes through as
// typed.
std::optional<QString> OperationalSettingsController::sendable(const Entry &entry) const
{
    const settings_catalogue::Setting *setting = settings_catalogue::setting(entry.key);
    const QString typed = m_typed.value(entry.key);
    if (!setting)
        return typed;
    switch (setting->kind) {
    case InputKind::TimeOfDay:
        return settings_rules::parseTimeOfDay(typed, m_locale);
    case InputKind::Number:
        if (!settings_rules::isNumberSetting(typed))
            return std::nullopt;
        return typed.trimmed();
    case InputKind::Choice:
        break;
    }
    return typed;
}

QString OperationalSettingsController::shown(const Entry &entry) const
{
    const settings_catalogue::Setting *setting = settings_catalogue::setting(entry.key);
    const bool time = setting && setting->kind == InputKind::TimeOfDay;
    // Times are shown in the locale's form, and all other values are shown exactly as stored.
    return time ? settings_rules::showTimeOfDay(entry.value, m_locale) : entry.value;
}

// Comparing against the displayed form means a value that has not been touched counts as unchanged
// even if its displayed text would not parse back.
bool OperationalSettingsController::untouched(const Entry &entry) const
{
    return m_typed.value(entry.key) == shown(entry);
}

QString OperationalSettingsController::fieldError(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key != key)
            continue;
        // A stored value shown as it is was not typed: it is never refused.
        if (!editable(entry) || untouched(entry) || sendable(entry))
            return {};
        const settings_catalogue::Setting *setting = settings_catalogue::setting(key);
        if (setting && setting->kind == InputKind::TimeOfDay) {
            // The example is 21:00 rendered in the current locale. Choices never reach this point,
            // because sendable always accepts them.
            return QStringLiteral("Enter a time of day such as %1.")
                .arg(settings_rules::showTimeOfDay(QStringLiteral("21:00"), m_locale));
        }
        return numberNeeded;
    }
    return {};
}

// A key is listed when its typed text cannot be read, so canSave sees it and refuses the save. For
// example, stored "30" with typed "30 " is not untouched, but it is sent as "30", which equals the
// stored value, so the key is left out.
QStringList OperationalSettingsController::changedKeys() const
{
    QStringList keys;
    for (const Entry &entry : m_entries) {
        if (!editable(entry) || !settings_catalogue::setting(entry.key) || untouched(entry))
            continue;
        const std::optional<QString> edited = sendable(entry);
        if (!edited || *edited != entry.value)
            keys.append(entry.key);
    }
    return keys;
}

bool OperationalSettingsController::canSave() const
{
    // No save is allowed before a load succeeds, during a load, save or clear, or without the
    // role.
    if (!canChange() || !m_loaded || m_loading || m_saving || !m_clearingKey.isEmpty())
        return false;
    const QStringList keys = changedKeys();
    if (keys.isEmpty())
        return false;
    for (const QString &key : keys) {
        if (!fieldError(key).isEmpty())
            return false;
    }
    return true;
}

// The order of precedence is Saving, then the Saved mark, then "Create override" for a machine
// that has no overrides yet, then "Save changes".
QString OperationalSettingsController::saveText() const
{
    if (m_saving)
        return QStringLiteral("Saving…");
    if (m_savedMark.isActive())
        return QStringLiteral("Saved");
    if (!m_loadedFor.isEmpty() && overrideCount() == 0)
        return QStringLiteral("Create override");
    return QStringLiteral("Save changes");
}

QString OperationalSettingsController::saveHint() const
{
    // The hint appears only when at least one changed field cannot be read.
    if (!canChange() || m_saving)
        return {};
    for (const QString &key : changedKeys()) {
        if (!fieldError(key).isEmpty())
            return fixFields;
    }
    return {};
}

void OperationalSettingsController::setSaveError(const QString &text)
{
    if (m_saveError == text)
        return;
    m_saveError = text;
    emit saveErrorChanged();
}

void OperationalSettingsController::start()
{
    // Runs only once, and the workstation load and the settings load run at the same time.
    if (m_started)
        return;
    m_started = true;
    tasks::start(this, loadMachines(), lcSettings(), "load the workstations");
    reload();
}

void OperationalSettingsController::reload()
{
    tasks::start(this, load(), lcSettings(), "load the settings");
}

void OperationalSettingsController::save()
{
    tasks::start(this, saveNow(), lcSettings(), "save the settings");
}

void OperationalSettingsController::clearOverride(const QString &key)
{
    tasks::start(this, clearNow(key), lcSettings(), "clear an override");
}

QCoro::Task<> OperationalSettingsController::loadMachines()
{
    // The QPointer check after the await returns early if the controller was destroyed while the
    // list was loading.
    const QPointer<OperationalSettingsController> self(this);
    QList<workstation_list::Machine> machines;
    try {
        QCoro::Task<QList<workstation_list::Machine>> reading =
            workstation_list::all(api(), machinesFailure);
        machines = co_await std::move(reading);
    } catch (const UserError &error) {
        // A failure is only logged: the list below is rebuilt with just the fleet-wide entry.
        qCInfo(lcSettings) << "no workstations for Applies to:" << error.message();
    }
    if (!self)
        co_return;
    m_machines = std::move(machines);
    m_appliesTo = applies_to::entries(globalText, m_machines, machineLabel);
    emit appliesToChanged();
    // appliesToIndex depends on the list, and the banner uses the machine names.
    emit vmIdChanged(); // the index
    emit listChanged(); // the banner's name
}

QList<OperationalSettingsController::Entry>
OperationalSettingsController::readEntries(const QJsonArray &array, bool fleetWide) const
{
    QList<Entry> entries;
    for (const QJsonValue &item : array) {
        const QJsonObject object = item.toObject();
        Entry entry;
        entry.key = jsonString(object, QLatin1String("key"));
        // An item without a key is dropped, because edits and saves are keyed by it.
        if (entry.key.isEmpty())
            continue;
        // Values may come as numbers; they go back as text.
        const QJsonValue value = object.value(QLatin1String("value"));
        entry.value = value.isDouble() ? jsonNumberText(value.toDouble()) : value.toString();
        entry.group = jsonString(object, QLatin1String("group"));
        entry.overrideOnly = object.value(QLatin1String("overrideOnly")).toBool();
        entry.overridable = object.value(QLatin1String("overridable")).toBool();
        // Fleet-wide entries are never overridden, and their own value is the global one. A
        // machine entry is overridden when its source is "Vm".
        if (fleetWide) {
            entry.globalValue = entry.value;
        } else {
            entry.overridden = jsonString(object, QLatin1String("source")) == QLatin1String("Vm");
            const QJsonValue global = object.value(QLatin1String("globalValue"));
            entry.globalValue =
                global.isDouble() ? jsonNumberText(global.toDouble()) : global.toString();
        }
        entries.append(std::move(entry));
    }
    return entries;
}

void OperationalSettingsController::apply(const QString &vmId, const QList<Entry> &entries)
{
    m_loadedFor = vmId;
    m_entries = entries;
    m_loaded = true;
    m_loading = false;
    m_loadError.clear();
    // resetEdits fills m_typed with the displayed value of every entry, so a freshly applied list
    // has no changed keys.
    resetEdits();
    emit listChanged();
}

void OperationalSettingsController::resetEdits()
{
    m_typed.clear();
    for (const Entry &entry : m_entries)
        m_typed.insert(entry.key, shown(entry));
    emit editsChanged();
    emit saveStateChanged();
}

QCoro::Task<> OperationalSettingsController::load()
{
    const tasks::Guard guard(this, ++m_generation);
    // The id is copied so that the entries are applied to the choice this load fetched, even if
    // m_vmId changes during the request.
    const QString vmId = m_vmId;
    m_loading = true;
    m_loaded = false;
    m_loadError.clear();
    // The old entries and edits are cleared first, so nothing from the previous choice can be
    // edited or saved while loading.
    m_entries.clear();
    m_typed.clear();
    setSaveError(QString());
    emit listChanged();
    emit editsChanged();
    emit saveStateChanged();
    const QString fallback = vmId.isEmpty() ? fleetLoadFailure : vmLoadFailure;
    QString failure;
    QList<Entry> entries;
    try {
        QCoro::Task<ApiResponse> request = callService(api(), settingsPath(vmId), {}, fallback);
        const ApiResponse response = co_await std::move(request);
        entries = readEntries(jsonArray(response, fallback), vmId.isEmpty());
    } catch (const UserError &error) {
        failure = messageOr(error, fallback);
    }
    if (!guard)
        co_return;
    // On failure m_loaded stays false and the list stays empty, so canSave refuses until a later
    // load succeeds.
    if (!failure.isEmpty()) {
        m_loading = false;
        m_loadError = failure;
        emit listChanged();
        emit saveStateChanged();
        co_return;
    }
    apply(vmId, entries);
}

QCoro::Task<> OperationalSettingsController::saveNow()
{
    if (!canSave())
        co_return;
    const QPointer<OperationalSettingsController> self(this);
    // The generation is read without being raised; if a load starts during the save, sameChoice
    // turns false and this result does not touch the newer choice.
    const quint64 generation = m_generation;
    const QString vmId = m_loadedFor;
    QJsonObject body;
    const QStringList changed = changedKeys();
    // Only changed keys are sent, and canSave has already required each of them to parse.
    for (const Entry &entry : m_entries) {
        if (changed.contains(entry.key))
            body.insert(entry.key, sendable(entry).value_or(QString()));
    }
    m_saving = true;
    m_savedMark.stop();
    setSaveError(QString());
    emit saveStateChanged();
    const QString fallback = vmId.isEmpty() ? fleetSaveFailure : vmSaveFailure;
    QString failure;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), settingsPath(vmId), RequestOptions::json("PUT", body), fallback);
        co_await std::move(request);
    } catch (const UserError &error) {
        failure = error.message().trimmed().isEmpty() ? saveFallback : error.message();
    }
    if (!self)
        co_return;
    m_saving = false;
    const bool sameChoice = m_generation == generation;
    if (!failure.isEmpty()) {
        if (sameChoice) {
            // What the service refused is not shown as if it were stored.
            resetEdits();
            setSaveError(failure);
        }
        emit saveStateChanged();
        co_return;
    }
    m_savedMark.start();
    emit saveStateChanged();
    // A successful save reloads to pick up the stored values and override flags, unless another
    // choice has been loaded meanwhile.
    if (sameChoice) {
        QCoro::Task<> reading = load();
        co_await std::move(reading);
    }
}

QCoro::Task<> OperationalSettingsController::clearNow(QString key)
{
    // Clearing works only in a machine view, and never during a save or while another clear is
    // running.
    if (!canChange() || m_loadedFor.isEmpty() || m_saving || !m_clearingKey.isEmpty())
        co_return;
    const QPointer<OperationalSettingsController> self(this);
    const tasks::Guard guard(this, m_generation);
    const QString vmId = m_loadedFor;
    m_clearingKey = key;
    setSaveError(QString());
    emit saveStateChanged();
    QString failure;
    QList<Entry> entries;
    RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), settingsPath(vmId) + QLatin1Char('/') + pathSegment(key),
                        std::move(options), clearFailure);
        const ApiResponse response = co_await std::move(request);
        // The answer is the machine's full list after the clear, and it is applied directly
        // without another load.
        entries = readEntries(jsonArray(response, clearFailure), false);
    } catch (const UserError &error) {
        failure = messageOr(error, clearFailure);
    }
    if (!self)
        co_return;
    // m_clearingKey is reset before the guard check, so a clear that finishes late never leaves
    // the save button blocked.
    m_clearingKey.clear();
    if (!guard) { // another choice is shown now
        emit saveStateChanged();
        co_return;
    }
    if (!failure.isEmpty()) {
        setSaveError(failure);
        emit saveStateChanged();
        co_return;
    }
    apply(vmId, entries);
}
