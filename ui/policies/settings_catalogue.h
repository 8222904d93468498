#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the Settings page knows of the service's settings, retention periods, data permissions
// and release channels: labels, input kinds, hints and the order they are shown in. The
// service owns the values and their bounds; these tables only say how to show and edit them.
namespace settings_catalogue {

enum class InputKind { Number, TimeOfDay, Choice };

struct Setting
{
    QString key;
    QString label;
    InputKind kind = InputKind::Number;
    QStringList options; // Choice only
    QString hint;
    QString tag; // "Saved · not yet enforced", else empty
};

// The settings the console shows, in the service's key order; entries with other keys are not
// shown.
const QList<Setting> &settings();
// The setting of a key; null for a key the console does not show.
const Setting *setting(const QString &key);

struct PeriodPreset
{
    int hours;
    QString label;
};

// The retention periods offered before "Custom…".
const QList<PeriodPreset> &periodPresets();
// A retention period is valid from 1 hour to 3,650 days.
constexpr int minPeriodHours = 1;
constexpr int maxPeriodHours = 87600;

// How a data-permission switch is drawn: deletion and retention grants red, VeltraDNS blue.
enum class PermissionTone { Danger, Primary };

struct Permission
{
    QString key;
    QString label;
    QString hint;
};

struct PermissionGroup
{
    QString title;
    PermissionTone tone;
    QList<Permission> permissions;
};

const QList<PermissionGroup> &permissionGroups();

struct PermissionPreset
{
    QString label;
    QString tooltip;
    QStringList capabilities;
};

// "Viewer", "Operator", "Security": each replaces an administrator's whole set.
const QList<PermissionPreset> &permissionPresets();

// Development, Pilot, Production.
const QStringList &releaseChannels();

} // namespace settings_catalogue
