/*
 * Backs the QML `Design` singleton: the avatar helpers forward to AvatarRules, and tableLines
 * flattens a list of row maps into the lines a data table draws, calling groupLabel for each group
 * header it emits.
 */
#include "shell/design/design_helpers.h"

#include "shell/design/avatar_rules.h"

#include <QHash>
#include <QLocale>
#include <QVariantMap>

QString DesignHelpers::initials(const QString &name)
{
    return AvatarRules::initials(name);
}

QString DesignHelpers::firstLastInitials(const QString &name)
{
    return AvatarRules::firstLastInitials(name);
}

QColor DesignHelpers::avatarGradientFrom(const QString &initials)
{
    // Both colour calls read the gradients() entry at gradientIndex(initials) and differ only in
    // which end of it they return.
    return AvatarRules::gradients().at(AvatarRules::gradientIndex(initials)).from;
}

QColor DesignHelpers::avatarGradientTo(const QString &initials)
{
    return AvatarRules::gradients().at(AvatarRules::gradientIndex(initials)).to;
}

QVariantList DesignHelpers::tableLines(const QVariantList &rows, const QString &groupKey)
{
    QVariantList lines;
    lines.reserve(rows.size());
    // Each row line keeps the row's position in the input list, so grouping that reorders lines
    // still reports the original index.
    auto rowLine = [&rows](qsizetype i) {
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("row")},
                           {QStringLiteral("row"), rows.at(i)},
                           {QStringLiteral("index"), static_cast<int>(i)}};
    };
    if (groupKey.isEmpty()) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            lines << rowLine(i);
        return lines;
    }

    // `order` records each group name when it is first seen, and `members` collects row indexes in
    // input order. Example: groups A, B, A give header A, rows 0 and 2, header B, row 1.
    QStringList order;
    QHash<QString, QList<qsizetype>> members;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row that is not a map or lacks the field yields an empty name, so such rows share one
        // group labelled with a dash.
        const QString group = rows.at(i).toMap().value(groupKey).toString();
        if (!members.contains(group))
            order << group;
        members[group] << i;
    }
    for (const QString &group : order) {
        const QList<qsizetype> &indexes = members[group];
        const int count = static_cast<int>(indexes.size());
        lines << QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                             {QStringLiteral("group"), group},
                             {QStringLiteral("count"), count},
                             {QStringLiteral("label"), groupLabel(group, count)}};
        for (qsizetype i : indexes)
            lines << rowLine(i);
    }
    return lines;
}

QString DesignHelpers::groupLabel(const QString &group, int count)
{
    const QString name = group.isEmpty() ? QStringLiteral("—") : group;
    return name + QStringLiteral(" · ") + QLocale().toString(count);
}
