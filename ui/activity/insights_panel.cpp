/*
 * Counts the fleet's workstation statuses into connected, offline and attention figures and a
 * total, and keeps the dashboard's fleet insights beside them. InsightsPanelModel reruns both over
 * the fleet's entries each time the fleet model resets, changes data, or gains or loses rows, then
 * emits one changed signal for every figure.
 */
#include "activity/insights_panel.h"

#include "live/fleet_model.h"

namespace insights {

Snapshot snapshotOf(const QList<FleetEntry> &fleet)
{
    Snapshot snapshot;
    snapshot.total = fleet.size();
    for (const FleetEntry &entry : fleet) {
        // Statuses are compared exactly, and each entry lands in at most one figure. For 10
        // entries with 3 connected, 2 offline and 1 error, connectedText is "3 / 10". Entries in
        // no figure still count in the total.
        if (entry.status == u"connected")
            ++snapshot.connected;
        else if (entry.status == u"offline")
            ++snapshot.offline;
        else if (dashboard::needsAttention(entry.status))
            ++snapshot.attention;
    }
    return snapshot;
}

QString connectedTone(qsizetype connected)
{
    return connected > 0 ? QStringLiteral("success") : QStringLiteral("neutral");
}

QString offlineTone(qsizetype offline)
{
    return offline > 0 ? QStringLiteral("warning") : QStringLiteral("neutral");
}

QString attentionTone(qsizetype attention)
{
    return attention > 0 ? QStringLiteral("danger") : QStringLiteral("neutral");
}

} // namespace insights

InsightsPanelModel::InsightsPanelModel(QObject *parent)
    : QObject(parent)
{
    // With no fleet set this yields all zeros.
    recompute();
}

void InsightsPanelModel::setFleet(FleetModel *fleet)
{
    if (m_fleet == fleet)
        return;
    // Drops every connection from the old fleet to this object, so a replaced fleet no longer
    // triggers recomputes.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    if (fleet) {
        const auto update = [this] { recompute(); };
        connect(fleet, &QAbstractItemModel::modelReset, this, update);
        connect(fleet, &QAbstractItemModel::dataChanged, this, update);
        connect(fleet, &QAbstractItemModel::rowsInserted, this, update);
        connect(fleet, &QAbstractItemModel::rowsRemoved, this, update);
    }
    emit fleetChanged();
    recompute();
}

QString InsightsPanelModel::connectedText() const
{
    return QStringLiteral("%1 / %2").arg(m_snapshot.connected).arg(m_snapshot.total);
}

QVariantList InsightsPanelModel::insights() const
{
    QVariantList list;
    for (const dashboard::Insight &insight : m_insights)
        list.append(insight.toVariantMap());
    return list;
}

void InsightsPanelModel::recompute()
{
    // A static empty list gives the reference something to bind to when there is no fleet.
    static const QList<FleetEntry> noFleet;
    const QList<FleetEntry> &entries = m_fleet ? m_fleet->entries() : noFleet;
    m_snapshot = insights::snapshotOf(entries);
    m_insights = dashboard::fleetInsights(entries);
    emit changed();
}
