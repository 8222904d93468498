#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace fleet {

// Hands out one shared copy of each text it is given, so that equal texts of many entries
// take their memory once.
class TextPool
{
public:
    QString share(const QString &text)
    {
        if (text.isEmpty())
            return text;
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return *found;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
};

} // namespace fleet

// The console's view of one workstation, derived from the VM record the service answers. Every
// view of the fleet reads these fields.
struct FleetEntry
{
    QString id;
    QString employee;
    QString initials;
    QString dept;
    QString email;
    QString vm;
    QString vmId; // the short code shown as "VM ID"
    QString ip;
    QString os;
    QString agent;
    QString status; // console status: connected, connecting, reconnecting, agentStopped, …
    std::optional<QString> captureState;
    std::optional<QString> captureDetail;
    std::optional<double> cpu;
    std::optional<double> ram;
    QDateTime lastSeenUtc; // invalid when never seen; lastSeen() is its text
    // The display records as the service sent them, kept as compact JSON text: a parsed
    // document keeps room to grow in every part, several times what the text takes. Empty
    // when there are none; displayList() reads them.
    QByteArray displays;
    QString sourceResolution; // "1920x1080" as the agent reports it; empty when unknown
    QString enrollmentState;

    // The display records as a list of maps, for views.
    QVariantList displayList() const;
    // The last-seen time as local date and time text, or "Never". Made when a view reads it:
    // each conversion to local time costs more than all the other fields of a record.
    QString lastSeen() const;

    // Every field under its fleet-entry name; absent values are null. Adds the fixed fields
    // (`email`, `net`, `netLabel`, `hb`) and the status's label and tone.
    QVariantMap toVariantMap() const;

    // `texts`, when given, shares equal texts between the entries of one load (departments,
    // operating systems, versions… repeat across thousands of workstations).
    static FleetEntry fromRecord(const QJsonObject &record, fleet::TextPool *texts = nullptr);
};
// Every member is a pointer to shared data or a plain value, none pointing into the entry
// itself, so a list of entries grows by moving its memory instead of moving each entry (with
// ten thousand entries of 440 bytes that copy took a frame and more).
Q_DECLARE_TYPEINFO(FleetEntry, Q_RELOCATABLE_TYPE);

// The fixed shape of the fleet's statuses, capture states and load gauges.
namespace fleet {

// The console status of a service status ("Online" → "connected"); unknown texts are offline.
QString statusFromService(const QString &serviceStatus);
// "Connected", "Agent Stopped", …
QString statusLabel(const QString &status);
// The design tone of a status: success, warning, neutral, primary or danger.
QString statusTone(const QString &status);
// True while the status's dot pulses (connecting, reconnecting).
bool statusPulses(const QString &status);
// "Paused — screen locked", "Capture failed", "Starting…"; empty for other states.
QString captureStateLabel(const QString &captureState);

// First letters of the first two words of the name, upper-cased; "?" when there are none.
QString initialsOf(const QString &employeeName);
// The time as local date and time text, "Never" when it is not valid.
QString lastSeenText(const QDateTime &utc);

// One load value (CPU, RAM, network) read against an upper and a lower threshold.
struct LoadGauge
{
    QString text;    // "42%" or "—"
    QString verdict; // "High", "Moderate", "Normal" or "Not reported"
    QString tone;    // danger, warning, primary; neutral when not reported
    bool hasBar = false;
    int percent = 0; // rounded; 0 when not reported

    QVariantMap toVariantMap() const;
};

inline constexpr double cpuUpper = 80, cpuLower = 60;
inline constexpr double netUpper = 80, netLower = 60;
// The machine list and its metrics tab read RAM against these…
inline constexpr double ramListUpper = 85, ramListLower = 70;
// …the machine detail header and the dashboard's cards against the CPU ones.
inline constexpr double ramCardUpper = 80, ramCardLower = 60;

LoadGauge loadGauge(std::optional<double> value, double upper, double lower);

} // namespace fleet
