/*
 * Loads one monitoring policy, keeps an edited copy of its switches for QML, and stores that copy
 * on request. load() and store() are coroutines that bump m_generation and hold a tasks::Guard
 * tied to it, and they write nothing back once the guard no longer holds. setPolicy() is the one
 * place where the policy, the choice it was loaded for, its normalised switches and the edited
 * copy change together. Edits touch only m_edited, and dirty() compares it with m_loadedToggles. A
 * save that suspends protection remembers its generation and stores only when saveConfirmed()
 * arrives in that same generation.
 */
#include "policies/policy_editor.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "policies/monitoring_log.h"
#include "policies/policy_catalogue.h"
#include "policies/policy_rules.h"

const QString PolicyEditor::pageLoadFailure = QStringLiteral("Failed to load policy.");
const QString PolicyEditor::pageSaveFailure = QStringLiteral("Failed to save policy.");
const QString PolicyEditor::editorSaveFailure = QStringLiteral("Failed to save this VM's policy.");

namespace {

// A message that is empty or only whitespace counts as none, so the fixed fallback shows;
// otherwise the message is returned untrimmed.
QString messageOr(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

} // namespace

PolicyEditor::PolicyEditor(QObject *parent)
    : QObject(parent)
{}

PolicyEditor::~PolicyEditor() = default;

void PolicyEditor::setServices(Services *services)
{
    m_services = services;
}

ApiClient *PolicyEditor::api() const
{
    // Services set through setServices() win; if none were set, or they were destroyed and the
    // QPointer went null, they are looked up from the editor itself. The result is null when
    // neither source gives one.
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

void PolicyEditor::setVmId(const QString &vmId)
{
    if (m_vmId == vmId)
        return;
    m_vmId = vmId;
    emit vmIdChanged();
    // Drops the shown policy at once and, once the component is complete, loads the new choice.
    restart();
}

void PolicyEditor::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit labelChanged();
    emit headerChanged();
}

void PolicyEditor::setWorkstationEditor(bool on)
{
    if (m_workstationEditor == on)
        return;
    m_workstationEditor = on;
    // The flag feeds canEdit, the banners, saveText and, through canEdit, canSave, so each of
    // their notify signals is emitted.
    emit workstationEditorChanged();
    emit roleChanged();
    emit stateChanged();
    emit togglesChanged();
}

void PolicyEditor::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
    // The role only affects canEdit and, through it, canSave, which notifies on togglesChanged.
    emit togglesChanged();
}

bool PolicyEditor::canEdit() const
{
    // The page is offered to whoever may open it; the service decides whether a save is allowed.
    return !m_workstationEditor || policy_rules::mayEditWorkstation(m_role);
}

QVariantList PolicyEditor::groups() const
{
    QVariantList groups;
    for (const QString &title : policy_catalogue::groupTitles()) {
        QVariantList items;
        for (const policy_catalogue::Capability &c : policy_catalogue::capabilities()) {
            // Capabilities are matched to groups by exact title text, so one whose group matches
            // no title appears nowhere. Order follows groupTitles(), then capabilities().
            if (c.group != title)
                continue;
            items.append(QVariantMap{{QStringLiteral("key"), c.key},
                                     {QStringLiteral("label"), c.label},
                                     {QStringLiteral("description"), c.description},
                                     {QStringLiteral("sensitive"), c.sensitive}});
        }
        // Titles are upper-cased for display: "Screen monitoring" becomes "SCREEN MONITORING".
        groups.append(QVariantMap{{QStringLiteral("title"), title.toUpper()},
                                  {QStringLiteral("capabilities"), items}});
    }
    return groups;
}

QString PolicyEditor::sensitiveHint() const
{
    return m_workstationEditor ? policy_catalogue::sensitiveEditorHint()
                               : policy_catalogue::sensitivePageHint();
}

bool PolicyEditor::ownPolicy() const
{
    // True only for a workstation load whose returned policy carries that same machine id; a
    // global load, or a policy naming another machine, is not own.
    return m_policy && !m_loadedFor.isEmpty() && m_policy->virtualMachineId == m_loadedFor;
}

QString PolicyEditor::headerText() const
{
    policy_rules::Loaded loaded;
    if (m_policy) {
        loaded.version = m_policy->version;
        loaded.updatedUtc = m_policy->updatedUtc;
    }
    // Version and update time are passed only while a policy is loaded; otherwise headerLine gets
    // null.
    return policy_rules::headerLine(m_vmId.isEmpty(), m_label, m_policy ? &loaded : nullptr);
}

QString PolicyEditor::bannerLead() const
{
    if (!m_policy || m_loadedFor.isEmpty())
        return QString();
    return policy_rules::bannerLead(ownPolicy(), m_workstationEditor);
}

QString PolicyEditor::bannerRest() const
{
    if (!m_policy || m_loadedFor.isEmpty())
        return QString();
    return policy_rules::bannerRest(ownPolicy(), m_workstationEditor);
}

QVariantMap PolicyEditor::toggles() const
{
    QVariantMap map;
    // Every capability key is present, even one missing from m_edited, which reads as false.
    for (const policy_catalogue::Capability &c : policy_catalogue::capabilities())
        map.insert(c.key, policy_catalogue::isOn(m_edited, c.key));
    return map;
}

int PolicyEditor::enabledCount() const
{
    return policy_catalogue::enabledCount(m_edited);
}

QString PolicyEditor::enabledText() const
{
    return policy_catalogue::enabledText(enabledCount());
}

int PolicyEditor::enabledPercent() const
{
    return policy_catalogue::enabledPercent(enabledCount());
}

bool PolicyEditor::maintenanceOn() const
{
    return policy_catalogue::isOn(m_edited, policy_catalogue::maintenanceKey());
}

bool PolicyEditor::dirty() const
{
    // differs() looks only at the 17 capability keys, so other entries never make the copy dirty.
    return m_policy && policy_catalogue::differs(m_edited, m_loadedToggles);
}

bool PolicyEditor::canSave() const
{
    return m_policy && dirty() && !m_saving && canEdit();
}

QString PolicyEditor::saveText() const
{
    // The second argument is true when a workstation is involved, either as loaded or as chosen.
    return policy_rules::saveText(m_saving, !m_loadedFor.isEmpty() || !m_vmId.isEmpty(),
                                  ownPolicy(), m_workstationEditor);
}

void PolicyEditor::setToggle(const QString &key, bool on)
{
    // Unknown keys are refused, so m_edited never gains keys outside the catalogue.
    if (!m_policy || m_saving || !canEdit() || !policy_catalogue::isCapability(key))
        return;
    if (policy_catalogue::isOn(m_edited, key) == on)
        return;
    m_edited.insert(key, on);
    // Hides "Saved" as soon as anything is edited after a save.
    m_saved = false;
    emit togglesChanged();
}

void PolicyEditor::reset()
{
    if (!m_policy || m_saving)
        return;
    m_edited = m_loadedToggles;
    m_saved = false;
    emit togglesChanged();
}

void PolicyEditor::reload()
{
    tasks::start(this, load(), lcMonitoringPolicies(), "load a monitoring policy");
}

void PolicyEditor::save()
{
    if (!canSave())
        return;
    // The check runs on the edited set, not the loaded one.
    if (policy_catalogue::protectionSuspended(m_edited)) {
        m_askedIn = m_generation;
        emit confirmationRequested(policy_catalogue::maintenanceQuestion());
        return;
    }
    tasks::start(this, store(), lcMonitoringPolicies(), "save a monitoring policy");
}

void PolicyEditor::saveConfirmed()
{
    // Drops an answer with no pending question, or one asked in an older generation. Example:
    // asked at generation 4, then a reload makes it 5, so the answer is ignored.
    if (!m_askedIn || *m_askedIn != m_generation)
        return;
    m_askedIn.reset();
    tasks::start(this, store(), lcMonitoringPolicies(), "save a monitoring policy");
}

void PolicyEditor::classBegin()
{
    // While QML sets the initial properties, setVmId() must not load; componentComplete() loads
    // once. The flag defaults to true, so an editor made from C++ loads on each change.
    m_complete = false;
}

void PolicyEditor::componentComplete()
{
    m_complete = true;
    reload();
}

void PolicyEditor::restart()
{
    // The bump makes any load or save still in flight write nothing back.
    ++m_generation;
    m_askedIn.reset();
    m_loading = false;
    m_saving = false;
    m_loadError.clear();
    m_saveError.clear();
    m_saved = false;
    setPolicy(std::nullopt, QString());
    if (m_complete)
        reload();
}

void PolicyEditor::setPolicy(std::optional<policy_api::MonitoringPolicy> policy,
                             const QString &loadedFor)
{
    m_policy = std::move(policy);
    m_loadedFor = m_policy ? loadedFor : QString();
    m_loadedToggles = m_policy ? policy_catalogue::normalised(m_policy->toggles) : QJsonObject();
    m_edited = m_loadedToggles;
    emit stateChanged();
    emit headerChanged();
    emit togglesChanged();
}

QCoro::Task<> PolicyEditor::load()
{
    // The drawer's editor always edits one workstation: no choice, nothing to load.
    if (m_workstationEditor && m_vmId.isEmpty())
        co_return;
    ++m_generation;
    const tasks::Guard guard(this, m_generation);
    // Captured before the await so the answer is recorded against the choice it was asked for,
    // even if m_vmId changes meanwhile.
    const QString target = m_vmId;
    m_askedIn.reset();
    m_loading = true;
    m_saving = false;
    m_loadError.clear();
    m_saveError.clear();
    m_saved = false;
    // Nothing of the earlier choice stays shown while this one loads.
    setPolicy(std::nullopt, QString());

    std::optional<policy_api::MonitoringPolicy> policy;
    QString failure;
    try {
        QCoro::Task<policy_api::MonitoringPolicy> request =
            target.isEmpty() ? policy_api::loadGlobal(api())
                             : policy_api::loadEffective(api(), target);
        policy = co_await std::move(request);
    } catch (const UserError &error) {
        failure = messageOr(error, pageLoadFailure);
    }
    // A newer operation now owns m_loading and the policy, so nothing of this answer is written.
    if (!guard)
        co_return;
    m_loading = false;
    m_loadError = failure;
    // On failure the policy is empty, so the editor shows nothing loaded, with loadError set.
    setPolicy(std::move(policy), target);
}

QCoro::Task<> PolicyEditor::store()
{
    // Rechecked here because store() can also be awaited directly, and saveConfirmed() runs some
    // time after save() checked.
    if (!m_policy || m_saving || !canEdit())
        co_return;
    // Also makes a load in flight, and any pending confirmation, stale.
    ++m_generation;
    const tasks::Guard guard(this, m_generation);
    // The workstation and version of the policy shown, whatever is chosen by the time the
    // answer comes.
    const QString target = m_loadedFor;
    // Copies taken before the await, so edits made meanwhile are not what gets sent.
    const QJsonObject toggles = m_edited;
    const qint64 version = m_policy->version;
    m_askedIn.reset();
    m_saving = true;
    m_saveError.clear();
    m_saved = false;
    emit stateChanged();
    emit togglesChanged();

    std::optional<policy_api::MonitoringPolicy> stored;
    QString failure;
    try {
        QCoro::Task<policy_api::MonitoringPolicy> request =
            target.isEmpty() ? policy_api::storeGlobal(api(), toggles)
                             : policy_api::storeForWorkstation(api(), target, toggles, version);
        stored = co_await std::move(request);
    } catch (const UserError &error) {
        failure = messageOr(error, m_workstationEditor ? editorSaveFailure : pageSaveFailure);
    }
    if (!guard)
        co_return;
    m_saving = false;
    if (stored) {
        setPolicy(std::move(stored), target);
        // Set after setPolicy(), whose signals fire too early to see it, hence the emits below.
        m_saved = true;
    } else {
        // The edits stay; the service's message says why (a stale version among others).
        m_saveError = failure;
    }
    emit stateChanged();
    emit togglesChanged();
}
