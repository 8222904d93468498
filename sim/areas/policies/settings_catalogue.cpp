/*
 * Builds the fixed list of service settings once and answers lookups and value checks against it.
 * makeCatalogue assembles each entry through three small builders, one per kind, and all() keeps
 * the result in a function-local static, so the pointers that find hands out stay valid for the
 * rest of the program. problem checks one text against its entry's kind and range.
 * heartbeatProblem checks the two heartbeat thresholds, which are only valid as a pair. integerOr
 * turns stored text into a number and falls back to the entry's default whenever problem refuses
 * that text.
 */
#include "areas/policies/settings_catalogue.h"

#include <QRegularExpression>

namespace sim::settings_catalogue {

namespace {

// Group names shared by several entries; groups appear in the order their first entry is appended
// in makeCatalogue.
const QString capture = QStringLiteral("Capture");
const QString recording = QStringLiteral("Recording");
const QString streaming = QStringLiteral("Streaming");
const QString heartbeat = QStringLiteral("Heartbeat");
const QString employeeExperience = QStringLiteral("Employee experience");
const QString updates = QStringLiteral("Updates");
const QString securityAndAudit = QStringLiteral("Security & audit");

// Builds an Integer entry; the default is kept as decimal text because every value, stored or
// default, is handled as text and checked with problem.
SettingSpec integer(const char *key, const char *label, const QString &group, int minimum,
                    int maximum, int defaultValue, bool overridable)
{
    SettingSpec s;
    s.key = QLatin1String(key);
    s.label = QLatin1String(label);
    s.group = group;
    s.kind = SettingKind::Integer;
    s.minimum = minimum;
    s.maximum = maximum;
    s.defaultValue = QString::number(defaultValue);
    s.overridable = overridable;
    return s;
}

// Builds a TimeOfDay entry: it has no range or choices, and every entry built here may be
// overridden per workstation.
SettingSpec timeOfDay(const char *key, const char *label, const QString &group,
                      const char *defaultValue)
{
    SettingSpec s;
    s.key = QLatin1String(key);
    s.label = QLatin1String(label);
    s.group = group;
    s.kind = SettingKind::TimeOfDay;
    s.defaultValue = QLatin1String(defaultValue);
    s.overridable = true;
    return s;
}

// Builds a Choice entry; the allowed words are moved into the entry and compared with exact case
// by problem.
SettingSpec choice(const char *key, const char *label, const QString &group, QStringList choices,
                   const char *defaultValue, bool overridable)
{
    SettingSpec s;
    s.key = QLatin1String(key);
    s.label = QLatin1String(label);
    s.group = group;
    s.kind = SettingKind::Choice;
    s.choices = std::move(choices);
    s.defaultValue = QLatin1String(defaultValue);
    s.overridable = overridable;
    return s;
}

// The append order here is the order of all(), and so the order in which SettingsStore::fleetList
// and vmList return the entries.
QList<SettingSpec> makeCatalogue()
{
    QList<SettingSpec> list;
    // What the agents do on the workstations: each may differ per machine.
    list << integer("Capture.ScreenshotIntervalSeconds", "Screenshot Interval (seconds)", capture,
                    1, 3600, 60, true);
    list << integer("Recording.SegmentMinutes", "Recording Segment (minutes)", recording, 1, 60, 5,
                    true);
    list << integer("Recording.PauseMinutes", "Recording Pause (minutes)", recording, 0, 240, 0,
                    true);
    list << timeOfDay("Recording.BlackoutStart", "Recording Blackout Start", recording, "21:00");
    list << timeOfDay("Recording.BlackoutEnd", "Recording Blackout End", recording, "02:00");
    // The fleet's period is the storage and retention policy; only a machine sets its own here.
    SettingSpec retention =
        integer("Media.RetentionHours", "Media Retention (hours)", recording, 1, 87600, 720, true);
    // Both overridable and overrideOnly: SettingsStore::fleetValue never reads a stored fleet
    // value for this key; it reads the recordings' retention period instead.
    retention.overrideOnly = true;
    list << retention;
    list << choice("Streaming.DefaultQuality", "Default Streaming Quality", streaming,
                   {QStringLiteral("Thumbnail"), QStringLiteral("Low"), QStringLiteral("Balanced"),
                    QStringLiteral("High"), QStringLiteral("Native")},
                   "Balanced", true);
    // The service's own clock of the fleet: one value for every machine.
    list << integer("Heartbeat.DegradedSeconds", "Heartbeat Degraded After (seconds)", heartbeat, 5,
                    3600, 30, false);
    // The two heartbeat ranges overlap, so each value can pass problem while the pair fails
    // heartbeatProblem: degraded 100 with offline 90, for example. The defaults 30 and 90 satisfy
    // the pair rule.
    list << integer("Heartbeat.OfflineSeconds", "Heartbeat Offline After (seconds)", heartbeat, 15,
                    86400, 90, false);
    list << choice("Notification.CornerPlacement", "Employee Notification Placement",
                   employeeExperience,
                   {QStringLiteral("TopLeft"), QStringLiteral("TopRight"),
                    QStringLiteral("BottomLeft"), QStringLiteral("BottomRight")},
                   "BottomRight", true);
    list << choice(
        "Update.Channel", "Update Channel", updates,
        {QStringLiteral("Development"), QStringLiteral("Pilot"), QStringLiteral("Production")},
        "Production", true);
    list << integer("Session.TimeoutMinutes", "Session Timeout (minutes)", securityAndAudit, 5,
                    1440, 30, false);
    list << integer("Audit.RetentionDays", "Audit Log Retention (days)", securityAndAudit, 1, 3650,
                    365, false);
    // Recorded by the deployment once its legal sign-off for microphone calls exists; no view
    // of the console edits it.
    SettingSpec signOff =
        choice("Microphone.LegalSignOffRecorded", "Microphone Legal Sign-off Recorded",
               securityAndAudit, {QStringLiteral("true"), QStringLiteral("false")}, "false", false);
    // Only flagged: the entry stays in all(), so fleetList still returns it. Its value is the text
    // "true" or "false" with exact case, so "True" is refused.
    signOff.internal = true;
    list << signOff;
    return list;
}

// Nine digits at most means 999,999,999, below the largest int of 2,147,483,647, so toInt cannot
// overflow. Leading zeros pass: "007" reads as 7.
bool isWholeNumberText(const QString &value)
{
    // Digits only: no sign, blank, decimal point or exponent. Nine digits fit an int.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(value).hasMatch();
}

} // namespace

const QList<SettingSpec> &all()
{
    // Built on the first call; later calls return the same list, so entries and their addresses
    // never change.
    static const QList<SettingSpec> catalogue = makeCatalogue();
    return catalogue;
}

// Linear search with case-sensitive comparison; the returned pointer points into the static list
// and is never freed.
const SettingSpec *find(const QString &key)
{
    for (const SettingSpec &s : all()) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

std::optional<QString> problem(const SettingSpec &spec, const QString &value)
{
    // Empty text is refused before the kind is looked at, so every kind refuses "".
    if (value.isEmpty())
        return QStringLiteral("%1 must not be empty.").arg(spec.label);
    switch (spec.kind) {
    case SettingKind::Integer: {
        // Text that is not plain digits becomes -1, which is below every minimum in the catalogue
        // (all are 0 or more), so "-5", "1e3", " 60" and a ten-digit number are all refused by the
        // range test below.
        const int number = isWholeNumberText(value) ? value.toInt() : -1;
        if (number < spec.minimum || number > spec.maximum)
            return QStringLiteral("%1 must be a whole number from %2 to %3.")
                .arg(spec.label)
                .arg(spec.minimum)
                .arg(spec.maximum);
        return std::nullopt;
    }
    case SettingKind::TimeOfDay: {
        // 24-hour clock with two-digit hours: "09:30" and "23:59" pass; "9:30" and "24:00" fail.
        // Start and end of a blackout are never compared, so "21:00" to "02:00" crosses midnight
        // freely.
        static const QRegularExpression hhmm(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
        if (!hhmm.match(value).hasMatch())
            return QStringLiteral("%1 must be a time of day as HH:mm.").arg(spec.label);
        return std::nullopt;
    }
    case SettingKind::Choice:
        // Exact-case membership: "balanced" is refused for Streaming.DefaultQuality, and the
        // message lists every allowed word.
        if (!spec.choices.contains(value))
            return QStringLiteral("%1 must be one of %2.")
                .arg(spec.label, spec.choices.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    // Only reached if kind holds a value outside the three enumerators.
    return std::nullopt;
}

std::optional<QString> heartbeatProblem(int degradedSeconds, int offlineSeconds)
{
    // Equal values are refused as well: 30 and 30 returns the message.
    if (degradedSeconds < offlineSeconds)
        return std::nullopt;
    // Both lookups are dereferenced without a null check; both keys are appended in makeCatalogue.
    return QStringLiteral("%1 must be less than %2.")
        .arg(find(QStringLiteral("Heartbeat.DegradedSeconds"))->label,
             find(QStringLiteral("Heartbeat.OfflineSeconds"))->label);
}

int integerOr(const SettingSpec &spec, const QString &stored)
{
    // A null or empty stored text fails problem and yields the default; for example, stored "abc"
    // for Recording.SegmentMinutes gives 5.
    if (spec.kind == SettingKind::Integer && !problem(spec, stored))
        return stored.toInt();
    return spec.defaultValue.toInt();
}

} // namespace sim::settings_catalogue
