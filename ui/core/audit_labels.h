#pragma once

#include <QString>
#include <QStringList>

// The audit trail's event types and how every view of audit events names them.
namespace audit_labels {

// The display label of an event type: its words split at capitals, or the fixed label of the
// types that read differently; an unknown type as it is. Callers choose what an absent type
// reads ("—", "Event").
QString label(const QString &eventType);

// The 66 event types the console knows, in the order the type filter lists them.
QStringList knownTypes();

} // namespace audit_labels
