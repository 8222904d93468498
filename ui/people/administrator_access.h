#pragma once

#include "core/services.h"
#include "people/organization_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The "Access & Organisation" dialog of one administrator: the organisation placement and the
// level of each tab key.
//
// A placement shows the choice at once; a refused one puts the previous organisation back with
// the message. A level change shows the new level at once with a spinner on its row; a refused
// one puts the whole list shown before the change back. While one level is being saved every
// level control is disabled (`levelsEnabled` false) and a second change is refused, so putting
// a list back never undoes another change the service stored. For a Super Administrator every
// tab reads "Read/Write" and nothing can be changed.
class AdministratorAccess : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        QString administratorId READ administratorId WRITE setAdministratorId NOTIFY inputsChanged)
    Q_PROPERTY(bool superAdministrator READ superAdministrator WRITE setSuperAdministrator NOTIFY
                   inputsChanged)
    // The stored organisation the dialog opens with ("" for none).
    Q_PROPERTY(QString initialOrganizationId READ initialOrganizationId WRITE
                   setInitialOrganizationId NOTIFY inputsChanged)

    Q_PROPERTY(QString organizationId READ organizationId NOTIFY stateChanged)
    // [{value ("" first, "— Unassigned —"), text}]
    Q_PROPERTY(QVariantList organizations READ organizations NOTIFY stateChanged)
    Q_PROPERTY(bool placing READ placing NOTIFY stateChanged)
    Q_PROPERTY(bool loadingLevels READ loadingLevels NOTIFY stateChanged)
    // [{tab, label}] in the tab keys' order; the rows stay while levels change.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // [{tab, label, level (None, ReadOnly, ReadWrite)}] in the tab keys' order.
    Q_PROPERTY(QVariantList levels READ levels NOTIFY stateChanged)
    // The tab whose level is being saved; empty when none.
    Q_PROPERTY(QString savingTab READ savingTab NOTIFY stateChanged)
    Q_PROPERTY(bool levelsEnabled READ levelsEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    explicit AdministratorAccess(QObject *parent = nullptr);

    void setServices(Services *services) { m_services = services; }

    QString administratorId() const { return m_administratorId; }
    void setAdministratorId(const QString &id);
    bool superAdministrator() const { return m_super; }
    void setSuperAdministrator(bool super);
    QString initialOrganizationId() const { return m_initialOrganization; }
    void setInitialOrganizationId(const QString &id);

    QString organizationId() const { return m_organizationId; }
    QVariantList organizations() const;
    bool placing() const { return m_placing; }
    bool loadingLevels() const { return m_loadingLevels; }
    QVariantList tabs() const;
    QVariantList levels() const;
    QString savingTab() const { return m_savingTab; }
    bool levelsEnabled() const;
    QString errorText() const { return m_error; }

    // The level shown for a tab: "ReadWrite" for a Super Administrator, "None" without a record.
    Q_INVOKABLE QString levelOf(const QString &tab) const;

    // Loads the organisations and the tab levels.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void placeIn(const QString &organizationId);
    Q_INVOKABLE void setLevel(const QString &tab, const QString &level);

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> placeInNow(QString organizationId);
    // False when nothing was sent or the service refused.
    [[nodiscard]] QCoro::Task<bool> setLevelNow(QString tab, QString level);

signals:
    void inputsChanged();
    void stateChanged();
    // A change was stored; the page reloads its lists.
    void changed();

private:
    ApiClient *api() const;

    struct Record
    {
        QString tab;
        QString level;
    };

    QPointer<Services> m_services;
    QString m_administratorId;
    bool m_super = false;
    QString m_initialOrganization;
    QString m_organizationId;
    QList<organization_list::Organization> m_organizations;
    QList<Record> m_records; // as the service listed them, changed in place when shown
    bool m_placing = false;
    bool m_loadingLevels = false;
    QString m_savingTab;
    QString m_error;
    quint64 m_generation = 0;
    bool m_pendingLoad = false;
};
