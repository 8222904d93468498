/*
 * Builds the tables the Settings page reads: the settings it shows, with their input kinds and
 * hints, the retention period presets, the data-permission groups and presets, and the release
 * channels. Each accessor keeps its table in a function-local static that is built on the first
 * call and then returned by reference, so the entries live until the program ends. setting()
 * depends on that, because it hands out the address of an entry. The Update.Channel row copies its
 * options from releaseChannels(), so the choices in the setting and the channel list come from one
 * source.
 */
#include "policies/settings_catalogue.h"

namespace settings_catalogue {

namespace {

// Builds a Setting in the struct's member order (key, label, kind, options, hint, tag), so these
// arguments must follow any change to that order. Number rows have no options, and the tag stays
// empty unless it is passed; only Session.TimeoutMinutes passes one.
Setting number(const char *key, const char *label, const char *hint, const char *tag = "")
{
    return {QString::fromUtf8(key),  QString::fromUtf8(label), InputKind::Number, {},
            QString::fromUtf8(hint), QString::fromUtf8(tag)};
}

// Time-of-day rows have neither options nor a tag.
Setting time(const char *key, const char *label, const char *hint)
{
    return {QString::fromUtf8(key),  QString::fromUtf8(label),
            InputKind::TimeOfDay,    {},
            QString::fromUtf8(hint), {}};
}

// The options are taken by value and moved into the entry, so the brace-list argument at each call
// site is not copied a second time.
Setting choice(const char *key, const char *label, QStringList options, const char *hint)
{
    return {QString::fromUtf8(key), QString::fromUtf8(label), InputKind::Choice,
            std::move(options),     QString::fromUtf8(hint),  {}};
}

// Builds a Permission in member order: key, label, hint.
Permission permission(const char *key, const char *label, const char *hint)
{
    return {QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf8(hint)};
}

} // namespace

// The order of this list is the order in which the rows are shown. setting() scans all thirteen
// entries one by one.
const QList<Setting> &settings()
{
    // Built once, on the first call. The Update.Channel row calls releaseChannels() during this
    // construction, and that call builds its own static first if it does not exist yet.
    static const QList<Setting> table{
        number("Capture.ScreenshotIntervalSeconds", "Screenshot Interval (seconds)",
               "How often the agent takes a screenshot (1 = every second). An unchanged screen is "
               "not stored again. Agents 1.1.51+."),
        number("Recording.SegmentMinutes", "Recording Segment (minutes)",
               "Length of each recording clip; a new clip starts right after (default 5). Agents "
               "1.1.51+."),
        number("Recording.PauseMinutes", "Recording Pause (minutes)",
               "Idle gap after a segment before the next one. 0 records continuously."),
        time("Recording.BlackoutStart", "Recording Blackout Start",
             "Stored recording stops from this time (machine's Eastern day)."),
        time("Recording.BlackoutEnd", "Recording Blackout End",
             "Stored recording resumes at this time."),
        number("Media.RetentionHours", "Media Retention (hours)",
               "How long this machine's recordings and screenshots are kept. Set per machine; the "
               "fleet value is Storage & Retention below."),
        choice("Streaming.DefaultQuality", "Default Streaming Quality",
               {QStringLiteral("Thumbnail"), QStringLiteral("Low"), QStringLiteral("Balanced"),
                QStringLiteral("High"), QStringLiteral("Native")},
               "Quality a live-view session opens at when none is chosen."),
        number("Heartbeat.DegradedSeconds", "Heartbeat Degraded After (seconds)",
               "Silence after which a machine is marked Reconnecting."),
        number("Heartbeat.OfflineSeconds", "Heartbeat Offline After (seconds)",
               "Silence after which a machine is marked Offline."),
        choice("Notification.CornerPlacement", "Employee Notification Placement",
               {QStringLiteral("TopLeft"), QStringLiteral("TopRight"), QStringLiteral("BottomLeft"),
                QStringLiteral("BottomRight")},
               "Corner for the Monitoring Active indicator on the employee's screen."),
        choice("Update.Channel", "Update Channel", releaseChannels(),
               "Release channel the agent tracks for self-update. Set one machine to Pilot to "
               "trial a build."),
        number("Session.TimeoutMinutes", "Session Timeout (minutes)",
               "Intended idle sign-out window for administrators.", "Saved · not yet enforced"),
        number("Audit.RetentionDays", "Audit Log Retention (days)",
               "Audit events older than this are swept automatically."),
    };
    return table;
}

// Matches the key exactly and is case-sensitive, returning the first match. For a key that is not
// in the table it returns null, so callers must check before using the result.
const Setting *setting(const QString &key)
{
    // The loop must bind by reference. If it copied each entry, the returned address would point
    // at a loop variable that no longer exists once the function returns.
    for (const Setting &s : settings()) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

// Hours rise through the list. From 144 on, the labels are written in days (144 hours is 6 days).
// A preset's position is the periodIndex that settings_rules uses, so inserting or reordering a
// preset changes which index a stored hour count maps to.
const QList<PeriodPreset> &periodPresets()
{
    static const QList<PeriodPreset> table{
        {24, QStringLiteral("24 hours")},  {48, QStringLiteral("48 hours")},
        {144, QStringLiteral("6 days")},   {168, QStringLiteral("7 days")},
        {336, QStringLiteral("14 days")},  {720, QStringLiteral("30 days")},
        {1440, QStringLiteral("60 days")}, {2160, QStringLiteral("90 days")},
    };
    return table;
}

// Two groups, each drawn in its own tone. The order of groups and of the switches inside them is
// the order shown.
const QList<PermissionGroup> &permissionGroups()
{
    static const QList<PermissionGroup> table{
        {QStringLiteral("DATA DELETION & RETENTION"),
         PermissionTone::Danger,
         {
             permission("ManageDataRetention", "Manage data retention",
                        "Turn automatic deletion on or off and change how long recordings and "
                        "screenshots are kept."),
             permission("DeleteRecordings", "Delete recordings",
                        "Delete screen recordings individually or in bulk, for employees this "
                        "administrator can view."),
             permission("DeleteScreenshots", "Delete screenshots",
                        "Delete screenshots individually, in bulk, by day or by date range, for "
                        "employees this administrator can view."),
             permission("DeleteMessages", "Delete messages & conversations",
                        "Delete support messages or whole conversations (the Messages page "
                        "itself is available to Super Administrators)."),
             permission("ManageGitHubGuard", "Manage GitHub Guard",
                        "Edit the per-employee/VM \"GitHub Guard & controls\" panel: approved "
                        "GitHub orgs, blocked websites/apps, device lockdown, and enforcement "
                        "mode."),
         }},
        {QStringLiteral("VELTRADNS — WEB / DNS / GITHUB CONTROL"),
         PermissionTone::Primary,
         {
             permission("VeltraDnsView", "View VeltraDNS",
                        "Open the VeltraDNS module and see websites & apps, categories, "
                        "denylist/allowlist and the current policy."),
             permission("VeltraDnsManagePolicy", "Manage web & category policy",
                        "Block or allow websites and apps and change category rules (Websites & "
                        "Apps, Categories)."),
             permission("VeltraDnsManageDenylist", "Manage denylist",
                        "Add, edit, import or remove blocked domains, and seed the default "
                        "denylist."),
             permission("VeltraDnsManageAllowlist", "Manage allowlist",
                        "Add, edit, import or remove always-allowed domains (including the "
                        "high-risk bypass check)."),
             permission("VeltraDnsManageGitHub", "Manage GitHub Access Control",
                        "Approve orgs/repos and change the GitHub access mode (default-deny vs "
                        "allow)."),
             permission("VeltraDnsManageGoogle", "Manage Google Workspace",
                        "Change the per-service Google Workspace decisions (Gmail, Drive, Docs, "
                        "Sheets, Slides, Photos, Chat, Meet, Calendar)."),
             permission("VeltraDnsManageDlp", "Manage File Transfer & DLP",
                        "Change the attachment/upload size cap and the allowed file-type list."),
             permission("VeltraDnsViewLogs", "View VeltraDNS activity & settings",
                        "See the VeltraDNS activity log, the summary tiles and the module "
                        "settings."),
             permission("VeltraDnsManageSettings", "Manage VeltraDNS settings",
                        "Change the incident-severity policy and how long VeltraDNS events are "
                        "kept."),
         }},
    };
    return table;
}

// Each preset extends the one before it. The lists are joined with QStringList concatenation on
// the first call, and these statics are initialised in declaration order, so viewer already exists
// when operatorSet is built from it.
const QList<PermissionPreset> &permissionPresets()
{
    static const QStringList viewer{QStringLiteral("VeltraDnsView"),
                                    QStringLiteral("VeltraDnsViewLogs")};
    // Viewer's 2 keys plus 5 more gives 7 keys.
    static const QStringList operatorSet =
        viewer + QStringList{QStringLiteral("VeltraDnsManagePolicy"),
                             QStringLiteral("VeltraDnsManageDenylist"),
                             QStringLiteral("VeltraDnsManageAllowlist"),
                             QStringLiteral("VeltraDnsManageGitHub"),
                             QStringLiteral("ManageGitHubGuard")};
    // Operator's 7 keys plus 9 more gives 16 keys, which include every deletion and retention
    // grant.
    static const QStringList security =
        operatorSet +
        QStringList{
            QStringLiteral("VeltraDnsManageGoogle"),   QStringLiteral("VeltraDnsManageDlp"),
            QStringLiteral("VeltraDnsManageSettings"), QStringLiteral("VeltraDnsOverride"),
            QStringLiteral("VeltraDnsViewAnalytics"),  QStringLiteral("ManageDataRetention"),
            QStringLiteral("DeleteRecordings"),        QStringLiteral("DeleteScreenshots"),
            QStringLiteral("DeleteMessages")};
    // Each preset stores a copy of its key list. Applying a preset replaces an administrator's
    // whole set rather than adding to it.
    static const QList<PermissionPreset> table{
        {QStringLiteral("Viewer"),
         QStringLiteral("Read-only: open VeltraDNS and read its activity. No changes, no "
                        "deletion."),
         viewer},
        {QStringLiteral("Operator"),
         QStringLiteral("Everything Viewer can, plus day-to-day web/GitHub policy — but no "
                        "deletion and no DLP/Google."),
         operatorSet},
        {QStringLiteral("Security"),
         QStringLiteral("Everything Operator can, plus data-file controls, retention and the "
                        "power to delete evidence."),
         security},
    };
    return table;
}

// The order shown here is also the order of the Update.Channel choices.
const QStringList &releaseChannels()
{
    static const QStringList channels{QStringLiteral("Development"), QStringLiteral("Pilot"),
                                      QStringLiteral("Production")};
    return channels;
}

} // namespace settings_catalogue
