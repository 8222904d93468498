#pragma once

#include "live/fleet_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the console tells the administrator about the fleet right now: the alerts behind the
// bell, the fleet health summary of the status pill, and the texts of break toasts. Everything
// here is computed from the live state on the fly; nothing is stored.
namespace alerts {

// "under 1 min" below a minute; otherwise the seconds rounded to whole minutes as "45 min",
// "2 h" or "1 h 30 min".
QString durationText(double seconds);

// The first three names separated by ", ", then " and N more" when there are others.
QString joinNames(const QStringList &names);

// One current problem of the fleet.
struct Alert
{
    QString kind;     // tamperLockout, maintenanceMode, breakOverstay, breakActive, …
    QString severity; // error, warning or info
    QString title;
    QString body;

    // The fields and the kind's `icon`.
    QVariantMap toVariantMap() const;
    bool operator==(const Alert &) const = default;
};

// The live state the alerts are made from.
struct Inputs
{
    const QList<FleetEntry> *fleet = nullptr;
    QString liveStatus;       // connecting, live, reconnecting, down
    QVariantMap breakSummary; // break summaries keyed by workstation id
    QVariantList lockouts;    // {vmId, employeeName}
    QVariantList maintenance; // {vmId, employeeName}
};

// The Material icon of an alert kind (a padlock for tamperLockout, a coffee cup for breaks…).
QString iconOf(const QString &kind);

// The alerts in their fixed order, each kind at most once.
QList<Alert> synthesize(const Inputs &inputs);

// The fleet's health in a few words, and its tone: danger, warning, neutral or ok.
struct Health
{
    QString label;
    QString tone;

    bool operator==(const Health &) const = default;
};
Health fleetHealth(const QList<FleetEntry> &fleet);

// The design tone that draws a health tone (ok is drawn as success).
QString designTone(const QString &healthTone);

// What the notifications panel shows, the first that applies.
enum class PanelCase { LoadError, Checking, NothingToReport, Alerts };
PanelCase panelCase(bool loadFailed, bool loading, qsizetype fleetSize, qsizetype alertCount);
QString panelCaseName(PanelCase panelCase);

// "3 machines checked · no one on break."
QString checkedText(qsizetype machines);
// The bell's hint: "2 notifications", "1 notification", or "Notifications" when none.
QString bellHint(qsizetype alertCount);

// The title and body of the toast for a break event; nothing for `Ended` (or another kind).
struct ToastText
{
    QString kind; // Started or Overstay
    QString title;
    QString body;
};
std::optional<ToastText> breakToastText(const QVariantMap &event);

} // namespace alerts
