/*
 * Converts between what the Settings fields hold and the values the service stores: times of day
 * in 24-hour "HH:mm", numbers in the user's locale with a C-locale fallback, and retention periods
 * as a preset index or a custom number of hours or days. It also checks a release record before it
 * is submitted. The functions keep no state beyond constant regexes and messages. The period
 * functions read settings_catalogue's presets and its hour bounds.
 */
#include "policies/settings_rules.h"

#include "policies/settings_catalogue.h"

#include <QRegularExpression>
#include <QTime>
#include <QUrl>

#include <cmath>

namespace settings_rules {

namespace {

const QString releaseRequired = QStringLiteral("Version, hash, and signature are required.");
const QString urlRequired =
    QStringLiteral("A download URL is required -- a release an agent cannot fetch is not a "
                   "release.");
const QString urlNotHttps = QStringLiteral("The download URL must be an absolute https:// URL.");
const QString hashFormat = QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters.");
const QString sizeFormat = QStringLiteral("Size (bytes) must be a positive whole number.");

bool localeHasMeridiem(const QLocale &locale)
{
    return locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

} // namespace

// Accepts an hour of one or two digits, a ':', '.' or 'h' separator, two minute digits and an
// optional trailing mark that starts with something other than a digit or space. For example,
// "7:05 pm" in a locale that writes marks gives hour 7, minute 5 and mark "pm", and returns
// "19:05".
std::optional<QString> parseTimeOfDay(const QString &text, const QLocale &locale)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})\\s*[:.h]\\s*(\\d{2})\\s*(?:([^\\d\\s].*))?$"));
    // Locales write a no-break space between the time and its mark.
    QString trimmed = text.trimmed();
    trimmed.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const QString mark = match.captured(3).trimmed();
    // The regex allows minutes from 60 to 99, so they are rejected here.
    if (minute > 59)
        return std::nullopt;
    // With no mark the hour is read on a 24-hour clock, from 0 to 23.
    if (mark.isEmpty()) {
        if (hour > 23)
            return std::nullopt;
    } else {
        // Only the locale's own marks, and only where the locale writes them.
        if (!localeHasMeridiem(locale))
            return std::nullopt;
        // The locale's own AM text and the literal "AM" are both accepted, without regard to case.
        const bool am = mark.compare(locale.amText(), Qt::CaseInsensitive) == 0 ||
                        mark.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = mark.compare(locale.pmText(), Qt::CaseInsensitive) == 0 ||
                        mark.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        if ((!am && !pm) || hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, minute).toString(QStringLiteral("HH:mm"));
}

// Text that does not parse as "HH:mm" is returned unchanged, so the user still sees what is
// stored.
QString showTimeOfDay(const QString &stored, const QLocale &locale)
{
    const QTime time = QTime::fromString(stored.trimmed(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return stored;
    // The locale's short form without seconds (the C locale's short form has them).
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}|\\s*t+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(time, format);
}

// The locale is tried first, with group separators refused, and the C locale is tried next. In a
// locale whose decimal mark is ',' and whose group separator is '.', "1,5" reads as 1.5, while
// "1.5" fails the locale and the C locale then reads it as 1.5.
std::optional<double> parseNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = strict.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Infinity and NaN are refused, so callers only get finite numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString showNumber(double value, const QLocale &locale)
{
    // 'g' with 15 significant digits gives a short form such as "0.1" for typical values, while
    // very large or very small ones switch to exponent form.
    return locale.toString(value, 'g', 15);
}

// Accepts a plain decimal with an optional sign: "5.", ".5" and "-3" match, but "1e3", "1,5" and
// an empty string do not.
bool isNumberSetting(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return form.match(text.trimmed()).hasMatch();
}

// A preset's hours give its index, for example 48 gives index 1. Any other value gives -1
// (Custom…): 72 becomes 3 days and 30 becomes 30 hours.
PeriodChoice initialPeriod(int hours)
{
    const QList<settings_catalogue::PeriodPreset> &presets = settings_catalogue::periodPresets();
    for (int i = 0; i < presets.size(); ++i) {
        if (presets.at(i).hours == hours)
            return {i, double(hours), PeriodUnit::Hours};
    }
    // The hours > 0 check stops 0 or a negative multiple of 24 from being shown in days.
    if (hours > 0 && hours % 24 == 0)
        return {-1, double(hours / 24), PeriodUnit::Days};
    return {-1, double(hours), PeriodUnit::Hours};
}

// An index inside the preset list uses that preset's hours, and any other index, such as -1,
// parses the custom number. "1.5" days rounds to 36 hours, while "0.4" hours rounds to 0 and fails
// the minimum. The bounds are checked on the double before the int cast, so an oversized entry is
// refused rather than overflowing.
std::optional<int> periodHours(int presetIndex, const QString &customNumber, PeriodUnit unit,
                               const QLocale &locale)
{
    const QList<settings_catalogue::PeriodPreset> &presets = settings_catalogue::periodPresets();
    double hours = 0;
    if (presetIndex >= 0 && presetIndex < presets.size()) {
        hours = presets.at(presetIndex).hours;
    } else {
        const std::optional<double> number = parseNumber(customNumber, locale);
        if (!number)
            return std::nullopt;
        hours = std::round(*number * (unit == PeriodUnit::Days ? 24 : 1));
    }
    if (hours < settings_catalogue::minPeriodHours || hours > settings_catalogue::maxPeriodHours)
        return std::nullopt;
    return int(hours);
}

// Only ASCII digits are allowed, so signs, spaces and separators are refused. toLongLong fails on
// values beyond qint64, and zero is refused.
std::optional<qint64> parseSize(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// Returns the first problem in a fixed order (required fields, URL, hash format, size), or an
// empty string when there are none. The size field is optional, so leaving it empty passes.
QString releaseProblem(const Release &release)
{
    if (release.version.trimmed().isEmpty() || release.hash.trimmed().isEmpty() ||
        release.signature.trimmed().isEmpty())
        return releaseRequired;
    const QString address = release.downloadUrl.trimmed();
    if (address.isEmpty())
        return urlRequired;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") ||
        url.host().isEmpty())
        return urlNotHttps;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.match(release.hash.trimmed()).hasMatch())
        return hashFormat;
    if (!release.sizeBytes.trimmed().isEmpty() && !parseSize(release.sizeBytes))
        return sizeFormat;
    return {};
}

} // namespace settings_rules
