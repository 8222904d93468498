#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// Rules the design components share with the views (QML singleton `Design`).
class DesignHelpers : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Design)
    QML_SINGLETON

public:
    using QObject::QObject;

    // An avatar's initials for a display name ("?" without a word).
    Q_INVOKABLE static QString initials(const QString &name);
    // Initials of the first and the last word ("?" without a word).
    Q_INVOKABLE static QString firstLastInitials(const QString &name);
    // The two colours of the gradient behind these initials.
    Q_INVOKABLE static QColor avatarGradientFrom(const QString &initials);
    Q_INVOKABLE static QColor avatarGradientTo(const QString &initials);

    // The lines of a data table: with an empty key every row as {kind: "row", row, index};
    // otherwise the rows grouped by that field in the order the groups first appear, each
    // group led by {kind: "group", group, count, label: "<group> · <count>"}.
    Q_INVOKABLE static QVariantList tableLines(const QVariantList &rows, const QString &groupKey);
    // A grouping row's text: "<group> · <count>" ("—" for a row without the field).
    Q_INVOKABLE static QString groupLabel(const QString &group, int count);
};
