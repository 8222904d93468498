/*
 * Builds the console's alert list, fleet health and toast texts from plain inputs and holds no
 * state of its own. synthesize reads the lockout and maintenance lists, the break summaries keyed
 * by fleet entry id, the live status and each fleet entry's status. It adds at most one alert per
 * kind, in the order of its calls, each with a counted title and a body of joined names.
 * fleetHealth ranks the statuses into one label and tone, and the small text helpers format
 * durations, counts, panel cases and break toasts.
 */
#include "live/console_alerts.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace alerts {

namespace {

// Matched exactly, case included, against a fleet entry's capture state.
const QString captureFailed = QStringLiteral("CaptureFailed");

// "1 machine is" / "3 machines are"
QString counted(qsizetype n, const QString &singular, const QString &plural)
{
    // Example: counted(1, "machine is", "machines are") gives "1 machine is"; zero and every other
    // count take the plural.
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

// The name of a locked or maintenance workstation: its fleet entry's employee, else its
// machine name, else the list's employee name, else its id.
QString watchedName(const QVariantMap &item, const QList<FleetEntry> &fleet)
{
    // Stops at the first fleet entry with this id, so a later entry with the same id is never
    // consulted; an entry with neither name falls through to the listed name.
    const QString vmId = item.value(QStringLiteral("vmId")).toString();
    for (const FleetEntry &entry : fleet) {
        if (entry.id != vmId)
            continue;
        if (!entry.employee.isEmpty())
            return entry.employee;
        if (!entry.vm.isEmpty())
            return entry.vm;
        break;
    }
    const QString listed = item.value(QStringLiteral("employeeName")).toString();
    return listed.isEmpty() ? vmId : listed;
}

// One name per workstation: several open violations of one machine are still one machine.
QStringList watchedNames(const QVariantList &list, const QList<FleetEntry> &fleet)
{
    QStringList names;
    QSet<QString> seen;
    // Items are keyed by vmId, so two violations on one machine yield one name, taken from the
    // first item; items with no vmId all share the empty key and count as one.
    for (const QVariant &value : list) {
        const QVariantMap item = value.toMap();
        const QString vmId = item.value(QStringLiteral("vmId")).toString();
        if (seen.contains(vmId))
            continue;
        seen.insert(vmId);
        names.append(watchedName(item, fleet));
    }
    return names;
}

bool isCaptureFailed(const FleetEntry &entry)
{
    // A missing capture state never counts as failed.
    return entry.captureState && *entry.captureState == captureFailed;
}

} // namespace

QString durationText(double seconds)
{
    // The negated comparison also sends NaN here. Example: 89 s rounds to 1 min; 5400 s is 90 min
    // and prints as "1 h 30 min"; 3590 s rounds to 60 min and prints as "1 h".
    if (!(seconds >= 60))
        return QStringLiteral("under 1 min");
    const qint64 minutes = qint64(std::llround(seconds / 60));
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return QString::number(rest) + QStringLiteral(" min");
    if (rest == 0)
        return QString::number(hours) + QStringLiteral(" h");
    return QString::number(hours) + QStringLiteral(" h ") + QString::number(rest) +
           QStringLiteral(" min");
}

QString joinNames(const QStringList &names)
{
    // Example: five names give "a, b, c and 2 more"; three or fewer are joined with no suffix.
    const QString shown = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() <= 3)
        return shown;
    return shown + QStringLiteral(" and ") + QString::number(names.size() - 3) +
           QStringLiteral(" more");
}

QString iconOf(const QString &kind)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("tamperLockout"), QStringLiteral("lock")},
        {QStringLiteral("maintenanceMode"), QStringLiteral("remove_moderator")},
        {QStringLiteral("liveStatusDown"), QStringLiteral("cell_tower")},
        {QStringLiteral("captureFailed"), QStringLiteral("visibility_off")},
        {QStringLiteral("vmError"), QStringLiteral("warning")},
        {QStringLiteral("vmSilent"), QStringLiteral("block")},
        {QStringLiteral("agentUpdate"), QStringLiteral("download")},
        {QStringLiteral("breakOverstay"), QStringLiteral("coffee")},
        {QStringLiteral("breakActive"), QStringLiteral("coffee")},
    };
    // Kinds not in the table fall back to the generic notifications icon.
    return icons.value(kind, QStringLiteral("notifications"));
}

QVariantMap Alert::toVariantMap() const
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("icon"), iconOf(kind)},
            {QStringLiteral("severity"), severity},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body}};
}

QList<Alert> synthesize(const Inputs &inputs)
{
    static const QList<FleetEntry> noFleet;
    // A null fleet pointer is treated as an empty fleet.
    const QList<FleetEntry> &fleet = inputs.fleet ? *inputs.fleet : noFleet;
    QList<Alert> list;
    // Each call appends one alert, so the order of the calls below is the order the alerts are
    // shown in.
    const auto add = [&list](const char *kind, const char *severity, QString title, QString body) {
        list.append({QString::fromLatin1(kind), QString::fromLatin1(severity), std::move(title),
                     std::move(body)});
    };

    const QStringList locked = watchedNames(inputs.lockouts, fleet);
    if (!locked.isEmpty()) {
        add("tamperLockout", "error",
            counted(locked.size(), QStringLiteral("machine is"), QStringLiteral("machines are")) +
                QStringLiteral(" locked for a tamper violation"),
            joinNames(locked));
    }
    const QStringList maintained = watchedNames(inputs.maintenance, fleet);
    if (!maintained.isEmpty()) {
        add("maintenanceMode", "warning",
            counted(maintained.size(), QStringLiteral("machine has"),
                    QStringLiteral("machines have")) +
                QStringLiteral(" protection suspended (maintenance mode)"),
            joinNames(maintained));
    }

    // Only fleet entries are looked up in the break summaries, so a summary for an id outside the
    // fleet raises nothing; an overstaying break counts as over and not also as on break.
    QStringList over;
    QStringList onBreak;
    for (const FleetEntry &entry : fleet) {
        const QVariantMap summary = inputs.breakSummary.value(entry.id).toMap();
        if (!summary.value(QStringLiteral("onBreak")).toBool())
            continue;
        // The employee name when set, otherwise the machine name.
        const QString name = entry.employee.isEmpty() ? entry.vm : entry.employee;
        if (summary.value(QStringLiteral("activeBreakIsOverstay")).toBool())
            over.append(name);
        else
            onBreak.append(name);
    }
    if (!over.isEmpty()) {
        add("breakOverstay", "warning",
            counted(over.size(), QStringLiteral("employee is"), QStringLiteral("employees are")) +
                QStringLiteral(" over their break"),
            joinNames(over));
    }
    if (!onBreak.isEmpty()) {
        add("breakActive", "info",
            counted(onBreak.size(), QStringLiteral("employee is"),
                    QStringLiteral("employees are")) +
                QStringLiteral(" on a break"),
            joinNames(onBreak));
    }

    // Only the exact value "down" raises this alert; connecting, live and reconnecting do not.
    if (inputs.liveStatus == u"down") {
        add("liveStatusDown", "error", QStringLiteral("Live status is not updating"),
            QStringLiteral("Statuses on this page are as of the last successful update, not "
                           "now."));
    }

    QStringList capture, failing, silent, outdated;
    std::optional<QString> detail;
    for (const FleetEntry &entry : fleet) {
        // A capture failure takes precedence over an error status, so an entry lands in at most
        // one of those two alerts, while the silent and outdated checks below run for every entry
        // regardless.
        if (isCaptureFailed(entry)) {
            capture.append(entry.vm);
            // Only the first non-empty capture detail in fleet order is kept, and it is appended
            // to the body after a dash, for example "pc-1, pc-2 — " followed by that detail.
            if (!detail && entry.captureDetail && !entry.captureDetail->isEmpty())
                detail = entry.captureDetail;
        } else if (entry.status == u"error") {
            failing.append(entry.vm);
        }
        if (entry.status == u"offline" || entry.status == u"agentStopped")
            silent.append(entry.vm);
        else if (entry.status == u"updateRequired")
            outdated.append(entry.vm);
    }
    if (!capture.isEmpty()) {
        QString body = joinNames(capture);
        if (detail)
            body += QStringLiteral(" — ") + *detail;
        add("captureFailed", "error",
            QStringLiteral("Screen capture failed on ") +
                counted(capture.size(), QStringLiteral("machine"), QStringLiteral("machines")),
            body);
    }
    if (!failing.isEmpty()) {
        add("vmError", "error",
            counted(failing.size(), QStringLiteral("machine is"), QStringLiteral("machines are")) +
                QStringLiteral(" reporting an error"),
            joinNames(failing));
    }
    if (!silent.isEmpty()) {
        add("vmSilent", "warning",
            counted(silent.size(), QStringLiteral("machine is"), QStringLiteral("machines are")) +
                QStringLiteral(" not reporting"),
            joinNames(silent));
    }
    if (!outdated.isEmpty()) {
        add("agentUpdate", "warning",
            counted(outdated.size(), QStringLiteral("agent needs"), QStringLiteral("agents need")) +
                QStringLiteral(" updating"),
            joinNames(outdated));
    }
    return list;
}

Health fleetHealth(const QList<FleetEntry> &fleet)
{
    // An empty fleet gets the neutral tone rather than ok.
    if (fleet.isEmpty())
        return {QStringLiteral("No VMs enrolled"), QStringLiteral("neutral")};
    qsizetype attention = 0, offline = 0, connecting = 0, connected = 0;
    for (const FleetEntry &entry : fleet) {
        const QString &s = entry.status;
        // Statuses outside these lists add to none of the four counts.
        if (s == u"error" || s == u"agentStopped" || s == u"updateRequired")
            ++attention;
        else if (s == u"offline")
            ++offline;
        else if (s == u"connecting" || s == u"reconnecting")
            ++connecting;
        else if (s == u"connected")
            ++connected;
    }
    // The worst category present decides: attention, then offline, then connecting. Example: 1
    // error and 3 offline give "1 needs attention" with tone danger.
    if (attention > 0) {
        return {QString::number(attention) + (attention == 1 ? QStringLiteral(" needs attention")
                                                             : QStringLiteral(" need attention")),
                QStringLiteral("danger")};
    }
    if (offline > 0)
        return {QString::number(offline) + QStringLiteral(" offline"), QStringLiteral("warning")};
    if (connecting > 0) {
        return {QString::number(connecting) + QStringLiteral(" connecting"),
                QStringLiteral("warning")};
    }
    // Example: 12 connected entries give "12 VMs healthy" with tone ok; one gives "1 VM healthy".
    return {QString::number(connected) +
                (connected == 1 ? QStringLiteral(" VM healthy") : QStringLiteral(" VMs healthy")),
            QStringLiteral("ok")};
}

QString designTone(const QString &healthTone)
{
    return healthTone == u"ok" ? QStringLiteral("success") : healthTone;
}

PanelCase panelCase(bool loadFailed, bool loading, qsizetype fleetSize, qsizetype alertCount)
{
    if (loadFailed)
        return PanelCase::LoadError;
    // Checking applies only while nothing has arrived yet; a load running while entries are
    // already present falls through to the alert count.
    if (loading && fleetSize == 0)
        return PanelCase::Checking;
    if (alertCount == 0)
        return PanelCase::NothingToReport;
    return PanelCase::Alerts;
}

QString panelCaseName(PanelCase panelCase)
{
    switch (panelCase) {
    case PanelCase::LoadError:
        return QStringLiteral("loadError");
    case PanelCase::Checking:
        return QStringLiteral("checking");
    case PanelCase::NothingToReport:
        return QStringLiteral("nothingToReport");
    case PanelCase::Alerts:
        // Alerts breaks out of the switch so that the function returns on every path, also for a
        // value outside the enum.
        break;
    }
    return QStringLiteral("alerts");
}

QString checkedText(qsizetype machines)
{
    // Example: 1 gives "1 machine checked · no one on break."; any other count takes "machines".
    return QString::number(machines) +
           (machines == 1 ? QStringLiteral(" machine") : QStringLiteral(" machines")) +
           QStringLiteral(" checked · no one on break.");
}

QString bellHint(qsizetype alertCount)
{
    if (alertCount == 0)
        return QStringLiteral("Notifications");
    return QString::number(alertCount) +
           (alertCount == 1 ? QStringLiteral(" notification") : QStringLiteral(" notifications"));
}

std::optional<ToastText> breakToastText(const QVariantMap &event)
{
    const QString kind = event.value(QStringLiteral("kind")).toString();
    const QString who = event.value(QStringLiteral("who")).toString();
    const double planned = event.value(QStringLiteral("plannedDurationSeconds")).toDouble();
    // Kinds match case-sensitively; a missing planned duration reads as 0 and prints as "under 1
    // min".
    if (kind == u"Started") {
        return ToastText{kind, QStringLiteral("Break started"),
                         who + QStringLiteral(" started a ") + durationText(planned) +
                             QStringLiteral(" break")};
    }
    if (kind == u"Overstay") {
        const double elapsed = event.value(QStringLiteral("elapsedSeconds")).toDouble();
        // Example: elapsed 1900 s and planned 900 s give the name followed by " — on break 32 min
        // (planned 15 min)".
        return ToastText{kind, QStringLiteral("Break running over"),
                         who + QStringLiteral(" — on break ") + durationText(elapsed) +
                             QStringLiteral(" (planned ") + durationText(planned) +
                             QLatin1Char(')')};
    }
    return std::nullopt;
}

} // namespace alerts
