#pragma once

#include "live/fleet_model.h"
#include "machines/machine_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

class Services;

// The Virtual Machines list: the rows that pass the status filter and the search, the result
// count and footer, the workstation whose detail drawer is open, and deleting a workstation
// from the list. The fleet is the shell's; the list loads nothing itself except through the
// delete call (and the reload of the fleet after it).
class MachineListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // `all` or one VM status.
    Q_PROPERTY(
        QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY statusFilterChanged)
    Q_PROPERTY(MachineRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY countsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    // "— 3 results" while searching, else empty.
    Q_PROPERTY(QString resultText READ resultText NOTIFY countsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY countsChanged)
    // [{value, text, tone}]: "All VMs" and the seven statuses.
    Q_PROPERTY(QVariantList statusChips READ statusChips CONSTANT)
    // The id (fleet entry `id`) whose detail drawer is open; empty when none is. It clears
    // itself when a load of the fleet no longer has that machine.
    Q_PROPERTY(QString detailVmId READ detailVmId WRITE setDetailVmId NOTIFY detailVmIdChanged)
    // The entry offered for deletion (a fleet entry map; empty when none), and the dialog's
    // subject line for it.
    Q_PROPERTY(QVariantMap deleteCandidate READ deleteCandidate NOTIFY deleteCandidateChanged)
    Q_PROPERTY(QString deleteSubject READ deleteSubject NOTIFY deleteCandidateChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    explicit MachineListController(QObject *parent = nullptr);
    ~MachineListController() override;

    // The services whose API client deletes; without, those of the engine that made this.
    void setServices(Services *services);

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString statusFilter() const { return m_statusFilter; }
    void setStatusFilter(const QString &status);
    MachineRowsModel *rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    int totalCount() const { return m_fleet ? m_fleet->rowCount() : 0; }
    QString resultText() const;
    QString footerText() const;
    QVariantList statusChips() const;
    QString detailVmId() const { return m_detailVmId; }
    void setDetailVmId(const QString &id);
    QVariantMap deleteCandidate() const { return m_deleteCandidate; }
    QString deleteSubject() const;
    bool deleting() const { return m_deleting; }

    // "Details": opens the drawer for this workstation, or closes it when it shows it already.
    Q_INVOKABLE void toggleDetails(const QString &id);
    // "Delete": offers the workstation for deletion (the delete dialog opens on it).
    Q_INVOKABLE void offerDelete(const QString &id);
    Q_INVOKABLE void clearDeleteCandidate();
    // Deletes the workstation at the service. Success: the drawer closes when it showed it,
    // `deleted()` is sent and the fleet reloads; failure: `deleteFailed(message)`.
    Q_INVOKABLE void deleteMachine(const QString &id);
    [[nodiscard]] QCoro::Task<bool> deleteMachineNow(QString id);

signals:
    void fleetChanged();
    void searchTextChanged();
    void statusFilterChanged();
    void countsChanged();
    void detailVmIdChanged();
    void deleteCandidateChanged();
    void deletingChanged();
    void deleted(const QString &id);
    void deleteFailed(const QString &message);

private:
    Services *services() const;

    QPointer<FleetModel> m_fleet;
    QPointer<Services> m_services;
    MachineRowsModel *m_rows;
    QString m_searchText;
    QString m_statusFilter = QStringLiteral("all");
    QString m_detailVmId;
    QVariantMap m_deleteCandidate;
    bool m_deleting = false;
    quint64 m_generation = 0;
};
