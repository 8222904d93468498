#pragma once

// Values of the service's settings and whether the service takes them, shared by the
// stand-in's tests (sent through PUT /api/settings or a workstation's PUT) and the console's
// settings tests (typed into the editor and saved against the stand-in). The cases assume the
// stand-in's demo values: Heartbeat.DegradedSeconds 30 and Heartbeat.OfflineSeconds 90.

#include <QList>
#include <QString>

struct SettingCase
{
    QString key;
    QString value;
    bool accepted = false;
    // Part of the refusal's message; empty when the value is taken.
    QString messageContains;
    // Sent as one workstation's override instead of fleet-wide.
    bool perMachine = false;

    // A row name for a data table: "Recording.BlackoutStart = 24:00 (machine)".
    QString name() const
    {
        return key + QStringLiteral(" = ") + (value.isEmpty() ? QStringLiteral("(empty)") : value) +
               (perMachine ? QStringLiteral(" (machine)") : QString());
    }
};

inline QList<SettingCase> settingCases()
{
    const QString interval = QStringLiteral("Capture.ScreenshotIntervalSeconds");
    const QString intervalRange =
        QStringLiteral("Screenshot Interval (seconds) must be a whole number from 1 to 3600.");
    const QString offline = QStringLiteral("Heartbeat.OfflineSeconds");
    const QString offlineRange = QStringLiteral(
        "Heartbeat Offline After (seconds) must be a whole number from 15 to 86400.");
    const QString degraded = QStringLiteral("Heartbeat.DegradedSeconds");
    const QString pair = QStringLiteral("Heartbeat Degraded After (seconds) must be less than "
                                        "Heartbeat Offline After (seconds).");
    const QString blackout = QStringLiteral("Recording.BlackoutStart");
    const QString timeOfDay =
        QStringLiteral("Recording Blackout Start must be a time of day as HH:mm.");
    const QString retention = QStringLiteral("Media.RetentionHours");
    const QString retentionRange =
        QStringLiteral("Media Retention (hours) must be a whole number from 1 to 87600.");
    const QString quality = QStringLiteral("Streaming.DefaultQuality");
    const QString qualityChoice = QStringLiteral(
        "Default Streaming Quality must be one of Thumbnail, Low, Balanced, High, Native.");

    return {
        // Numbers: empty, not a number, not whole, negative, zero, out of range, the bounds.
        {interval, QString(), false,
         QStringLiteral("Screenshot Interval (seconds) must not be empty.")},
        {interval, QStringLiteral("abc"), false, intervalRange},
        {interval, QStringLiteral("1.5"), false, intervalRange},
        {interval, QStringLiteral("1,5"), false, intervalRange},
        {interval, QStringLiteral("-1"), false, intervalRange},
        {interval, QStringLiteral("0"), false, intervalRange},
        {interval, QStringLiteral("3601"), false, intervalRange},
        {interval, QStringLiteral("1e3"), false, intervalRange},
        {interval, QStringLiteral("1"), true, {}},
        {interval, QStringLiteral("3600"), true, {}},
        {offline, QString(), false,
         QStringLiteral("Heartbeat Offline After (seconds) must not be empty.")},
        {offline, QStringLiteral("14"), false, offlineRange},
        {offline, QStringLiteral("86401"), false, offlineRange},
        {offline, QStringLiteral("120"), true, {}},
        {QStringLiteral("Recording.SegmentMinutes"), QStringLiteral("0"), false,
         QStringLiteral("Recording Segment (minutes) must be a whole number from 1 to 60.")},
        {QStringLiteral("Recording.PauseMinutes"), QStringLiteral("0"), true, {}},
        {QStringLiteral("Recording.PauseMinutes"), QStringLiteral("241"), false,
         QStringLiteral("Recording Pause (minutes) must be a whole number from 0 to 240.")},
        {QStringLiteral("Session.TimeoutMinutes"), QStringLiteral("4"), false,
         QStringLiteral("Session Timeout (minutes) must be a whole number from 5 to 1440.")},
        {QStringLiteral("Audit.RetentionDays"), QStringLiteral("3651"), false,
         QStringLiteral("Audit Log Retention (days) must be a whole number from 1 to 3650.")},
        // The heartbeat pair, against the offline value in effect (90).
        {degraded, QStringLiteral("90"), false, pair},
        {degraded, QStringLiteral("4"), false,
         QStringLiteral(
             "Heartbeat Degraded After (seconds) must be a whole number from 5 to 3600.")},
        {degraded, QStringLiteral("89"), true, {}},
        // Times of day: canonical HH:mm only.
        {blackout, QStringLiteral("24:00"), false, timeOfDay},
        {blackout, QStringLiteral("9:00 PM"), false, timeOfDay},
        {blackout, QStringLiteral("9:00"), false, timeOfDay},
        {blackout, QStringLiteral("21:60"), false, timeOfDay},
        {blackout, QString(), false, QStringLiteral("Recording Blackout Start must not be empty.")},
        {blackout, QStringLiteral("00:00"), true, {}},
        {blackout, QStringLiteral("23:59"), true, {}},
        // Choices: exact case.
        {quality, QStringLiteral("Sharp"), false, qualityChoice},
        {quality, QStringLiteral("high"), false, qualityChoice},
        {quality, QStringLiteral("High"), true, {}},
        {QStringLiteral("Update.Channel"), QStringLiteral("Beta"), false,
         QStringLiteral("Update Channel must be one of Development, Pilot, Production.")},
        // What may be set where.
        {QStringLiteral("Capture.Bogus"), QStringLiteral("5"), false,
         QStringLiteral("There is no setting called “Capture.Bogus”.")},
        {retention, QStringLiteral("72"), false,
         QStringLiteral("Media Retention (hours) is set per machine only")},
        {retention, QStringLiteral("72"), true, {}, true},
        {retention, QStringLiteral("0"), false, retentionRange, true},
        {retention, QStringLiteral("87601"), false, retentionRange, true},
        {offline, QStringLiteral("120"), false,
         QStringLiteral("Heartbeat Offline After (seconds) is organization-wide only"), true},
        {QStringLiteral("Update.Channel"), QStringLiteral("Pilot"), true, {}, true},
        {blackout, QStringLiteral("9:00 PM"), false, timeOfDay, true},
    };
}
