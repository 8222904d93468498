#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

// What a setting's value is: a whole number in a range, a time of day written "HH:mm", or one
// of a list of words (exact case).
enum class SettingKind { Integer, TimeOfDay, Choice };

// One named setting of the service: how the console lists it, its value when nothing is
// stored, and what a stored value must look like.
struct SettingSpec
{
    QString key;
    QString label; // names the setting in refusals
    QString group;
    SettingKind kind = SettingKind::Integer;
    int minimum = 0; // Integer only, inclusive
    int maximum = 0;
    QStringList choices; // Choice only
    QString defaultValue;
    // Set per workstation only: the fleet-wide list shows it read-only.
    bool overrideOnly = false;
    // May be overridden for one workstation.
    bool overridable = false;
    // Kept by the service for itself; listed, but no console view shows it.
    bool internal = false;
};

namespace settings_catalogue {

// Every setting in list order (groups in the order of their first entry).
const QList<SettingSpec> &all();
// Null for a key that is not a setting (exact case).
const SettingSpec *find(const QString &key);

// Why `value` is refused for the setting ("Heartbeat Offline After (seconds) must be a whole
// number from 15 to 86400."), or nothing when it is a good value. The value is checked as
// given: callers trim it first if they mean to.
std::optional<QString> problem(const SettingSpec &spec, const QString &value);

// Why a pair of heartbeat thresholds in effect together is refused, or nothing: a machine must
// be marked Reconnecting before it is marked Offline.
std::optional<QString> heartbeatProblem(int degradedSeconds, int offlineSeconds);

// The stored text of a setting as a number, or the catalogue's default when the text is not a
// good value (a data file written before the checks existed).
int integerOr(const SettingSpec &spec, const QString &stored);

} // namespace settings_catalogue

} // namespace sim
