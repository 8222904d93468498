#pragma once

// What a monitoring policy switches, as data: the 17 capabilities in their order and five
// groups, the nine rows of the Privacy Controls panel with their disclosures, the texts of the
// panel's side cards, and the values every policy view derives from a set of switches.
//
// A set of switches is the policy's `toggles` object. Reading one, a key that is absent or not
// a boolean counts as off.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace policy_catalogue {

struct Capability
{
    QString group; // the group's title as written ("Screen monitoring")
    QString key;
    QString label;
    QString description;
    bool sensitive = false;
};

// The 17 capabilities, in order.
const QList<Capability> &capabilities();
// The five group titles, in order.
const QStringList &groupTitles();
// Every capability key, in order.
QStringList keys();
bool isCapability(const QString &key);

// The one capability that does not count towards the enabled count.
QString maintenanceKey();
// The 16 counted keys.
int countedTotal();

// A switch of the set: on only when the key holds the boolean true.
bool isOn(const QJsonObject &toggles, const QString &key);
// How many of the 16 counted capabilities are on.
int enabledCount(const QJsonObject &toggles);
// round(100 × enabled / 16).
int enabledPercent(int enabled);
// "{n} of 16 capabilities enabled"
QString enabledText(int enabled);
// Maintenance mode on together with anti-tamper or violation lockout on.
bool protectionSuspended(const QJsonObject &toggles);
// At least one of the 17 capabilities differs (each read as isOn).
bool differs(const QJsonObject &a, const QJsonObject &b);
// The set with every capability written as a boolean (isOn); other entries kept as they are.
QJsonObject normalised(const QJsonObject &toggles);

// Texts of the SENSITIVE badge's hint on the page and in the workstation editor.
QString sensitivePageHint();
QString sensitiveEditorHint();
QString sensitiveBadge();

// The question asked before a save that suspends protection.
QString maintenanceQuestion();

struct PrivacyRow
{
    QString key;
    QString label;
    QString policyKey; // empty: the row always shows its default
    bool defaultOn = false;
    QString description;
    QList<std::pair<QString, QString>> details; // label, value
    QString compliance;
};

// The nine rows, in order.
const QList<PrivacyRow> &privacyRows();
// Whether a row shows as enabled: the global policy's value of its key when it has one and the
// policy is loaded, else its default.
bool privacyRowEnabled(const PrivacyRow &row, const std::optional<QJsonObject> &globalToggles);
// "Enabled and Required" (the notice row when enabled), "Enabled" or "Disabled".
QString privacyPill(const PrivacyRow &row, bool enabled);
// "Set on the Policies page" for rows with a policy key, else "Policy locked".
QString privacyRowHint(const PrivacyRow &row);

// The side cards.
struct SideCards
{
    QString capabilitiesTitle;
    QString consentHeading;
    QStringList consentGated;
    QString excludedHeading;
    QStringList excluded;
    QString complianceTitle;
    QList<std::pair<QString, QString>> fixedCompliance; // item, status
    QString consentFramework;
    QString compliant;
    QString reviewNeeded;
    QString closingNote;
};
const SideCards &sideCards();

} // namespace policy_catalogue
