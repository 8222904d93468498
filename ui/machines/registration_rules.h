#pragma once

#include <QString>
#include <QStringList>

// The registration wizard's fixed choices and the checks run when moving on from a step.
// Each check answers the field's error text, empty when the field is fine.
namespace registration {

// The departments and operating systems offered (the first of each is chosen at first).
QStringList departments();
QStringList operatingSystems();
inline const QString defaultAgentVersion = QStringLiteral("2.4.1");

// Longest texts the service takes; longer ones get a field error instead of a refusal at the
// end of the wizard.
inline constexpr qsizetype maxEmployeeNameChars = 100;
inline constexpr qsizetype maxVmNameChars = 64;
inline constexpr qsizetype maxAgentVersionChars = 32;

// Four dot-separated plain decimal numbers (digits only: no sign, blank or leading zero),
// each 0 to 255, the first exactly 100 and the second 64 to 127. The text is trimmed first.
bool isTailscaleAddress(const QString &text);

// Step 1.
QString employeeNameError(const QString &name);
QString emailError(const QString &email);
// Step 2.
QString vmNameError(const QString &name);
QString addressError(const QString &address);
QString agentVersionError(const QString &version);

// The machine name's placeholder: the department and "-WorkStation-XX".
QString vmNamePlaceholder(const QString &department);

} // namespace registration
