#pragma once

#include "core/services.h"
#include "core/workstation_list.h"
#include "people/organization_list.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class ApiClient;

// The "Organisations" dialog's state: the organisations with their counts and second-factor
// requirement, every workstation with its placement, creating and renaming (one row at a
// time) organisations, and placing workstations. After every stored change both lists load
// again and changed() tells the opener; a failed placement loads them again too, which brings
// back the stored placement.
class OrganizationsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY listsChanged)
    // [{id, name, countsText, requireMfa, mfaText, mfaTooltip}]
    Q_PROPERTY(QVariantList organizations READ organizations NOTIFY listsChanged)
    // [{id, name, placementText, organizationId}]
    Q_PROPERTY(QVariantList machines READ machines NOTIFY listsChanged)
    // [{value, text}]: "Unassigned" (value "") and every organisation.
    Q_PROPERTY(QVariantList placementChoices READ placementChoices NOTIFY listsChanged)

    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY formChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY formChanged)
    // A change is being stored.
    Q_PROPERTY(bool busy READ busy NOTIFY formChanged)
    // The organisation whose name is being edited; empty when none.
    Q_PROPERTY(QString renamingId READ renamingId NOTIFY formChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY formChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

public:
    explicit OrganizationsController(QObject *parent = nullptr);
    ~OrganizationsController() override;

    void setServices(Services *services) { m_services = services; }
    ApiClient *api() const;

    bool loading() const { return m_loading; }
    QVariantList organizations() const;
    QVariantList machines() const;
    QVariantList placementChoices() const;
    QString newName() const { return m_newName; }
    void setNewName(const QString &name);
    bool canCreate() const;
    bool busy() const { return m_busy; }
    QString renamingId() const { return m_renamingId; }
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    QString errorText() const { return m_errorText; }

    // Loads both lists afresh, with no error and no name being edited (on opening).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void create();
    Q_INVOKABLE void toggleMfa(const QString &organizationId);
    // The pencil: the name becomes a field holding it.
    Q_INVOKABLE void startRename(const QString &organizationId);
    // Enter or the tick: the trimmed name is stored; an empty or unchanged one just leaves.
    Q_INVOKABLE void commitRename();
    // Escape: leaves without storing.
    Q_INVOKABLE void cancelRename();
    // A workstation's new organisation (empty: unassigned), shown at once and sent.
    Q_INVOKABLE void place(const QString &vmId, const QString &organizationId);

    // For tests to await.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> createNow();
    [[nodiscard]] QCoro::Task<> toggleMfaNow(QString organizationId);
    [[nodiscard]] QCoro::Task<> commitRenameNow();
    [[nodiscard]] QCoro::Task<> placeNow(QString vmId, QString organizationId);

signals:
    void listsChanged();
    void formChanged();
    void errorChanged();
    // A change was stored.
    void changed();

private:
    void setError(const QString &text);
    void setBusy(bool busy);
    // Runs one write; on success the lists load again and changed() follows. Answers whether
    // it was stored.
    [[nodiscard]] QCoro::Task<bool> store(QString path, QByteArray method, QJsonObject body,
                                          QString fallback);

    QPointer<Services> m_services;
    QList<organization_list::Organization> m_organizations;
    QList<workstation_list::Machine> m_machines;
    bool m_loading = false;
    bool m_busy = false;
    QString m_newName;
    QString m_renamingId;
    QString m_renameText;
    QString m_errorText;
    quint64 m_generation = 0;
};
