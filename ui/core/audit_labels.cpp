#include "core/audit_labels.h"

#include <QHash>

namespace audit_labels {

namespace {

const QHash<QString, QString> &fixedLabels()
{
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
    return labels;
}

QString splitWords(const QString &type)
{
    QString words;
    for (qsizetype i = 0; i < type.size(); ++i) {
        const QChar c = type.at(i);
        if (i > 0 && c.isUpper() && !type.at(i - 1).isUpper())
            words += QLatin1Char(' ');
        words += c;
    }
    return words;
}

} // namespace

QStringList knownTypes()
{
    static const QStringList types =
        QStringLiteral(
            "AdminLoginSucceeded AdminLoginFailed AdminLogout SessionExpiredInactivity "
            "AdministratorCreated AdministratorDisabled AdministratorEnabled "
            "AdministratorPasswordReset PasswordChanged StreamRequested StreamAuthorized "
            "StreamDenied StreamStarted StreamStopped FullScreenEntered FullScreenExited "
            "DisplayChanged QualityChanged ConnectionLost ConnectionRestored AgentStarted "
            "AgentStopped AgentUpdated ConfigurationChanged ExportAction RecordingDeleted "
            "RecordingsBulkDeleted RecordingRetentionSwept ScreenshotDeleted "
            "ScreenshotsBulkDeleted "
            "ScreenshotRetentionSwept SupportMessageDeleted SupportConversationDeleted "
            "DataRetentionPolicyChanged DataDeletionJobQueued DataDeletionJobCompleted "
            "DataDeletionJobFailed StorageDeletionRetriesExhausted StorageOrphansReconciled "
            "AdministratorCapabilitiesChanged VeltraDnsGitHubResourceAdded "
            "VeltraDnsGitHubResourceUpdated VeltraDnsGitHubResourceRemoved "
            "VeltraDnsGitHubSettingsUpdated VeltraDnsListEntryAdded VeltraDnsListEntryUpdated "
            "VeltraDnsListEntryRemoved VeltraDnsListImported VeltraDnsListSeeded "
            "VeltraDnsServiceRuleSet VeltraDnsServiceRuleUpdated VeltraDnsServiceRuleRemoved "
            "VeltraDnsCatalogSeeded VeltraDnsServiceAdded VeltraDnsServiceUpdated "
            "VeltraDnsServiceRemoved VeltraDnsCategoryAdded VeltraDnsSettingsChanged "
            "VeltraDnsPolicyCreated VeltraDnsPolicyVersioned VeltraDnsPolicyRenamed "
            "VeltraDnsPolicyRemoved VeltraDnsPolicyAssigned VeltraDnsPolicyUnassigned "
            "SecurityViolationReported SecurityViolationCleared")
            .split(QLatin1Char(' '));
    return types;
}

QString label(const QString &eventType)
{
    if (const auto fixed = fixedLabels().constFind(eventType); fixed != fixedLabels().cend())
        return *fixed;
    if (knownTypes().contains(eventType))
        return splitWords(eventType);
    return eventType;
}

} // namespace audit_labels
