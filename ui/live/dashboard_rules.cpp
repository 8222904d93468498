/*
 * Turns the fleet list into the overview dashboard's counts, texts, card faces, insights and chip,
 * as free functions that keep no state between calls. figuresOf makes one pass that buckets each
 * entry by status, and the footnote, trend and tone functions only format the counts it yields.
 * cardFace maps one entry's status to its card, while fleetInsights and intelligenceChip each walk
 * the fleet again on their own. For the date line, the locale's long date format is split into
 * fields and literal text, so withoutYear can drop the year and the text tied to it before
 * dateLine formats today. Statuses are compared as exact strings.
 */
#include "live/dashboard_rules.h"

#include "live/console_alerts.h"

#include <QSet>
#include <QStringList>

#include <cmath>

namespace dashboard {

namespace {

// "1 VM" / "3 VMs"
QString vms(qsizetype n)
{
    // Only exactly one is singular, so 0 gives "0 VMs".
    return QString::number(n) + (n == 1 ? QStringLiteral(" VM") : QStringLiteral(" VMs"));
}

// " (A, B, …)" with the first two names, the ellipsis when there are more.
QString bracketedNames(const QStringList &names)
{
    // Callers pass only non-empty lists; one name gives " (A)", and names A, B, C give " (A, B,
    // …)".
    QString text = QStringLiteral(" (") + names.mid(0, 2).join(QStringLiteral(", "));
    if (names.size() > 2)
        text += QStringLiteral(", …");
    return text + QLatin1Char(')');
}

} // namespace

QString hoursMinutesText(double seconds)
{
    // Non-finite, zero and negative seconds count as 0. Rounding to whole minutes before splitting
    // keeps the minutes below 60: 3599.6 s is 59.99 min, which rounds to 60 and gives "1h 0m".
    const qint64 minutes =
        std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds / 60)) : 0;
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) +
           QLatin1Char('m');
}

double uptimeOf(qsizetype connected, qsizetype total)
{
    if (total <= 0)
        return 0;
    // Scaling to tenths, rounding and dividing back keeps one decimal: 2 of 3 gives 666.67, then
    // 667, then 66.7.
    return std::round(double(connected) / double(total) * 1000) / 10;
}

int focusOf(double productiveSeconds, double totalSeconds)
{
    // Written as !(total > 0) so that a NaN total also gives 0; 5400 productive of 7200 seconds
    // gives 75.
    if (!(totalSeconds > 0) || !std::isfinite(productiveSeconds))
        return 0;
    return int(std::lround(productiveSeconds / totalSeconds * 100));
}

bool needsAttention(const QString &status)
{
    return status == u"error" || status == u"agentStopped" || status == u"updateRequired";
}

bool isConnecting(const QString &status)
{
    return status == u"connecting" || status == u"reconnecting";
}

Figures figuresOf(const QList<FleetEntry> &fleet)
{
    Figures f;
    f.total = fleet.size();
    QSet<QString> people;
    for (qsizetype row = 0; row < fleet.size(); ++row) {
        const FleetEntry &entry = fleet.at(row);
        // The else-if chain puts each entry in at most one bucket; offline and unrecognised
        // statuses count only toward the total. attentionRows holds row indexes into the fleet
        // list, not entries.
        if (entry.status == u"connected")
            ++f.connected;
        else if (needsAttention(entry.status))
            f.attentionRows.append(row);
        else if (isConnecting(entry.status))
            ++f.connecting;
        // The set removes duplicate names by exact, case-sensitive comparison.
        if (!entry.employee.isEmpty())
            people.insert(entry.employee);
    }
    f.people = people.size();
    f.uptime = uptimeOf(f.connected, f.total);
    return f;
}

bool matchesSearch(const FleetEntry &entry, const QString &search)
{
    // A search of only whitespace trims to empty and matches every entry.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // A plain substring test across employee, vm, dept, vmId and ip; any single field that
    // contains it is enough.
    for (const QString *field : {&entry.employee, &entry.vm, &entry.dept, &entry.vmId, &entry.ip}) {
        if (field->contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString greetingName(const QString &displayName)
{
    // simplified() trims and collapses inner whitespace, so "  Dana  Lee" gives "Dana"; an empty
    // or blank name gives "there".
    const QString first = displayName.simplified().section(QLatin1Char(' '), 0, 0);
    return first.isEmpty() ? QStringLiteral("there") : first;
}

QString greeting(const QString &displayName)
{
    return QStringLiteral("Welcome back, ") + greetingName(displayName);
}

QString profileName(const QString &displayName)
{
    return displayName.isEmpty() ? QStringLiteral("—") : displayName;
}

QString lastSignInText(const QString &localTime)
{
    return QStringLiteral("Last sign-in ") + localTime;
}

QString connectedFootnote(qsizetype connected, qsizetype total)
{
    return QString::number(connected) + QStringLiteral(" of ") + QString::number(total) +
           QStringLiteral(" online");
}

Trend uptimeTrend(double uptime, qsizetype total)
{
    // An empty fleet gets no trend text but still a direction, "down" for 0. Exactly 60.0 counts
    // as "up".
    return {total > 0 ? QString::number(uptime, 'f', 1) + QLatin1Char('%') : QString(),
            uptime >= healthyUptime ? QStringLiteral("up") : QStringLiteral("down")};
}

QString attentionTone(qsizetype attention)
{
    return attention > 0 ? QStringLiteral("danger") : QStringLiteral("success");
}

QString trackedOfText(const QString &trackedText)
{
    return QStringLiteral("of ") + trackedText + QStringLiteral(" tracked");
}

QString noResultsText(const QString &search)
{
    return QStringLiteral("No results match “") + search + QStringLiteral("”");
}

QString noResultsMarkup(const QString &search)
{
    // Only the search text is escaped; the bold tags stay as markup.
    return QStringLiteral("No results match “<b>") + search.toHtmlEscaped() +
           QStringLiteral("</b>”");
}

QVariantMap CardFace::toVariantMap() const
{
    return {{QStringLiteral("connected"), connected},
            {QStringLiteral("connecting"), connecting},
            {QStringLiteral("dimmed"), dimmed},
            {QStringLiteral("captureFailed"), captureFailed},
            {QStringLiteral("captureIcon"), captureIcon},
            {QStringLiteral("connectingText"), connectingText},
            {QStringLiteral("reasonIcon"), reasonIcon},
            {QStringLiteral("reasonText"), reasonText},
            {QStringLiteral("networkText"), networkText},
            {QStringLiteral("actionText"), actionText},
            {QStringLiteral("actionTone"), actionTone},
            {QStringLiteral("actionIcon"), actionIcon},
            {QStringLiteral("employeeText"), employeeText},
            {QStringLiteral("accessibleName"), accessibleName}};
}

CardFace cardFace(const FleetEntry &entry)
{
    const QString &status = entry.status;
    CardFace face;
    face.connected = status == u"connected";
    face.connecting = isConnecting(status);
    // Every status other than connected, connecting and reconnecting is dimmed, including offline
    // and unknown strings.
    face.dimmed = !face.connected && !face.connecting;
    // An absent capture state counts as empty, so the capture is not marked failed.
    face.captureFailed = entry.captureState.value_or(QString()) == u"CaptureFailed";
    face.captureIcon =
        face.captureFailed ? QStringLiteral("error_outline") : QStringLiteral("pause_circle");
    face.connectingText = status == u"reconnecting"
                              ? QStringLiteral("Reconnecting…")
                              : QStringLiteral("Establishing secure connection…");
    // Offline shows the clock and updateRequired the update icon; every other status, agentStopped
    // and unknown ones included, gets error_outline.
    face.reasonIcon = status == u"updateRequired" ? QStringLiteral("system_update_alt")
                      : status == u"offline"      ? QStringLiteral("schedule")
                                                  : QStringLiteral("error_outline");
    // Only the three attention statuses get a fixed reason; offline, connecting and unknown
    // statuses fall to the last-seen text.
    if (status == u"agentStopped")
        face.reasonText = QStringLiteral("Agent stopped");
    else if (status == u"updateRequired")
        face.reasonText = QStringLiteral("Update required");
    else if (status == u"error")
        face.reasonText = QStringLiteral("Agent error");
    else
        face.reasonText = QStringLiteral("Last seen: ") + entry.lastSeen();
    // The fleet list carries no network kind.
    face.networkText = QStringLiteral("— Connection");
    // The same label serves as the disabled button's text and in the accessible name.
    const QString statusLabel = fleet::statusLabel(status);
    face.actionText = face.connected ? QStringLiteral("View") : statusLabel;
    face.actionTone = face.connected ? QStringLiteral("primary") : QStringLiteral("quiet");
    face.actionIcon = face.connected ? QStringLiteral("visibility") : QString();
    face.employeeText = entry.employee.isEmpty() ? QStringLiteral("Unassigned") : entry.employee;
    face.accessibleName = entry.vm + QStringLiteral(", ") + statusLabel;
    return face;
}

namespace {

// A date format as its parts: fields (runs of one pattern letter) and the text between them
// (separators and quoted literals, kept as written).
struct FormatPart
{
    QString text;
    bool field = false;
};

QList<FormatPart> formatParts(const QString &format)
{
    QList<FormatPart> parts;
    // Appends to the last part when it is literal text, else starts a new literal part, so
    // neighbouring separators merge into one part.
    const auto literal = [&parts](QChar c) {
        if (parts.isEmpty() || parts.last().field)
            parts.append({QString(), false});
        parts.last().text.append(c);
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // The quotes are kept in the literal, so the rebuilt format still marks that text as
        // literal for QLocale.
        if (c == u'\'') {
            // A quoted literal runs to the next lone quote; '' inside it is a quote.
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format.at(end) == u'\'') {
                    if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // When the quote never closes, end reaches the format's length, the copy stops at the
            // last character and i moves past the end.
            for (qsizetype k = i; k <= end && k < format.size(); ++k)
                literal(format.at(k));
            i = end + 1;
        } else if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype end = i;
            // A run of one letter is one field, so "dddd" and "MMMM" are separate parts.
            while (end < format.size() && format.at(end) == c)
                ++end;
            parts.append({format.mid(i, end - i), true});
            i = end;
        } else {
            literal(c);
            ++i;
        }
    }
    return parts;
}

} // namespace

QString withoutYear(const QString &dateFormat)
{
    QList<FormatPart> parts = formatParts(dateFormat);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts.at(i).field || !parts.at(i).text.startsWith(u'y'))
            continue;
        // For "dddd, MMMM d, yyyy" the parts end in [", "][yyyy]; the year has nothing after it,
        // so the ", " before it goes too, leaving "dddd, MMMM d". In "yyyy年M月d日dddd" the 年 after
        // the year goes and the field M that follows keeps the text before it.
        qsizetype first = i;
        qsizetype last = i;
        // The text after the year is the year's ("yyyy年", "yyyy 'г'."); when no field follows,
        // so is the text before it (", yyyy").
        if (last + 1 < parts.size() && !parts.at(last + 1).field)
            ++last;
        if (last + 1 >= parts.size() && first > 0 && !parts.at(first - 1).field)
            --first;
        // Removes the year and any literal neighbours picked above as one range; only the first
        // year field is removed.
        parts.remove(first, last - first + 1);
        break;
    }
    QString format;
    for (const FormatPart &part : parts)
        format += part.text;
    // Trims spaces left at either end once the year is gone.
    return format.trimmed();
}

QString dateLine(const QDate &today, const QLocale &locale)
{
    return locale.toString(today, withoutYear(locale.dateFormat(QLocale::LongFormat))) +
           QStringLiteral(" · Here's how your estate is doing.");
}

QString peopleFootnote(qsizetype people)
{
    return people == 1 ? QStringLiteral("1 person monitored")
                       : QString::number(people) + QStringLiteral(" people monitored");
}

QString attentionFootnote(qsizetype attention, qsizetype connecting)
{
    // Attention comes before connecting, so the connecting count shows only when nothing needs
    // attention.
    if (attention > 0)
        return QStringLiteral("error / stopped / update");
    if (connecting > 0)
        return QString::number(connecting) + QStringLiteral(" still connecting");
    return QStringLiteral("All healthy");
}

QString attentionEmptyText(qsizetype connecting)
{
    if (connecting <= 0)
        return QStringLiteral("All systems healthy — nothing needs review.");
    // "Nothing needs review — but 2 machines are still connecting."
    return QStringLiteral("Nothing needs review — but ") + QString::number(connecting) +
           (connecting == 1 ? QStringLiteral(" machine is") : QStringLiteral(" machines are")) +
           QStringLiteral(" still connecting.");
}

QString resultsText(qsizetype matches, const QString &search)
{
    // The search text goes in as given, neither trimmed nor escaped.
    return QStringLiteral(" — ") + QString::number(matches) +
           (matches == 1 ? QStringLiteral(" result") : QStringLiteral(" results")) +
           QStringLiteral(" for “") + search + QStringLiteral("”");
}

QVariantMap Insight::toVariantMap() const
{
    return {{QStringLiteral("mark"), mark},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("text"), text}};
}

QList<Insight> fleetInsights(const QList<FleetEntry> &fleet)
{
    const QString ok = QStringLiteral("success");
    const QString warning = QStringLiteral("warning");
    const QString danger = QStringLiteral("danger");
    const QString okMark = QStringLiteral("check_circle");
    const QString warningMark = QStringLiteral("warning_amber");
    const QString dangerMark = QStringLiteral("error_outline");

    QList<Insight> list;
    QStringList offline, connecting;
    qsizetype connected = 0, errors = 0, stopped = 0, outdated = 0, reconnecting = 0;
    // A separate pass from figuresOf: offline and connecting entries keep their names for the
    // bracketed list, the other statuses only a count, and unknown statuses land in no bucket.
    for (const FleetEntry &entry : fleet) {
        if (entry.status == u"connected")
            ++connected;
        else if (entry.status == u"offline")
            offline.append(entry.vm);
        else if (entry.status == u"error")
            ++errors;
        else if (entry.status == u"agentStopped")
            ++stopped;
        else if (entry.status == u"updateRequired")
            ++outdated;
        else if (entry.status == u"reconnecting")
            ++reconnecting;
        else if (entry.status == u"connecting")
            connecting.append(entry.vm);
    }

    if (fleet.isEmpty()) {
        list.append({warningMark, warning, QStringLiteral("No VMs are registered yet.")});
    } else {
        const qsizetype total = fleet.size();
        // No connected machine turns this line into a warning: "0 of 4 VMs are currently connected
        // and available."
        list.append({connected > 0 ? okMark : warningMark, connected > 0 ? ok : warning,
                     QString::number(connected) + QStringLiteral(" of ") + vms(total) +
                         (connected == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                         QStringLiteral(" currently connected and available.")});
    }
    if (!offline.isEmpty()) {
        list.append({QStringLiteral("cloud_off"), warning,
                     vms(offline.size()) + QStringLiteral(" offline") + bracketedNames(offline) +
                         QLatin1Char('.')});
    }
    if (errors > 0) {
        list.append({dangerMark, danger,
                     vms(errors) + QStringLiteral(" reporting an agent error and ") +
                         (errors == 1 ? QStringLiteral("needs") : QStringLiteral("need")) +
                         QStringLiteral(" review.")});
    }
    if (stopped > 0) {
        list.append({dangerMark, danger,
                     vms(stopped) +
                         (stopped == 1 ? QStringLiteral(" has") : QStringLiteral(" have")) +
                         QStringLiteral(" a stopped monitoring agent.")});
    }
    if (outdated > 0) {
        list.append({QStringLiteral("system_update_alt"), warning,
                     vms(outdated) +
                         (outdated == 1 ? QStringLiteral(" needs") : QStringLiteral(" need")) +
                         QStringLiteral(" an agent update.")});
    }
    if (reconnecting > 0) {
        list.append({QStringLiteral("sync"), warning,
                     vms(reconnecting) + QStringLiteral(" currently reconnecting.")});
    }
    if (!connecting.isEmpty()) {
        list.append({QStringLiteral("hourglass_empty"), warning,
                     vms(connecting.size()) +
                         QStringLiteral(" still connecting and not yet available") +
                         bracketedNames(connecting) + QLatin1Char('.')});
    }
    // These two lines are appended every time, after the problem lines; the cut to maxInsights at
    // the end drops the latest lines first, so with enough problems they and the all-clear fall
    // off.
    list.append({QStringLiteral("verified_user"), ok,
                 QStringLiteral("All active stream connections are authorized via short-lived, "
                                "server-issued tickets (fail-closed).")});
    list.append({QStringLiteral("privacy_tip"), ok,
                 QStringLiteral("Two-way audio and remote control run only with owner policy AND "
                                "the employee's revocable consent; webcam, clipboard, and file "
                                "transfer are absent.")});
    // The all-clear needs a non-empty fleet with no problem bucket filled; unknown statuses do not
    // block it.
    if (!fleet.isEmpty() && errors + stopped + outdated + reconnecting == 0 && offline.isEmpty() &&
        connecting.isEmpty()) {
        list.append({okMark, ok, QStringLiteral("No system alerts require administrator review.")});
    }
    // An empty fleet gives three lines: the nothing-registered warning and the two fixed remarks.
    return list.mid(0, maxInsights);
}

Chip intelligenceChip(const QList<FleetEntry> &fleet)
{
    // Counts with figuresOf again, so the chip agrees with the attention count: 2 such entries
    // give "2 VMs need review".
    const Figures figures = figuresOf(fleet);
    const qsizetype attention = figures.attentionRows.size();
    if (attention > 0) {
        return {vms(attention) +
                    (attention == 1 ? QStringLiteral(" needs") : QStringLiteral(" need")) +
                    QStringLiteral(" review"),
                QStringLiteral("danger")};
    }
    const alerts::Health health = alerts::fleetHealth(fleet);
    // The raw tone is tested for "ok" before designTone maps it; an empty fleet that is not ok
    // shows "Nothing enrolled" rather than the health label.
    if (health.tone == u"ok")
        return {QStringLiteral("All systems operational"), QStringLiteral("success")};
    if (fleet.isEmpty())
        return {QStringLiteral("Nothing enrolled"), alerts::designTone(health.tone)};
    return {health.label, alerts::designTone(health.tone)};
}

} // namespace dashboard
