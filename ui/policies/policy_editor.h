#pragma once

#include "policies/policy_api.h"

#include <QCoro/QCoroTask>

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class ApiClient;
class Services;

// One monitoring policy being edited: the global policy or one workstation's effective policy,
// loaded when the choice is made, and an edited copy of its switches that is stored only by
// save(). It serves the Monitoring Policies page (`vmId` empty: the global policy) and the
// machine drawer's policy tab (`workstationEditor`, always one workstation, editable only for
// Super Administrators and Administrators).
//
// The policy is bound to the choice it was loaded for. Every load and save carries the
// editor's generation, which a new choice, a reload and a save bump: an answer for an earlier
// one is dropped, so one workstation's switches never show under another's name, and a save
// always goes to the workstation (and with the version) of the policy shown.
//
// Saving a set that suspends protection (maintenance mode with anti-tamper or violation
// lockout) first asks: `confirmationRequested(question)`; the view answers saveConfirmed() or
// nothing (the edits stay). A failed save keeps the edits and shows the message.
//
//     PolicyEditor { vmId: choice.currentValue; label: choice.currentText }
class PolicyEditor : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The workstation whose policy is edited; empty: the global policy (page only).
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // The chosen workstation's label in the page's header ("this machine" when empty).
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    // The machine drawer's editor: its own texts, and editing only for `role`s that may.
    Q_PROPERTY(bool workstationEditor READ workstationEditor WRITE setWorkstationEditor NOTIFY
                   workstationEditorChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY roleChanged)

    // The capabilities by group: [{title, capabilities: [{key, label, description, sensitive}]}].
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(QString sensitiveHint READ sensitiveHint NOTIFY workstationEditorChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    // The policy shown is the global one (as loaded, not as chosen).
    Q_PROPERTY(bool globalPolicy READ globalPolicy NOTIFY stateChanged)
    Q_PROPERTY(bool ownPolicy READ ownPolicy NOTIFY stateChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY headerChanged)
    Q_PROPERTY(QString bannerLead READ bannerLead NOTIFY stateChanged)
    Q_PROPERTY(QString bannerRest READ bannerRest NOTIFY stateChanged)

    // The edited switches: one boolean per capability key.
    Q_PROPERTY(QVariantMap toggles READ toggles NOTIFY togglesChanged)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY togglesChanged)
    Q_PROPERTY(QString enabledText READ enabledText NOTIFY togglesChanged)
    Q_PROPERTY(int enabledPercent READ enabledPercent NOTIFY togglesChanged)
    Q_PROPERTY(bool maintenanceOn READ maintenanceOn NOTIFY togglesChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY togglesChanged)

    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY stateChanged)
    // "Saved": after a successful save, until the next change, and only while nothing is dirty.
    Q_PROPERTY(bool savedShown READ savedShown NOTIFY togglesChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY togglesChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY stateChanged)

public:
    static const QString pageLoadFailure;
    static const QString pageSaveFailure;
    static const QString editorSaveFailure;

    explicit PolicyEditor(QObject *parent = nullptr);
    ~PolicyEditor() override;

    // The services the calls use; those of the engine that made the editor when none are given.
    void setServices(Services *services);

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool workstationEditor() const { return m_workstationEditor; }
    void setWorkstationEditor(bool on);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool canEdit() const;

    QVariantList groups() const;
    QString sensitiveHint() const;

    bool loading() const { return m_loading; }
    bool loaded() const { return m_policy.has_value(); }
    QString loadError() const { return m_loadError; }
    bool globalPolicy() const { return m_policy && m_loadedFor.isEmpty(); }
    bool ownPolicy() const;
    QString headerText() const;
    QString bannerLead() const;
    QString bannerRest() const;

    QVariantMap toggles() const;
    const QJsonObject &editedToggles() const { return m_edited; }
    const std::optional<policy_api::MonitoringPolicy> &policy() const { return m_policy; }
    // The choice the policy shown was loaded for ("" for the global policy).
    QString loadedFor() const { return m_loadedFor; }
    int enabledCount() const;
    QString enabledText() const;
    int enabledPercent() const;
    bool maintenanceOn() const;
    bool dirty() const;

    bool saving() const { return m_saving; }
    QString saveError() const { return m_saveError; }
    bool savedShown() const { return m_saved && !dirty(); }
    bool canSave() const;
    QString saveText() const;

    // Flips one switch of the edited copy (ignored while nothing is loaded, while saving, or
    // without the right to edit).
    Q_INVOKABLE void setToggle(const QString &key, bool on);
    // The edited copy back to the loaded policy.
    Q_INVOKABLE void reset();
    // Loads the chosen policy again; unsaved edits go.
    Q_INVOKABLE void reload();
    // The save button: asks first when the edits suspend protection, else stores.
    Q_INVOKABLE void save();
    // The answer "yes" to confirmationRequested(): stores, unless what was asked about changed
    // since (another choice, a reload).
    Q_INVOKABLE void saveConfirmed();

    // What reload() and the store start, awaitable (tests).
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> store();

    void classBegin() override;
    void componentComplete() override;

signals:
    void vmIdChanged();
    void labelChanged();
    void workstationEditorChanged();
    void roleChanged();
    void stateChanged();
    void headerChanged();
    void togglesChanged();
    void confirmationRequested(const QString &question);

private:
    ApiClient *api() const;
    void restart();
    void setPolicy(std::optional<policy_api::MonitoringPolicy> policy, const QString &loadedFor);

    QPointer<Services> m_services;
    bool m_complete = true;
    QString m_vmId;
    QString m_label;
    bool m_workstationEditor = false;
    QString m_role;

    // Bumped by every load, store and change of choice.
    quint64 m_generation = 0;
    // The generation a pending confirmation was asked in.
    std::optional<quint64> m_askedIn;
    bool m_loading = false;
    QString m_loadError;
    std::optional<policy_api::MonitoringPolicy> m_policy;
    QString m_loadedFor;
    QJsonObject m_loadedToggles; // the policy's switches, normalised
    QJsonObject m_edited;
    bool m_saving = false;
    QString m_saveError;
    bool m_saved = false;
};
