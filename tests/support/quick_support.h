#pragma once

#include "shell/design/theme.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

// Finding, reading and clicking items of a QML view in tests.
namespace testsupport {

// Every visible text under the item, whatever kind of item shows it.
inline void collectTexts(QQuickItem *item, QStringList &texts)
{
    if (!item->isVisible())
        return;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        texts.append(text.toString());
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

inline QStringList visibleTexts(QQuickItem *root)
{
    QStringList texts;
    collectTexts(root, texts);
    return texts;
}

// The name that assistive technology reads for the item.
inline QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Items by object name in the visual tree (delegates have no object parent).
inline void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectNamed(child, name, found);
}

inline QList<QQuickItem *> findAll(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    collectNamed(root, QString::fromLatin1(name), found);
    return found;
}

inline QQuickItem *find(QQuickItem *root, const char *name)
{
    const QList<QQuickItem *> found = findAll(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// The first shown item by object name (hidden subtrees, such as closed popups, are skipped).
inline QQuickItem *findShown(QQuickItem *item, const char *name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == QLatin1String(name))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

// The opacity the item is drawn with: its own times that of every item it sits in.
inline qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// A left click in the middle of the item.
inline void click(QQuickWindow *window, QQuickItem *target)
{
    QVERIFY(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Saves the window as PNGs, light and dark, when VELTRATEAM_SNAPSHOT_DIR names a folder (for
// looking at).
inline void snapshot(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELTRATEAM_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const bool wasDark = Theme::instance()->isDark();
    for (const bool dark : {false, true}) {
        Theme::instance()->setDark(dark);
        QTest::qWait(100);
        window->grabWindow().save(QDir(folder).filePath(
            name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png"))));
    }
    Theme::instance()->setDark(wasDark);
}

} // namespace testsupport
