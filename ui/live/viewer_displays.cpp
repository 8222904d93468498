/*
 * Mirrors the viewed workstation's displays, source resolution and capture state from the fleet
 * model and handles the operator's display choice. Every relevant fleet signal leads to read(),
 * which copies the workstation's row and emits changed only when one of the three values differs.
 * Choosing a display records it on the current session and then renews the session.
 */
#include "live/viewer_displays.h"

#include "live/fleet_model.h"
#include "live/viewer_session.h"
#include "live/viewing/viewing_rules.h"

#include <QJsonObject>

ViewerDisplays::ViewerDisplays(ViewerSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{}

void ViewerDisplays::setFleet(FleetModel *fleet)
{
    // Removes every connection from the previous fleet so its signals no longer trigger reads.
    if (m_fleet)
        disconnect(m_fleet, nullptr, this, nullptr);
    m_fleet = fleet;
    if (!fleet)
        return;
    // A status push changes rows in place; a load replaces the list.
    connect(fleet, &FleetModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // Only a change range covering this workstation's row triggers a read: for rows 4
                // to 6 a row of 5 reads, 7 does not. A missing workstation gives -1, which no
                // range contains.
                const int row = m_fleet ? m_fleet->indexOfId(m_vmId) : -1;
                if (row >= from.row() && row <= to.row())
                    read();
            });
    connect(fleet, &FleetModel::modelReset, this, &ViewerDisplays::read);
    connect(fleet, &FleetModel::rowsInserted, this, &ViewerDisplays::read);
    connect(fleet, &FleetModel::rowsRemoved, this, &ViewerDisplays::read);
    connect(fleet, &FleetModel::layoutChanged, this, &ViewerDisplays::read);
    read();
}

void ViewerDisplays::setVmId(const QString &vmId)
{
    m_vmId = vmId;
    read();
}

void ViewerDisplays::read()
{
    // A workstation that leaves the fleet keeps the details last read.
    const int row = m_fleet && !m_vmId.isEmpty() ? m_fleet->indexOfId(m_vmId) : -1;
    // A closed session freezes the details, as does an unset fleet or an empty id.
    if (row < 0 || m_session->closed())
        return;
    const FleetEntry &entry = m_fleet->entries().at(row);
    const QVariantList displays = entry.displayList();
    // Emits only when displays, resolution or capture state changed; unchanged pushes stay silent.
    if (displays == m_displays && entry.sourceResolution == m_sourceResolution &&
        entry.captureState == m_captureState)
        return;
    m_displays = displays;
    m_sourceResolution = entry.sourceResolution;
    m_captureState = entry.captureState;
    emit changed();
}

QVariantList ViewerDisplays::displayMenu() const
{
    QVariantList menu;
    for (const QVariant &item : m_displays) {
        const QVariantMap display = item.toMap();
        const QString id = display.value(QStringLiteral("id")).toString();
        menu.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("text"), viewing::displayMenuText(display)},
                                {QStringLiteral("chosen"), id == m_chosenDisplayId}});
    }
    return menu;
}

QString ViewerDisplays::displayButtonText() const
{
    for (const QVariant &item : m_displays) {
        const QVariantMap display = item.toMap();
        // Without a choice, or when the chosen id is no longer listed, the button reads "All
        // Displays".
        if (!m_chosenDisplayId.isEmpty() &&
            display.value(QStringLiteral("id")).toString() == m_chosenDisplayId)
            return display.value(QStringLiteral("friendlyName")).toString();
    }
    return QStringLiteral("All Displays");
}

QString ViewerDisplays::sourceResolution() const
{
    return viewing::sourceResolutionText(m_sourceResolution, m_displays, m_chosenDisplayId);
}

QString ViewerDisplays::captureLabel() const
{
    // An absent capture state reads as an empty string before labelling.
    return fleet::captureStateLabel(captureState());
}

void ViewerDisplays::chooseDisplay(const QString &displayId)
{
    if (!m_session->started() || m_session->closed())
        return;
    QVariantMap chosen;
    for (const QVariant &item : std::as_const(m_displays)) {
        const QVariantMap display = item.toMap();
        if (display.value(QStringLiteral("id")).toString() == displayId) {
            chosen = display;
            break;
        }
    }
    // An id not among the current displays is ignored, so nothing is recorded or renewed.
    if (chosen.isEmpty())
        return;
    m_chosenDisplayId = displayId;
    // The new id is handed to the session before renewal, so the new session shows that display.
    m_session->setDisplayId(displayId);
    emit changed();
    // Recorded on the session being left, whose id is still current.
    m_session->recordEvent(
        viewing::eventDisplayChanged,
        QJsonObject{{QStringLiteral("displayId"), displayId},
                    {QStringLiteral("displayIndex"),
                     QJsonValue::fromVariant(chosen.value(QStringLiteral("displayIndex")))},
                    {QStringLiteral("friendlyName"),
                     chosen.value(QStringLiteral("friendlyName")).toString()}});
    m_session->renew();
}
