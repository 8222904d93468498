#pragma once

#include "core/services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include "shell/capability_set.h"

// One administrator's data permissions (capabilities): the switches of the two groups and the
// three presets. Each change sends the whole new set and shows the set the service answers;
// a failed change leaves the previous set shown with the message. After every successful
// change the signed-in administrator's capability set is invalidated, so the next reader
// fetches it again (the change may have been to one's own grants).
//
// Super Administrators hold every permission by their role: their switches are all on and
// disabled, and no presets are offered.
class DataPermissionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString administratorId READ administratorId WRITE setAdministratorId NOTIFY
                   administratorIdChanged)
    Q_PROPERTY(bool isSuperAdministrator READ isSuperAdministrator WRITE setSuperAdministrator
                   NOTIFY superAdministratorChanged)
    // The shell's capability set of the signed-in administrator, dropped after a change.
    Q_PROPERTY(CapabilitySet *signedInCapabilities READ signedInCapabilities WRITE
                   setSignedInCapabilities NOTIFY signedInCapabilitiesChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QStringList capabilities READ capabilities NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // The key being saved; empty when none.
    Q_PROPERTY(QString savingKey READ savingKey NOTIFY stateChanged)
    // The preset being applied (-1 when none).
    Q_PROPERTY(int applyingPreset READ applyingPreset NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)

    // [{title, line, tone ("danger"/"primary"), switches: [{key, label, hint}]}]
    Q_PROPERTY(QVariantList groups READ groups NOTIFY superAdministratorChanged)
    // [{label, tooltip, highlighted}]
    Q_PROPERTY(QVariantList presets READ presets NOTIFY stateChanged)

public:
    explicit DataPermissionsController(QObject *parent = nullptr);
    ~DataPermissionsController() override;

    void setServices(Services *services) { m_services = services; }

    QString administratorId() const { return m_administratorId; }
    void setAdministratorId(const QString &id);
    bool isSuperAdministrator() const { return m_superAdministrator; }
    void setSuperAdministrator(bool super);
    CapabilitySet *signedInCapabilities() const { return m_signedIn; }
    void setSignedInCapabilities(CapabilitySet *set);

    bool loading() const { return m_loading; }
    QStringList capabilities() const;
    QString errorText() const { return m_error; }
    QString savingKey() const { return m_savingKey; }
    int applyingPreset() const { return m_applyingPreset; }
    bool busy() const { return m_loading || !m_savingKey.isEmpty() || m_applyingPreset >= 0; }
    QVariantList groups() const;
    QVariantList presets() const;

    // The switch as drawn: on for a Super Administrator or when the set holds the key.
    Q_INVOKABLE bool isOn(const QString &key) const;
    Q_INVOKABLE void setPermission(const QString &key, bool on);
    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void reload();

    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> setPermissionNow(QString key, bool on);
    [[nodiscard]] QCoro::Task<> applyPresetNow(int index);

    // A preset matches a set when both hold the same keys.
    static bool matches(const QStringList &preset, const QSet<QString> &set);

signals:
    void administratorIdChanged();
    void superAdministratorChanged();
    void signedInCapabilitiesChanged();
    void stateChanged();

private:
    ApiClient *api() const;
    [[nodiscard]] QCoro::Task<bool> store(QStringList keys, QString fallback);

    QPointer<Services> m_services;
    QPointer<CapabilitySet> m_signedIn;
    QString m_administratorId;
    bool m_superAdministrator = false;
    QSet<QString> m_set;
    QStringList m_order; // the set in the service's order
    bool m_loading = false;
    QString m_error;
    QString m_savingKey;
    int m_applyingPreset = -1;
    quint64 m_generation = 0;
    bool m_pendingLoad = false;
};
