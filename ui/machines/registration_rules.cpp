/*
 * Holds the wizard's fixed lists and the checks for each field. Each check trims its input and
 * answers an error text, or an empty string when the field passes. Order matters in the lists,
 * because the controller's reset() takes the first entry of each as the default.
 */
#include "machines/registration_rules.h"

namespace registration {

namespace {

const QString employeeRequired = QStringLiteral("Employee name is required");
const QString emailRequired = QStringLiteral("Valid email is required");
const QString vmRequired = QStringLiteral("VM name is required");
const QString addressRequired = QStringLiteral("Tailscale IP is required");
const QString addressInvalid =
    QStringLiteral("Must be a valid Tailscale IP (100.64.0.0 – 100.127.255.255)");

// Example: tooLong("VM name", 64) gives "VM name must be at most 64 characters".
QString tooLong(const QString &what, qsizetype max)
{
    return QStringLiteral("%1 must be at most %2 characters").arg(what).arg(max);
}

} // namespace

QStringList departments()
{
    // "Engineering" comes first, so it is the default department and the first placeholder is
    // "Engineering-WorkStation-XX".
    return {QStringLiteral("Engineering"), QStringLiteral("Design"),
            QStringLiteral("QA"),          QStringLiteral("Finance"),
            QStringLiteral("Operations"),  QStringLiteral("Marketing"),
            QStringLiteral("HR"),          QStringLiteral("Sales"),
            QStringLiteral("Legal"),       QStringLiteral("IT")};
}

QStringList operatingSystems()
{
    return {QStringLiteral("Windows 11 Pro"), QStringLiteral("Windows 10 Pro"),
            QStringLiteral("macOS Ventura"), QStringLiteral("Ubuntu 22.04 LTS")};
}

bool isTailscaleAddress(const QString &text)
{
    // split keeps empty parts, so "100..0.1" still has four parts and is then refused by the
    // empty-part test.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        values[i] = part.toInt();
        if (values[i] > 255)
            return false;
    }
    return values[0] == 100 && values[1] >= 64 && values[1] <= 127;
}

QString employeeNameError(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return employeeRequired;
    // Length is measured after trimming, so a 100-character name with surrounding blanks passes.
    if (text.size() > maxEmployeeNameChars)
        return tooLong(QStringLiteral("Employee name"), maxEmployeeNameChars);
    return {};
}

QString emailError(const QString &email)
{
    const QString text = email.trimmed();
    // Only requires a non-blank text containing '@': "a@" passes and "user.example" fails.
    return text.isEmpty() || !text.contains(QLatin1Char('@')) ? emailRequired : QString();
}

QString vmNameError(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return vmRequired;
    if (text.size() > maxVmNameChars)
        return tooLong(QStringLiteral("VM name"), maxVmNameChars);
    return {};
}

QString addressError(const QString &address)
{
    // A blank entry is reported as missing rather than invalid.
    if (address.trimmed().isEmpty())
        return addressRequired;
    return isTailscaleAddress(address) ? QString() : addressInvalid;
}

QString agentVersionError(const QString &version)
{
    // An empty version passes; only a trimmed text longer than 32 characters is refused.
    return version.trimmed().size() > maxAgentVersionChars
               ? tooLong(QStringLiteral("Agent version"), maxAgentVersionChars)
               : QString();
}

QString vmNamePlaceholder(const QString &department)
{
    // Example: "Design" gives "Design-WorkStation-XX".
    return department + QStringLiteral("-WorkStation-XX");
}

} // namespace registration
