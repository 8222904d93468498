#pragma once

#include "live/fleet_model.h"

#include <QPointer>
#include <QQmlEngine>
#include <QSortFilterProxyModel>

// The employees list of the recordings and screenshots pages: the fleet's entries whose
// employee name, department or machine name holds the search text (trimmed, any case), and the
// chosen one — the entry clicked while it stays in the list, else the first listed.
class MediaEmployeePicker : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Rows listed.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // No workstation at all (before any filter).
    Q_PROPERTY(bool fleetEmpty READ fleetEmpty NOTIFY countChanged)
    Q_PROPERTY(QString chosenId READ chosenId NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenEmployee READ chosenEmployee NOTIFY chosenTextChanged)
    // "{machine} · {department}".
    Q_PROPERTY(QString chosenDetail READ chosenDetail NOTIFY chosenTextChanged)
    // "— {n} result(s)" under a search, else empty.
    Q_PROPERTY(QString resultText READ resultText NOTIFY countChanged)

public:
    // The entry's id under a name a QML delegate can require ("id" cannot be).
    static constexpr int WorkstationIdRole = Qt::UserRole + 500;

    explicit MediaEmployeePicker(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    int count() const { return rowCount(); }
    bool fleetEmpty() const;
    QString chosenId() const;
    QString chosenEmployee() const;
    QString chosenDetail() const;
    QString resultText() const;

    Q_INVOKABLE void choose(const QString &vmId);

    static bool matches(const FleetEntry &entry, const QString &search);

signals:
    void fleetChanged();
    void searchTextChanged();
    void countChanged();
    // Only when another entry is chosen (a panel is made anew then).
    void chosenChanged();
    void chosenTextChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const FleetEntry *chosenEntry() const;
    void listChanged();

    QPointer<FleetModel> m_fleet;
    QString m_searchText;
    QString m_clicked;
    QString m_lastChosen;
};
