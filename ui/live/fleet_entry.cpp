/*
 * Turns one service VM record (a JSON object) into a FleetEntry, and supplies the fixed status,
 * capture-state and load-gauge texts that views show for it. fromRecord reads each field and maps
 * the service status through two tables: service text to console status, then console status to
 * label and tone. Repeated texts go through an optional TextPool. Display records stay as compact
 * JSON bytes until displayList parses them, and the last-seen text is made only when lastSeen is
 * read. toVariantMap gathers all of it, with absent optional values as null.
 */
#include "live/fleet_entry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace fleet {

namespace {

struct StatusInfo
{
    QString label;
    QString tone;
};

// Built once, on the first call, as a function-local static. Keys match exactly and
// case-sensitively; any other service text falls back to "offline" in statusFromService.
const QHash<QString, QString> &serviceStatuses()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("Online"), QStringLiteral("connected")},
        {QStringLiteral("Connecting"), QStringLiteral("connecting")},
        {QStringLiteral("Reconnecting"), QStringLiteral("reconnecting")},
        {QStringLiteral("AgentStopped"), QStringLiteral("agentStopped")},
        {QStringLiteral("UpdateRequired"), QStringLiteral("updateRequired")},
        {QStringLiteral("Error"), QStringLiteral("error")},
    };
    return map;
}

// Holds an "offline" row that no service status maps to. It is the fallback that statusLabel and
// statusTone use for any console status not in this table.
const QHash<QString, StatusInfo> &statusInfos()
{
    static const QHash<QString, StatusInfo> map{
        {QStringLiteral("connected"), {QStringLiteral("Connected"), QStringLiteral("success")}},
        {QStringLiteral("connecting"), {QStringLiteral("Connecting"), QStringLiteral("warning")}},
        {QStringLiteral("reconnecting"),
         {QStringLiteral("Reconnecting"), QStringLiteral("warning")}},
        {QStringLiteral("agentStopped"),
         {QStringLiteral("Agent Stopped"), QStringLiteral("neutral")}},
        {QStringLiteral("updateRequired"),
         {QStringLiteral("Update Required"), QStringLiteral("primary")}},
        {QStringLiteral("error"), {QStringLiteral("Error"), QStringLiteral("danger")}},
        {QStringLiteral("offline"), {QStringLiteral("Offline"), QStringLiteral("danger")}},
    };
    return map;
}

QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant optionalNumber(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

std::optional<QString> textOrNull(const QJsonValue &value)
{
    // A number, null or missing value gives nullopt, not an empty text, so toVariantMap can turn
    // it into a null instead of "".
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<double> numberOrNull(const QJsonValue &value)
{
    // isDouble holds for any JSON number. A quoted "42" gives nullopt, and the gauge then reads as
    // not reported.
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

} // namespace

QString statusFromService(const QString &serviceStatus)
{
    return serviceStatuses().value(serviceStatus, QStringLiteral("offline"));
}

QString statusLabel(const QString &status)
{
    return statusInfos().value(status, statusInfos().value(QStringLiteral("offline"))).label;
}

QString statusTone(const QString &status)
{
    return statusInfos().value(status, statusInfos().value(QStringLiteral("offline"))).tone;
}

bool statusPulses(const QString &status)
{
    return status == u"connecting" || status == u"reconnecting";
}

QString captureStateLabel(const QString &captureState)
{
    // Matches exactly; any other state, such as a running capture, yields an empty text, so views
    // show no label.
    if (captureState == u"PausedLocked")
        return QStringLiteral("Paused — screen locked");
    if (captureState == u"CaptureFailed")
        return QStringLiteral("Capture failed");
    if (captureState == u"Starting")
        return QStringLiteral("Starting…");
    return {};
}

QString initialsOf(const QString &employeeName)
{
    // Only the first two space-separated words count: "Ada Lovelace King" gives "AL".
    const QStringList words = employeeName.trimmed().split(QLatin1Char(' '));
    QString initials;
    for (qsizetype i = 0; i < qMin<qsizetype>(2, words.size()); ++i) {
        if (!words.at(i).isEmpty())
            initials += words.at(i).front();
    }
    initials = initials.toUpper();
    // An empty or all-space name leaves no letters, so views get "?" instead of an empty badge.
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

QString lastSeenText(const QDateTime &utc)
{
    if (!utc.isValid())
        return QStringLiteral("Never");
    // Uses the default locale's short format, so the text changes with the locale the application
    // sets.
    return QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat);
}

LoadGauge loadGauge(std::optional<double> value, double upper, double lower)
{
    LoadGauge gauge;
    // Missing, NaN or infinite values all read as not reported: hasBar stays false and percent
    // stays 0.
    if (!value || !std::isfinite(*value)) {
        gauge.text = QStringLiteral("—");
        gauge.verdict = QStringLiteral("Not reported");
        gauge.tone = QStringLiteral("neutral");
        return gauge;
    }
    // The thresholds are compared with the rounded value. With the CPU thresholds 80 and 60, 80.4
    // rounds to 80 and is Moderate, 80.5 rounds to 81 and is High, and exactly 60 is Normal.
    const double rounded = std::round(*value);
    gauge.percent = int(rounded);
    gauge.text = QString::number(gauge.percent) + QLatin1Char('%');
    gauge.hasBar = true;
    if (rounded > upper) {
        gauge.verdict = QStringLiteral("High");
        gauge.tone = QStringLiteral("danger");
    } else if (rounded > lower) {
        gauge.verdict = QStringLiteral("Moderate");
        gauge.tone = QStringLiteral("warning");
    } else {
        gauge.verdict = QStringLiteral("Normal");
        gauge.tone = QStringLiteral("primary");
    }
    return gauge;
}

QVariantMap LoadGauge::toVariantMap() const
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("verdict"), verdict},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("hasBar"), hasBar},
            {QStringLiteral("percent"), percent}};
}

} // namespace fleet

FleetEntry FleetEntry::fromRecord(const QJsonObject &record, fleet::TextPool *texts)
{
    // Without a pool, each text is kept as read. With one, equal texts of one load end up as one
    // shared copy.
    const auto shared = [texts](const QString &text) { return texts ? texts->share(text) : text; };
    const auto sharedOrNull = [&shared](const std::optional<QString> &text) {
        // Keeps an absent value absent, so a missing capture state stays null instead of becoming
        // an empty shared text.
        return text ? std::optional(shared(*text)) : std::nullopt;
    };
    FleetEntry e;
    e.id = record.value(QLatin1String("id")).toString();
    e.employee = shared(record.value(QLatin1String("employeeName")).toString());
    e.initials = shared(fleet::initialsOf(e.employee));
    e.dept = shared(record.value(QLatin1String("department")).toString());
    // The record carries no e-mail, so every entry shows the dash.
    e.email = QStringLiteral("—");
    e.vm = record.value(QLatin1String("name")).toString();
    e.vmId = record.value(QLatin1String("vmCode")).toString();
    e.ip = record.value(QLatin1String("tailscaleAddress")).toString();
    e.os = shared(record.value(QLatin1String("operatingSystem")).toString());
    e.agent = shared(record.value(QLatin1String("agentVersion")).toString());
    // Not pooled: the console status comes from the static table, whose strings are already
    // implicitly shared.
    e.status = fleet::statusFromService(record.value(QLatin1String("status")).toString());
    e.captureState = sharedOrNull(fleet::textOrNull(record.value(QLatin1String("captureState"))));
    e.captureDetail = sharedOrNull(fleet::textOrNull(record.value(QLatin1String("captureDetail"))));
    e.cpu = fleet::numberOrNull(record.value(QLatin1String("cpuPercent")));
    e.ram = fleet::numberOrNull(record.value(QLatin1String("memoryPercent")));
    // An absent, non-text or unparseable time leaves lastSeenUtc invalid, and lastSeen then reads
    // "Never".
    const QJsonValue seen = record.value(QLatin1String("lastSeenUtc"));
    if (seen.isString())
        e.lastSeenUtc = QDateTime::fromString(seen.toString(), Qt::ISODateWithMs);
    // A missing or non-array value gives an empty array, which leaves displays empty.
    const QJsonArray displays = record.value(QLatin1String("displays")).toArray();
    if (!displays.isEmpty())
        e.displays = QJsonDocument(displays).toJson(QJsonDocument::Compact);
    e.sourceResolution = shared(record.value(QLatin1String("sourceResolution")).toString());
    e.enrollmentState = shared(record.value(QLatin1String("enrollmentState")).toString());
    return e;
}

QVariantList FleetEntry::displayList() const
{
    if (displays.isEmpty())
        return {};
    // Parses the stored text on every call, so each caller gets a fresh list.
    return QJsonDocument::fromJson(displays).array().toVariantList();
}

QString FleetEntry::lastSeen() const
{
    // Converts to local time on every read, as the header's note on cost intends.
    return fleet::lastSeenText(lastSeenUtc);
}

QVariantMap FleetEntry::toVariantMap() const
{
    // The net, netLabel and hb keys have no source in the record and always carry null or the
    // dash.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("employee"), employee},
        {QStringLiteral("initials"), initials},
        {QStringLiteral("dept"), dept},
        {QStringLiteral("email"), email},
        {QStringLiteral("vm"), vm},
        {QStringLiteral("vmId"), vmId},
        {QStringLiteral("ip"), ip},
        {QStringLiteral("os"), os},
        {QStringLiteral("agent"), agent},
        {QStringLiteral("status"), status},
        {QStringLiteral("statusLabel"), fleet::statusLabel(status)},
        {QStringLiteral("statusTone"), fleet::statusTone(status)},
        {QStringLiteral("captureState"), fleet::optionalText(captureState)},
        {QStringLiteral("captureDetail"), fleet::optionalText(captureDetail)},
        {QStringLiteral("cpu"), fleet::optionalNumber(cpu)},
        {QStringLiteral("ram"), fleet::optionalNumber(ram)},
        {QStringLiteral("net"), QVariant()},
        {QStringLiteral("netLabel"), QStringLiteral("—")},
        {QStringLiteral("hb"), QStringLiteral("—")},
        {QStringLiteral("lastSeen"), lastSeen()},
        {QStringLiteral("displays"), displayList()},
        {QStringLiteral("sourceResolution"), sourceResolution},
        {QStringLiteral("enrollmentState"), enrollmentState},
    };
}
