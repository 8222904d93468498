#pragma once

#include "core/services.h"
#include "core/workstation_list.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class QJsonArray;

// The "Operational Settings" card: the service's settings fleet-wide or for one workstation
// ("Applies to"), edited in place and saved as the changed keys only, with per-workstation
// overrides and their clearing.
//
// Every load belongs to the choice it was made for: an answer that arrives after the choice
// changed is dropped, and a save or clear goes to the choice it was started on (its answer
// is shown only while that choice still stands). A save that fails puts every field back to
// the stored value and shows the message, so no field shows a value the service did not take.
//
// Edited values are kept as typed; times of day are shown in the locale's form and sent as
// "HH:mm". The view reads an entry's edited value and fault from `values` and `fieldErrors`.
class OperationalSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The signed-in role's key; only SuperAdministrator may change settings.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(bool canChange READ canChange NOTIFY roleChanged)

    // [{value, text, enabled}]: the fleet-wide entry, a separator, the workstations.
    Q_PROPERTY(QVariantList appliesTo READ appliesTo NOTIFY appliesToChanged)
    // The chosen workstation's id; empty for the fleet-wide settings.
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(int appliesToIndex READ appliesToIndex NOTIFY vmIdChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY listChanged)
    // [{title, entries: [{key, label, kind ("number", "time", "choice"), options, hint, tag,
    // overridden, editable, note, clearText}]}], groups in the order of their first entry.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY listChanged)
    // The workstation banner; empty for the fleet-wide choice.
    Q_PROPERTY(QString banner READ banner NOTIFY listChanged)

    // key → the edited value as shown; key → what is wrong with it (only keys with a fault).
    Q_PROPERTY(QVariantMap values READ values NOTIFY editsChanged)
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY editsChanged)

    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY saveStateChanged)
    Q_PROPERTY(bool savedMark READ savedMark NOTIFY saveStateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY saveStateChanged)
    // Why "Save" is disabled although something changed ("Fix the highlighted fields…").
    Q_PROPERTY(QString saveHint READ saveHint NOTIFY saveStateChanged)
    Q_PROPERTY(QString clearingKey READ clearingKey NOTIFY saveStateChanged)

public:
    // How long "Saved" stays.
    static constexpr int savedMarkMs = 2500;

    explicit OperationalSettingsController(QObject *parent = nullptr);
    ~OperationalSettingsController() override;

    void setServices(Services *services) { m_services = services; }
    // The locale times and numbers are shown in (tests); the system's by default.
    void setLocale(const QLocale &locale) { m_locale = locale; }

    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool canChange() const;

    QVariantList appliesTo() const { return m_appliesTo; }
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    int appliesToIndex() const;

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    QVariantList groups() const;
    QString banner() const;

    QString saveError() const { return m_saveError; }
    bool saving() const { return m_saving; }
    bool savedMark() const { return m_savedMark.isActive(); }
    bool canSave() const;
    QString saveText() const;
    QString saveHint() const;
    QString clearingKey() const { return m_clearingKey; }

    QVariantMap values() const;
    QVariantMap fieldErrors() const;

    // The edited value of an entry as shown (a time in the locale's form).
    Q_INVOKABLE QString value(const QString &key) const;
    Q_INVOKABLE void setValue(const QString &key, const QString &text);
    // What is wrong with the edited value ("Enter a number."); empty when it can be sent.
    Q_INVOKABLE QString fieldError(const QString &key) const;
    // The keys that would be sent: editable entries whose edited value differs from the stored.
    Q_INVOKABLE QStringList changedKeys() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void save();
    Q_INVOKABLE void clearOverride(const QString &key);

    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> loadMachines();
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> saveNow();
    [[nodiscard]] QCoro::Task<> clearNow(QString key);

signals:
    void roleChanged();
    void appliesToChanged();
    void vmIdChanged();
    void listChanged();
    void editsChanged();
    void saveErrorChanged();
    void saveStateChanged();

private:
    struct Entry
    {
        QString key;
        QString value; // stored
        QString group;
        bool overrideOnly = false;
        bool overridable = false;
        bool overridden = false;
        QString globalValue;
    };

    ApiClient *api() const;
    bool editable(const Entry &entry) const;
    int overrideCount() const;
    QString machineName(const QString &id) const;
    // The stored value as its field shows it (a time in the locale's form).
    QString shown(const Entry &entry) const;
    // The field still shows the stored value.
    bool untouched(const Entry &entry) const;
    // The edited value as sent; nothing when it cannot be sent.
    std::optional<QString> sendable(const Entry &entry) const;
    void apply(const QString &vmId, const QList<Entry> &entries);
    // Every edited value back to the stored one.
    void resetEdits();
    void setSaveError(const QString &text);
    QList<Entry> readEntries(const QJsonArray &array, bool fleetWide) const;

    QPointer<Services> m_services;
    QLocale m_locale;
    QString m_role;
    QList<workstation_list::Machine> m_machines;
    QVariantList m_appliesTo;
    QString m_vmId;
    QString m_loadedFor; // the choice the shown list belongs to
    QList<Entry> m_entries;
    QHash<QString, QString> m_typed;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_loadError;
    QString m_saveError;
    bool m_saving = false;
    QString m_clearingKey;
    QTimer m_savedMark;
    bool m_started = false;
    quint64 m_generation = 0;
};
