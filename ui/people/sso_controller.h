#pragma once

#include "core/services.h"
#include "people/identity_rules.h"
#include "people/organization_list.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class ApiClient;

// The "Single Sign-On" dialog's state: the connections to identity providers (list mode) and
// the form that adds or edits one (form mode).
//
// The client secret is write-only: the form starts with it empty, it is never read from an
// answer (answers are kept without it), it is sent as typed (empty keeps the stored one when
// editing) and it is forgotten as soon as the form closes. Nothing here logs it.
class SsoController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    // [{id, displayName, enabled, statusText ("enabled"/"disabled"), jit, detailText}]
    Q_PROPERTY(QVariantList connections READ connections NOTIFY listChanged)
    // [{value, text}]: "Select…" (value "") and every organisation.
    Q_PROPERTY(QVariantList organizationChoices READ organizationChoices NOTIFY listChanged)
    // [{value, text}]: the roles of accounts made at first sign-on.
    Q_PROPERTY(QVariantList roleChoices READ roleChoices CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

    Q_PROPERTY(bool formOpen READ formOpen NOTIFY formChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY formChanged)
    Q_PROPERTY(QString formTitle READ formTitle NOTIFY formChanged)
    Q_PROPERTY(QString secretLabel READ secretLabel NOTIFY formChanged)
    Q_PROPERTY(QString secretPlaceholder READ secretPlaceholder NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY formChanged)

    Q_PROPERTY(
        QString organizationId READ organizationId WRITE setOrganizationId NOTIFY fieldsChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY fieldsChanged)
    Q_PROPERTY(QString authority READ authority WRITE setAuthority NOTIFY fieldsChanged)
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY fieldsChanged)
    Q_PROPERTY(QString clientSecret READ clientSecret WRITE setClientSecret NOTIFY fieldsChanged)
    Q_PROPERTY(QString allowedEmailDomains READ allowedEmailDomains WRITE setAllowedEmailDomains
                   NOTIFY fieldsChanged)
    Q_PROPERTY(QString defaultRole READ defaultRole WRITE setDefaultRole NOTIFY fieldsChanged)
    Q_PROPERTY(bool jitProvisioningEnabled READ jitProvisioningEnabled WRITE
                   setJitProvisioningEnabled NOTIFY fieldsChanged)
    Q_PROPERTY(bool connectionEnabled READ connectionEnabled WRITE setConnectionEnabled NOTIFY
                   fieldsChanged)

public:
    explicit SsoController(QObject *parent = nullptr);
    ~SsoController() override;

    void setServices(Services *services) { m_services = services; }
    ApiClient *api() const;

    bool loading() const { return m_loading; }
    QVariantList connections() const;
    QVariantList organizationChoices() const;
    QVariantList roleChoices() const;
    QString errorText() const { return m_errorText; }

    bool formOpen() const { return m_formOpen; }
    bool editing() const { return !m_editingId.isEmpty(); }
    QString formTitle() const;
    QString secretLabel() const;
    QString secretPlaceholder() const;
    bool saving() const { return m_saving; }

    QString organizationId() const { return m_form.organizationId; }
    void setOrganizationId(const QString &id);
    QString displayName() const { return m_form.displayName; }
    void setDisplayName(const QString &text);
    QString authority() const { return m_form.authority; }
    void setAuthority(const QString &text);
    QString clientId() const { return m_form.clientId; }
    void setClientId(const QString &text);
    QString clientSecret() const { return m_clientSecret; }
    void setClientSecret(const QString &text);
    QString allowedEmailDomains() const { return m_form.allowedEmailDomains; }
    void setAllowedEmailDomains(const QString &text);
    QString defaultRole() const { return m_form.defaultRole; }
    void setDefaultRole(const QString &role);
    bool jitProvisioningEnabled() const { return m_form.jitProvisioningEnabled; }
    void setJitProvisioningEnabled(bool on);
    bool connectionEnabled() const { return m_form.enabled; }
    void setConnectionEnabled(bool on);

    // Loads the connections and the organisations (list mode, no error).
    Q_INVOKABLE void reload();
    // "Add connection": the form with the defaults of a new connection.
    Q_INVOKABLE void startNew();
    // The pencil: the form with the connection's stored values and an empty secret.
    Q_INVOKABLE void startEdit(const QString &connectionId);
    // "Cancel": back to the list; the form and its secret are forgotten.
    Q_INVOKABLE void cancelForm();
    Q_INVOKABLE void save();
    // The trash button: deleted at once.
    Q_INVOKABLE void remove(const QString &connectionId);

    // For tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> saveNow();
    [[nodiscard]] QCoro::Task<> removeNow(QString connectionId);

signals:
    void listChanged();
    void formChanged();
    void fieldsChanged();
    void errorChanged();
    // A change was stored.
    void changed();

private:
    void setError(const QString &text);
    void setField(QString &field, const QString &value);
    void closeForm();

    QPointer<Services> m_services;
    QList<QJsonObject> m_connections; // as answered, without any secret
    QList<organization_list::Organization> m_organizations;
    bool m_loading = false;
    QString m_errorText;
    bool m_formOpen = false;
    QString m_editingId;
    identity_rules::ConnectionForm m_form;
    QString m_clientSecret;
    bool m_saving = false;
    bool m_deleting = false;
    quint64 m_generation = 0;
};
