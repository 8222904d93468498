#pragma once

#include <QString>

#include <optional>

class LocalStore;

// The colour theme: the stored choice under "vp-theme", else the system's dark preference,
// else light. The choice is stored at start and on every toggle.
namespace ThemePreference {

inline const QString storeKey = QStringLiteral("vp-theme");

// The theme to start with ("dark" or "light"); stores it.
QString initial(LocalStore &store, std::optional<bool> systemPrefersDark);

// The other theme; stores it.
QString toggle(LocalStore &store, const QString &current);

// Whether the desktop asks for dark colours; nullopt when it cannot tell.
std::optional<bool> systemPrefersDark();

// The toggle's tooltip: "Switch to light mode" in dark, "Switch to dark mode" in light.
QString toggleTooltip(const QString &theme);

} // namespace ThemePreference
