/*
 * Pure helpers for the analytics page and the rules editor. They turn figures into percentages and
 * bar widths that drop to 0 on non-finite or non-positive input, strictly parse a priority, check
 * pattern length, accept only absolute http/https links, and build display labels for rule fields
 * and workstations. No state is shared; each result depends only on the arguments.
 */
#include "activity/analytics_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analytics {

int share(double part, double total)
{
    // A negative part also yields 0. Example: share(2, 3) gives lround(66.67) = 67.
    if (!std::isfinite(part) || !std::isfinite(total) || total <= 0 || part <= 0)
        return 0;
    return int(std::lround(100.0 * part / total));
}

double barFraction(double value, double largest)
{
    if (!std::isfinite(value) || !std::isfinite(largest) || largest <= 0 || value <= 0)
        return 0;
    // The clamp caps a value above `largest` at a full bar, so barFraction(150, 100) gives 1.0.
    return std::clamp(value / largest, 0.0, 1.0);
}

int parsePriority(const QString &text)
{
    bool ok = false;
    // Parsing to 64 bits first lets the range check below reject values outside int. So
    // "3000000000" gives 0, " 7 " gives 7 after trimming, and "1.5" fails the parse and gives 0.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return int(value);
}

bool patternLongEnough(const QString &pattern)
{
    return pattern.trimmed().size() >= minimumPatternLength;
}

QUrl webLink(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl parsed(text, QUrl::StrictMode);
    // The host check drops addresses such as "mailto:a" that parse as absolute but have no host.
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        return {};
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return parsed;
}

bool isWebLink(const QString &url)
{
    // Built on webLink so the two can never disagree about what counts as a link.
    return !webLink(url).isEmpty();
}

QString fieldLabel(const QString &field)
{
    if (field == QLatin1String("Application"))
        return QStringLiteral("Application");
    if (field == QLatin1String("WindowTitle"))
        return QStringLiteral("Window title");
    if (field == QLatin1String("Url"))
        return QStringLiteral("URL");
    return field;
}

QString fieldPlaceholder(const QString &field)
{
    if (field == QLatin1String("WindowTitle"))
        return QStringLiteral("e.g. Pull request");
    if (field == QLatin1String("Url"))
        return QStringLiteral("not yet reported by the agent");
    // "Application" and any unknown field share this placeholder.
    return QStringLiteral("e.g. devenv, chrome");
}

QString workstationLabel(const QString &employee, const QString &vm)
{
    // Only a blank check uses the trimmed name; a non-blank employee is joined exactly as given.
    if (employee.trimmed().isEmpty())
        return vm;
    return employee + QStringLiteral(" · ") + vm;
}

QString sampleWorkstationLabel(const QString &name, const QString &employee, const QString &vmCode)
{
    const QString who = employee.trimmed().isEmpty() ? vmCode : employee;
    return name + QStringLiteral(" (") + who + QLatin1Char(')');
}

} // namespace analytics
