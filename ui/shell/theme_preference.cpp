/*
 * Picks, stores and flips the colour theme, kept as the text "dark" or "light" under the shared
 * store key. Both initial and toggle write their answer back, so the store holds the theme each of
 * them last returned.
 */
#include "shell/theme_preference.h"

#include "core/local_store.h"

#include <QGuiApplication>
#include <QPalette>

namespace ThemePreference {

namespace {

const QString dark = QStringLiteral("dark");
const QString light = QStringLiteral("light");

} // namespace

QString initial(LocalStore &store, std::optional<bool> systemDark)
{
    const std::optional<QString> stored = store.value(storeKey);
    QString theme;
    // A missing value or any other stored text falls back to the system hint, and an unknown hint
    // counts as light.
    if (stored && (*stored == dark || *stored == light))
        theme = *stored;
    else
        theme = systemDark.value_or(false) ? dark : light;
    store.setValue(storeKey, theme);
    return theme;
}

QString toggle(LocalStore &store, const QString &current)
{
    // Any value other than "dark", including an empty or unknown one, turns into dark.
    const QString next = current == dark ? light : dark;
    store.setValue(storeKey, next);
    return next;
}

std::optional<bool> systemPrefersDark()
{
    if (!qGuiApp)
        return std::nullopt;
    // Qt 6.4 has no colour-scheme hint yet; a dark desktop gives a dark window palette.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QString toggleTooltip(const QString &theme)
{
    return theme == dark ? QStringLiteral("Switch to light mode")
                         : QStringLiteral("Switch to dark mode");
}

} // namespace ThemePreference
