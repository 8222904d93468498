/*
 * Gives display labels for audit event type names and the list of known types for a filter. label
 * looks in a table of fixed labels first, then splits the words of any type in the known list, and
 * returns any other name unchanged. knownTypes hands out the known list in its filter order. Both
 * tables are function-local statics, built on first use and only read after that, so no order of
 * static initialisation between files matters.
 */
#include "core/audit_labels.h"

#include <QHash>

namespace audit_labels {

namespace {

// The types in the filter's order.
const QStringList &types()
{
    // The order here is the order knownTypes returns, so it is the order of the filter. Being
    // listed is what lets label split a name into words; a name in neither this list nor
    // fixedLabels is shown as received.
    static const QStringList list = {
        QStringLiteral("AdminLoginSucceeded"),
        QStringLiteral("AdminLoginFailed"),
        QStringLiteral("AdminLogout"),
        QStringLiteral("SessionExpiredInactivity"),
        QStringLiteral("AdministratorCreated"),
        QStringLiteral("AdministratorDisabled"),
        QStringLiteral("AdministratorEnabled"),
        QStringLiteral("AdministratorPasswordReset"),
        QStringLiteral("PasswordChanged"),
        QStringLiteral("StreamRequested"),
        QStringLiteral("StreamAuthorized"),
        QStringLiteral("StreamDenied"),
        QStringLiteral("StreamStarted"),
        QStringLiteral("StreamStopped"),
        QStringLiteral("FullScreenEntered"),
        QStringLiteral("FullScreenExited"),
        QStringLiteral("DisplayChanged"),
        QStringLiteral("QualityChanged"),
        QStringLiteral("ConnectionLost"),
        QStringLiteral("ConnectionRestored"),
        QStringLiteral("AgentStarted"),
        QStringLiteral("AgentStopped"),
        QStringLiteral("AgentUpdated"),
        QStringLiteral("ConfigurationChanged"),
        QStringLiteral("ExportAction"),
        QStringLiteral("RecordingDeleted"),
        QStringLiteral("RecordingsBulkDeleted"),
        QStringLiteral("RecordingRetentionSwept"),
        QStringLiteral("ScreenshotDeleted"),
        QStringLiteral("ScreenshotsBulkDeleted"),
        QStringLiteral("ScreenshotRetentionSwept"),
        QStringLiteral("SupportMessageDeleted"),
        QStringLiteral("SupportConversationDeleted"),
        QStringLiteral("DataRetentionPolicyChanged"),
        QStringLiteral("DataDeletionJobQueued"),
        QStringLiteral("DataDeletionJobCompleted"),
        QStringLiteral("DataDeletionJobFailed"),
        QStringLiteral("StorageDeletionRetriesExhausted"),
        QStringLiteral("StorageOrphansReconciled"),
        QStringLiteral("AdministratorCapabilitiesChanged"),
        QStringLiteral("VeltraDnsGitHubResourceAdded"),
        QStringLiteral("VeltraDnsGitHubResourceUpdated"),
        QStringLiteral("VeltraDnsGitHubResourceRemoved"),
        QStringLiteral("VeltraDnsGitHubSettingsUpdated"),
        QStringLiteral("VeltraDnsListEntryAdded"),
        QStringLiteral("VeltraDnsListEntryUpdated"),
        QStringLiteral("VeltraDnsListEntryRemoved"),
        QStringLiteral("VeltraDnsListImported"),
        QStringLiteral("VeltraDnsListSeeded"),
        QStringLiteral("VeltraDnsServiceRuleSet"),
        QStringLiteral("VeltraDnsServiceRuleUpdated"),
        QStringLiteral("VeltraDnsServiceRuleRemoved"),
        QStringLiteral("VeltraDnsCatalogSeeded"),
        QStringLiteral("VeltraDnsServiceAdded"),
        QStringLiteral("VeltraDnsServiceUpdated"),
        QStringLiteral("VeltraDnsServiceRemoved"),
        QStringLiteral("VeltraDnsCategoryAdded"),
        QStringLiteral("VeltraDnsSettingsChanged"),
        QStringLiteral("VeltraDnsPolicyCreated"),
        QStringLiteral("VeltraDnsPolicyVersioned"),
        QStringLiteral("VeltraDnsPolicyRenamed"),
        QStringLiteral("VeltraDnsPolicyRemoved"),
        QStringLiteral("VeltraDnsPolicyAssigned"),
        QStringLiteral("VeltraDnsPolicyUnassigned"),
        QStringLiteral("SecurityViolationReported"),
        QStringLiteral("SecurityViolationCleared"),
    };
    // Returns a reference to the single static list; the language makes its first-use construction
    // happen once even if several threads get here together.
    return list;
}

// The types whose label is not just their words.
const QHash<QString, QString> &fixedLabels()
{
    // An entry here overrides word splitting whether or not the type is also in the list. For
    // example, "FullScreenEntered" would split to "Full Screen Entered" but shows "Full-Screen
    // Entered", and "SessionExpiredInactivity" would split to "Session Expired Inactivity" but
    // shows "Session Expired (Inactivity)".
    static const QHash<QString, QString> labels = {
        {QStringLiteral("SessionExpiredInactivity"),
         QStringLiteral("Session Expired (Inactivity)")},
        {QStringLiteral("FullScreenEntered"), QStringLiteral("Full-Screen Entered")},
        {QStringLiteral("FullScreenExited"), QStringLiteral("Full-Screen Exited")},
        {QStringLiteral("RecordingRetentionSwept"),
         QStringLiteral("Recordings Auto-Deleted (Retention)")},
        {QStringLiteral("ScreenshotRetentionSwept"),
         QStringLiteral("Screenshots Auto-Deleted (Retention)")},
        {QStringLiteral("SupportMessageDeleted"), QStringLiteral("Message Deleted")},
        {QStringLiteral("SupportConversationDeleted"), QStringLiteral("Conversation Deleted")},
        {QStringLiteral("DataRetentionPolicyChanged"), QStringLiteral("Retention Policy Changed")},
        {QStringLiteral("DataDeletionJobQueued"), QStringLiteral("Deletion Job Queued")},
        {QStringLiteral("DataDeletionJobCompleted"), QStringLiteral("Deletion Job Completed")},
        {QStringLiteral("DataDeletionJobFailed"), QStringLiteral("Deletion Job Failed")},
        {QStringLiteral("StorageDeletionRetriesExhausted"),
         QStringLiteral("Storage Deletion Retrying")},
        {QStringLiteral("StorageOrphansReconciled"), QStringLiteral("Orphaned Files Cleaned Up")},
        {QStringLiteral("AdministratorCapabilitiesChanged"),
         QStringLiteral("Data Permissions Changed")},
        {QStringLiteral("VeltraDnsGitHubResourceAdded"),
         QStringLiteral("VeltraDNS: GitHub Resource Approved")},
        {QStringLiteral("VeltraDnsGitHubResourceUpdated"),
         QStringLiteral("VeltraDNS: GitHub Resource Changed")},
        {QStringLiteral("VeltraDnsGitHubResourceRemoved"),
         QStringLiteral("VeltraDNS: GitHub Resource Removed")},
        {QStringLiteral("VeltraDnsGitHubSettingsUpdated"),
         QStringLiteral("VeltraDNS: GitHub Access Mode Changed")},
        {QStringLiteral("VeltraDnsListEntryAdded"), QStringLiteral("VeltraDNS: List Rule Added")},
        {QStringLiteral("VeltraDnsListEntryUpdated"),
         QStringLiteral("VeltraDNS: List Rule Changed")},
        {QStringLiteral("VeltraDnsListEntryRemoved"),
         QStringLiteral("VeltraDNS: List Rule Removed")},
        {QStringLiteral("VeltraDnsListImported"), QStringLiteral("VeltraDNS: List Imported")},
        {QStringLiteral("VeltraDnsListSeeded"),
         QStringLiteral("VeltraDNS: Default Denylist Loaded")},
        {QStringLiteral("VeltraDnsServiceRuleSet"),
         QStringLiteral("VeltraDNS: Service/Category Blocked or Allowed")},
        {QStringLiteral("VeltraDnsServiceRuleUpdated"),
         QStringLiteral("VeltraDNS: Service/Category Rule Changed")},
        {QStringLiteral("VeltraDnsServiceRuleRemoved"),
         QStringLiteral("VeltraDNS: Service/Category Rule Cleared")},
        {QStringLiteral("VeltraDnsCatalogSeeded"),
         QStringLiteral("VeltraDNS: Default Catalog Loaded")},
        {QStringLiteral("VeltraDnsServiceAdded"), QStringLiteral("VeltraDNS: Service Added")},
        {QStringLiteral("VeltraDnsServiceUpdated"), QStringLiteral("VeltraDNS: Service Updated")},
        {QStringLiteral("VeltraDnsServiceRemoved"), QStringLiteral("VeltraDNS: Service Removed")},
        {QStringLiteral("VeltraDnsCategoryAdded"), QStringLiteral("VeltraDNS: Category Added")},
        {QStringLiteral("VeltraDnsSettingsChanged"), QStringLiteral("VeltraDNS: Settings Changed")},
        {QStringLiteral("VeltraDnsPolicyCreated"), QStringLiteral("VeltraDNS: Policy Created")},
        {QStringLiteral("VeltraDnsPolicyVersioned"),
         QStringLiteral("VeltraDNS: Policy Version Published")},
        {QStringLiteral("VeltraDnsPolicyRenamed"), QStringLiteral("VeltraDNS: Policy Renamed")},
        {QStringLiteral("VeltraDnsPolicyRemoved"), QStringLiteral("VeltraDNS: Policy Removed")},
        {QStringLiteral("VeltraDnsPolicyAssigned"), QStringLiteral("VeltraDNS: Policy Assigned")},
        {QStringLiteral("VeltraDnsPolicyUnassigned"),
         QStringLiteral("VeltraDNS: Policy Unassigned")},
        {QStringLiteral("SecurityViolationReported"), QStringLiteral("Security Incident Reported")},
        {QStringLiteral("SecurityViolationCleared"), QStringLiteral("Security Incident Cleared")},
    };
    // Each lookup of a fixed label is one hash find on this static table.
    return labels;
}

} // namespace

// Inserts a space before an uppercase letter that follows a lowercase letter or digit, or that
// ends a run of capitals and is followed by a lowercase letter. "AdminLoginSucceeded" gives "Admin
// Login Succeeded", "HTTPServer" gives "HTTP Server", "Step2Done" gives "Step2 Done", and "ABC"
// stays "ABC".
QString splitWords(const QString &type)
{
    QString words;
    // Eight extra characters make room for a few spaces without reallocating; a name needing more
    // still works, because append grows the string.
    words.reserve(type.size() + 8);
    for (qsizetype i = 0; i < type.size(); ++i) {
        const QChar c = type.at(i);
        // The first character never gets a space, so a name that starts with a capital has no
        // leading blank.
        if (i > 0 && c.isUpper()) {
            const QChar before = type.at(i - 1);
            const bool afterSmall = before.isLower() || before.isDigit();
            // Inside a run of capitals only the last one, the one followed by a lowercase letter,
            // starts a new word: in "HTTPServer" the S follows P and comes before e, so the space
            // goes before S.
            const bool endsRun =
                before.isUpper() && i + 1 < type.size() && type.at(i + 1).isLower();
            // At most one space goes before each character, and never after the last, so the
            // result has no double spaces and no trailing blank.
            if (afterSmall || endsRun)
                words.append(QLatin1Char(' '));
        }
        // Every character is kept as it is, case included; splitting only adds spaces.
        words.append(c);
    }
    return words;
}

QString label(const QString &eventType)
{
    // The fixed table is checked first, so its text wins over word splitting for any type found in
    // both.
    const auto fixed = fixedLabels().constFind(eventType);
    if (fixed != fixedLabels().cend())
        return *fixed;
    // A linear scan of the known list; only names found there are split into words.
    if (types().contains(eventType))
        return splitWords(eventType);
    // A name in neither table comes back unchanged rather than split, so an unknown type shows
    // exactly as it was received.
    return eventType;
}

QStringList knownTypes()
{
    // Returns a copy of the list, which QStringList shares implicitly until it is changed, so a
    // caller's edits never reach the static list.
    return types();
}

} // namespace audit_labels
