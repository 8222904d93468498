#pragma once

#include <QString>
#include <QStringList>

// The vocabulary of audit events: every event type the console knows, in the order the type
// filter lists them, and the label each one is shown by (the audit table, the monitoring
// history, the account's recent activity, the machine drawer's activity).
namespace audit_labels {

// The event type's label: its fixed label when it has one ("SessionExpiredInactivity" reads
// "Session Expired (Inactivity)"), else a known type's words separated by single spaces
// ("AdminLoginSucceeded" reads "Admin Login Succeeded"); a type the console does not know is
// answered as it is, an empty one as empty.
QString label(const QString &eventType);

// The 66 event types the console knows, in the type filter's order.
QStringList knownTypes();

// The words of a type written in capitalised words, separated by single spaces: a word starts
// at a capital after a small letter or digit, and at the last capital of a run when a small
// letter follows ("VmID" reads "Vm ID", "HTTPServer" reads "HTTP Server").
QString splitWords(const QString &type);

} // namespace audit_labels
