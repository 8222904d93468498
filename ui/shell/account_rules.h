#pragma once

#include <QString>
#include <QStringList>

// The account dialog's rules: where choosing one of its sections leads, and the checks of the
// password change form. The dialog and its controller only apply them.
namespace account {

// Choosing "twoFactor" closes the account dialog and opens the two-factor settings' own
// dialog; every other known section shows in the account dialog; an unknown key goes nowhere.
enum class Route { Section, TwoFactorDialog, Nowhere };
Route routeOf(const QString &key);

inline constexpr int minimumPasswordLength = 8;

// The messages under the three fields; all empty when the form may be sent. Every check runs
// at once, so each field says what is wrong with it.
struct PasswordCheck
{
    QString current; // "Required"
    QString next;    // "Min 8 characters"
    QString confirm; // "Passwords don't match"

    bool passes() const { return current.isEmpty() && next.isEmpty() && confirm.isEmpty(); }
    bool operator==(const PasswordCheck &) const = default;
};
PasswordCheck checkPasswordForm(const QString &current, const QString &next,
                                const QString &confirm);

// The lines of the form's "PASSWORD REQUIREMENTS" box.
QStringList passwordRequirements();

// A change that failed because of the current password is said under that field; any other
// failure above the button.
bool blamesCurrentPassword(const QString &failure);

} // namespace account
