#pragma once

#include "core/services.h"
#include "people/admin_rules.h"
#include "people/organization_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The Administrators page: the administrator list and the organisations, loaded together (a
// failed organisation list reads as empty, without a message), the figures of the header and
// the cards, the table's rows, the inline placement in an organisation, and disabling or
// re-enabling an account.
//
// The first load shows `loading`; a failed list load puts `errorText` in place of the page.
// Later reloads keep the shown rows until their answer arrives. A failed inline placement
// shows the stored organisation again at once (`rowsChanged` with the rows as they were).
class AdministratorsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // [{id, displayName, email, role, roleLabel, roleTone, status, statusLabel, statusTone,
    //   superAdministrator, organizationId, organizationName (the chip; empty for none),
    //   lastLogin, canDisable, canReenable, disabled, avatarUrl}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // [{value (id), text (name)}]
    Q_PROPERTY(QVariantList organizations READ organizations NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(int active READ active NOTIFY stateChanged)
    Q_PROPERTY(int disabled READ disabled NOTIFY stateChanged)
    Q_PROPERTY(int organizationCount READ organizationCount NOTIFY stateChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY stateChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY stateChanged)
    // The administrator whose status change runs; empty when none.
    Q_PROPERTY(QString changingStatus READ changingStatus NOTIFY stateChanged)

public:
    explicit AdministratorsController(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    QVariantList rows() const;
    QVariantList organizations() const { return organization_list::choices(m_organizations); }
    int total() const { return int(m_administrators.size()); }
    int active() const;
    int disabled() const;
    int organizationCount() const { return int(m_organizations.size()); }
    QString headerLine() const;
    QString footerText() const;
    QString changingStatus() const { return m_changingStatus; }

    const QList<admin_rules::Administrator> &administrators() const { return m_administrators; }

    Q_INVOKABLE void reload();
    // Places the administrator in the organisation ("" for none) and reloads the list.
    Q_INVOKABLE void place(const QString &administratorId, const QString &organizationId);
    // Disables an active account or re-enables a disabled one; answers with statusChanged() or
    // statusFailed(message).
    Q_INVOKABLE void changeStatus(const QString &administratorId, bool enable);

    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<bool> placeNow(QString administratorId, QString organizationId);
    [[nodiscard]] QCoro::Task<bool> changeStatusNow(QString administratorId, bool enable);

signals:
    void stateChanged();
    void rowsChanged();
    void statusChanged();
    void statusFailed(const QString &message);

private:
    ApiClient *api() const;

    QPointer<Services> m_services;
    QList<admin_rules::Administrator> m_administrators;
    QList<organization_list::Organization> m_organizations;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    QString m_changingStatus;
    quint64 m_generation = 0;
};
