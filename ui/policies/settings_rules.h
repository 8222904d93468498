#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The rules of the Settings page's fields, apart from the views: times of day and numbers as
// the user's locale writes them, retention periods, and the checks of a release before it is
// published.
namespace settings_rules {

// A time of day typed in the locale's form ("9:00 PM" where the locale has AM/PM, "21:00"),
// or in 24-hour form in any locale, as the service's "HH:mm". Nothing for an empty text, an
// hour outside 0–23 ("24:00"), a minute outside 0–59, or an AM/PM mark in a locale without
// one (a German "9:00 PM" is refused rather than guessed).
std::optional<QString> parseTimeOfDay(const QString &text, const QLocale &locale);
// A stored "HH:mm" in the locale's short form ("9:00 PM", "21:00"); text that is not a stored
// time stays as it is.
QString showTimeOfDay(const QString &stored, const QLocale &locale);

// A number written with the locale's decimal mark ("1,5" in German, "1.5" in English); a
// number in the C form ("1.5") is read in every locale. Nothing when the text is no number.
std::optional<double> parseNumber(const QString &text, const QLocale &locale);
// A number in the locale's form, without trailing zeros ("1,5", "100").
QString showNumber(double value, const QLocale &locale);

// A number setting's value can be sent: a number written as digits with an optional sign and
// decimal point (the service reads it; its bounds are the service's to check).
bool isNumberSetting(const QString &text);

enum class PeriodUnit { Hours, Days };

// What a retention section shows for stored hours: the preset's index (-1 for "Custom…"), and
// for "Custom…" the number and unit it starts with (whole days in days, else hours).
struct PeriodChoice
{
    int presetIndex = -1;
    double number = 0;
    PeriodUnit unit = PeriodUnit::Hours;
};
PeriodChoice initialPeriod(int hours);

// The period in hours of a choice: the preset's hours, or the custom number (read with the
// locale) times 24 for days, rounded. Nothing when the number is unreadable or the period lies
// outside 1–87,600 hours.
std::optional<int> periodHours(int presetIndex, const QString &customNumber, PeriodUnit unit,
                               const QLocale &locale);

// The release form's fields.
struct Release
{
    QString version;
    QString channel;
    QString hash;
    QString signature;
    QString minimumSupportedVersion;
    QString downloadUrl;
    QString sizeBytes;
};

// The size typed: digits only, above 0, within a 64-bit count. Nothing otherwise ("1e6",
// "10.0", "-1", "0", 20 digits).
std::optional<qint64> parseSize(const QString &text);
// The first failing check of the trimmed fields, in the form's order; empty when the release
// can be sent.
QString releaseProblem(const Release &release);

} // namespace settings_rules
