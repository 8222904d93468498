/*
 * Decides where choosing an account section leads and checks the password form's three fields. It
 * returns the fixed messages the dialog shows, and the controller only reads the results.
 */
#include "shell/account_rules.h"

namespace account {

namespace {

const QString requiredText = QStringLiteral("Required");
const QString tooShortText = QStringLiteral("Min 8 characters");
const QString mismatchText = QStringLiteral("Passwords don't match");

} // namespace

Route routeOf(const QString &key)
{
    static const QStringList sections{
        QStringLiteral("profile"),  QStringLiteral("settings"), QStringLiteral("password"),
        QStringLiteral("activity"), QStringLiteral("security"),
    };
    // twoFactor is tested before the list, which leaves it out, so it always routes to its own
    // dialog.
    if (key == u"twoFactor")
        return Route::TwoFactorDialog;
    return sections.contains(key) ? Route::Section : Route::Nowhere;
}

// Length counts UTF-16 code units, so "abc" fails with Min 8 characters. Confirm is compared with
// the new password, not the current one.
PasswordCheck checkPasswordForm(const QString &current, const QString &next, const QString &confirm)
{
    return {current.isEmpty() ? requiredText : QString(),
            next.size() < minimumPasswordLength ? tooShortText : QString(),
            confirm != next ? mismatchText : QString()};
}

QStringList passwordRequirements()
{
    return {QStringLiteral("At least 8 characters"), QStringLiteral("One uppercase letter"),
            QStringLiteral("One number or symbol")};
}

bool blamesCurrentPassword(const QString &failure)
{
    return failure.contains(QLatin1String("current password"), Qt::CaseInsensitive);
}

} // namespace account
