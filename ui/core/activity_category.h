#pragma once

#include <QString>

// The tone a productivity category is drawn in (the design's tone names), wherever a sample,
// a screenshot or a rule shows its category: unknown or missing categories are neutral.
inline QString categoryTone(const QString &category)
{
    if (category == QLatin1String("Productive"))
        return QStringLiteral("success");
    if (category == QLatin1String("Neutral"))
        return QStringLiteral("primary");
    if (category == QLatin1String("Unproductive"))
        return QStringLiteral("danger");
    return QStringLiteral("neutral");
}
