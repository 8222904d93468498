#pragma once

#include "live/dashboard_rules.h"
#include "live/fleet_entry.h"
#include "live/fleet_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// The "Veltra AI" panel's figures: rules over the workstations' current statuses, nothing
// fetched.
namespace insights {

struct Snapshot
{
    qsizetype connected = 0;
    qsizetype offline = 0;
    qsizetype attention = 0; // error, agentStopped or updateRequired
    qsizetype total = 0;
    bool operator==(const Snapshot &) const = default;
};
Snapshot snapshotOf(const QList<FleetEntry> &fleet);

// The figures' tones: connected green and offline amber and attention red when above 0, else
// neutral; the total always blue.
QString connectedTone(qsizetype connected);
QString offlineTone(qsizetype offline);
QString attentionTone(qsizetype attention);

} // namespace insights

// The insights panel's state, recomputed from the fleet list whenever it changes:
//
//     InsightsPanelModel { fleet: LiveState.fleet }
class InsightsPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    // "3 / 10"
    Q_PROPERTY(QString connectedText READ connectedText NOTIFY changed)
    Q_PROPERTY(int connected READ connected NOTIFY changed)
    Q_PROPERTY(int offline READ offline NOTIFY changed)
    Q_PROPERTY(int attention READ attention NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString connectedTone READ connectedTone NOTIFY changed)
    Q_PROPERTY(QString offlineTone READ offlineTone NOTIFY changed)
    Q_PROPERTY(QString attentionTone READ attentionTone NOTIFY changed)
    // The dashboard's fleet insights ({mark, tone, text}, at most six).
    Q_PROPERTY(QVariantList insights READ insights NOTIFY changed)

public:
    explicit InsightsPanelModel(QObject *parent = nullptr);

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);

    QString connectedText() const;
    int connected() const { return int(m_snapshot.connected); }
    int offline() const { return int(m_snapshot.offline); }
    int attention() const { return int(m_snapshot.attention); }
    int total() const { return int(m_snapshot.total); }
    QString connectedTone() const { return insights::connectedTone(m_snapshot.connected); }
    QString offlineTone() const { return insights::offlineTone(m_snapshot.offline); }
    QString attentionTone() const { return insights::attentionTone(m_snapshot.attention); }
    QVariantList insights() const;

signals:
    void fleetChanged();
    void changed();

private:
    void recompute();

    QPointer<FleetModel> m_fleet;
    insights::Snapshot m_snapshot;
    QList<dashboard::Insight> m_insights;
};
