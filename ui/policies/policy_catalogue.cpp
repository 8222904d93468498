/*
 * Holds the fixed catalogue behind the policy and privacy pages: the capabilities with their
 * group, key, label and description, the group headings, the privacy rows and the side-card texts.
 * Small helpers read a toggles object against that catalogue. Each table is a function-local
 * static, built on first use and returned by reference, so all callers share one copy for the
 * program's life. A helper counts a capability as on only when its toggle is the JSON value true,
 * and the counts leave out maintenance mode. Privacy rows reach the toggles through their policy
 * key and fall back to a built-in default when there is no key or no toggles.
 */
#include "policies/policy_catalogue.h"

#include <QJsonValue>

#include <cmath>

namespace policy_catalogue {

// Seventeen capabilities, in the order that keys(), enabledCount(), differs() and normalised()
// walk them. Entries of one group sit together, and the groups run in the same order as
// groupTitles(), with each group string spelled exactly as it is there. The final boolean is true
// for five entries: device lockdown, audio, remote control, microphone and maintenance mode.
const QList<Capability> &capabilities()
{
    // Built once, on the first call, under the language's thread-safe rule for local statics;
    // later calls reuse the same list.
    static const QList<Capability> list{
        {QStringLiteral("Screen monitoring"), QStringLiteral("screenStreaming"),
         QStringLiteral("Live screen streaming"),
         QStringLiteral("Real-time view of the employee screen in the monitoring grid."), false},
        {QStringLiteral("Screen monitoring"), QStringLiteral("screenRecording"),
         QStringLiteral("Screen recording"),
         QStringLiteral("Record 2-minute clips every 12 minutes to storage for later review. Stops "
                        "nightly 9:00 PM – 2:00 AM Eastern unless Night recording is on."),
         false},
        {QStringLiteral("Screen monitoring"), QStringLiteral("nightRecording"),
         QStringLiteral("Night recording (9 PM – 2 AM Eastern)"),
         QStringLiteral("Keep recording through the nightly no-recording window. Off by default; "
                        "only applies while Screen recording is on."),
         false},
        {QStringLiteral("Screen monitoring"), QStringLiteral("activityLogging"),
         QStringLiteral("Activity logging"),
         QStringLiteral("Track the active application and website, with time spent."), false},
        {QStringLiteral("Screen monitoring"), QStringLiteral("periodicScreenshots"),
         QStringLiteral("Periodic screenshots"),
         QStringLiteral("Capture labelled task screenshots that feed the daily report."), false},
        {QStringLiteral("Access & device control"), QStringLiteral("urlFiltering"),
         QStringLiteral("URL / website filtering"),
         QStringLiteral("Block the listed websites in every Chromium browser. Allowed entries are "
                        "exceptions underneath a broader block, not a permit-list."),
         false},
        {QStringLiteral("Access & device control"), QStringLiteral("gitHubAccountRestriction"),
         QStringLiteral("GitHub account restriction"),
         QStringLiteral("Allow only approved VeltraTeam GitHub identities."), false},
        {QStringLiteral("Access & device control"), QStringLiteral("deviceLockdown"),
         QStringLiteral("Device lockdown"),
         QStringLiteral(
             "Stop the listed applications from launching, and optionally close the in-Windows "
             "routes to firmware and recovery settings. Does not lock the BIOS itself."),
         true},
        {QStringLiteral("Access & device control"), QStringLiteral("blockedApplicationReporting"),
         QStringLiteral("Unauthorized app reporting"),
         QStringLiteral(
             "Report personal apps seen running. Off pauses reporting without clearing the list."),
         false},
        {QStringLiteral("Two-way interaction"), QStringLiteral("audio"),
         QStringLiteral("Audio channel"),
         QStringLiteral("Owner can speak to, and listen to, the employee. Also needs the "
                        "employee's consent — this toggle alone does nothing."),
         true},
        {QStringLiteral("Two-way interaction"), QStringLiteral("remoteControl"),
         QStringLiteral("Remote screen control"),
         QStringLiteral("Take over the cursor and keyboard, AnyDesk-style. Also needs the "
                        "employee's consent — this toggle alone does nothing."),
         true},
        {QStringLiteral("Two-way interaction"), QStringLiteral("twoWayChat"),
         QStringLiteral("Two-way text chat"),
         QStringLiteral("Type messages to the employee, who sees a chat window on their machine "
                        "and can type back. No microphone."),
         false},
        {QStringLiteral("Two-way interaction"), QStringLiteral("microphone"),
         QStringLiteral("Microphone voice call"),
         QStringLiteral(
             "Opens the employee's microphone during a call they join. Also needs the employee's "
             "consent AND recorded legal sign-off — this toggle alone does nothing."),
         true},
        {QStringLiteral("Protection"), QStringLiteral("antiTamper"),
         QStringLiteral("Anti-tamper protection"),
         QStringLiteral("Alert on, and resist, agent-removal attempts."), false},
        {QStringLiteral("Protection"), QStringLiteral("violationLockout"),
         QStringLiteral("Violation lockout"),
         QStringLiteral("Full-screen policy notice on personal-account access."), false},
        {QStringLiteral("Protection"), QStringLiteral("maintenanceMode"),
         QStringLiteral("Maintenance mode (release lock)"),
         QStringLiteral(
             "Turn ON to release a stuck tamper lock and let an admin work on this machine without "
             "being locked out; new locks are suppressed while on. Turn OFF to resume protection. "
             "The machine must still be online for this to reach it."),
         true},
        {QStringLiteral("Intelligence"), QStringLiteral("aiDailyReport"),
         QStringLiteral("AI end-of-day report"),
         QStringLiteral("Summarise each employee's tasks, sites and apps."), false},
    };
    // A reference to the static is returned, so the list is not copied here and stays valid after
    // the call.
    return list;
}

// The five headings, in the order their capabilities run in capabilities(). The two tables spell
// the titles separately, so renaming a group means changing it in both places.
const QStringList &groupTitles()
{
    static const QStringList titles{QStringLiteral("Screen monitoring"),
                                    QStringLiteral("Access & device control"),
                                    QStringLiteral("Two-way interaction"),
                                    QStringLiteral("Protection"), QStringLiteral("Intelligence")};
    return titles;
}

// Builds a fresh list on each call, holding the seventeen keys in catalogue order from
// "screenStreaming" to "aiDailyReport".
QStringList keys()
{
    QStringList list;
    for (const Capability &c : capabilities())
        list.append(c.key);
    return list;
}

// A linear scan with case-sensitive comparison, so "Audio", an empty key, or any extra key a
// toggles object carries beyond the catalogue is not a capability.
bool isCapability(const QString &key)
{
    for (const Capability &c : capabilities())
        if (c.key == key)
            return true;
    return false;
}

// The one key the counts skip. It must match the maintenance entry's key in capabilities()
// exactly; otherwise enabledCount() would count that entry while countedTotal() still subtracts
// one.
QString maintenanceKey()
{
    return QStringLiteral("maintenanceMode");
}

// Every capability except maintenance mode: 17 − 1 = 16. The subtraction assumes exactly one
// maintenance entry, and the list holds exactly one.
int countedTotal()
{
    return int(capabilities().size()) - 1;
}

// Only a JSON true counts. A missing key, false, null, the string "true" or the number 1 all read
// as off.
bool isOn(const QJsonObject &toggles, const QString &key)
{
    const QJsonValue value = toggles.value(key);
    return value.isBool() && value.toBool();
}

// Counts the catalogue capabilities that are on, skipping maintenance mode and ignoring keys
// outside the catalogue: {screenStreaming: true, maintenanceMode: true, audio: "yes", extra: true}
// gives 1.
int enabledCount(const QJsonObject &toggles)
{
    int count = 0;
    // The comparison against maintenanceKey() is by value, so the maintenance entry is skipped
    // wherever it sits in the list.
    for (const Capability &c : capabilities())
        if (c.key != maintenanceKey() && isOn(toggles, c.key))
            ++count;
    return count;
}

// The 100.0 makes this a floating-point division, and std::lround rounds halves away from zero: 5
// gives 31.25 → 31, 6 gives 37.5 → 38, and 16 gives 100. The input is not clamped, so a count
// above 16 yields more than 100. The divisor stays at least 1 while the list has two or more
// entries.
int enabledPercent(int enabled)
{
    return int(std::lround(100.0 * enabled / countedTotal()));
}

// Uses the same denominator as enabledPercent(), so 5 gives "5 of 16 capabilities enabled".
QString enabledText(int enabled)
{
    return QStringLiteral("%1 of %2 capabilities enabled").arg(enabled).arg(countedTotal());
}

// True only when maintenance mode is on together with anti-tamper or violation lockout.
// Maintenance on with both protections off gives false, and so does either protection on without
// maintenance.
bool protectionSuspended(const QJsonObject &toggles)
{
    return isOn(toggles, maintenanceKey()) && (isOn(toggles, QStringLiteral("antiTamper")) ||
                                               isOn(toggles, QStringLiteral("violationLockout")));
}

// Compares only the catalogue keys, each read through isOn(), so extra entries and non-boolean
// values are ignored. {audio: "on"} and {} do not differ, because both read audio as off, whereas
// {audio: true} and {} do.
bool differs(const QJsonObject &a, const QJsonObject &b)
{
    for (const Capability &c : capabilities())
        if (isOn(a, c.key) != isOn(b, c.key))
            return true;
    return false;
}

// Keeps every entry, unknown keys included, then writes all seventeen catalogue keys as booleans.
// For example, {audio: 1, extra: 3} becomes {audio: false, extra: 3} plus the other sixteen keys
// set to false.
QJsonObject normalised(const QJsonObject &toggles)
{
    QJsonObject set = toggles;
    // Each value is read from the original toggles rather than from the copy being written, and
    // insert overwrites an existing key in place.
    for (const Capability &c : capabilities())
        set.insert(c.key, isOn(toggles, c.key));
    return set;
}

// Constant text that reads no toggles. The editor variant below names audio and remote control in
// particular.
QString sensitivePageHint()
{
    return QStringLiteral(
        "Sensitive capability — cover it in your signed monitoring policy before enabling.");
}

QString sensitiveEditorHint()
{
    return QStringLiteral(
        "Sensitive capability — for audio and remote control the employee must also have "
        "consented.");
}

QString sensitiveBadge()
{
    return QStringLiteral("SENSITIVE");
}

// Constant text that states the condition protectionSuspended() checks: maintenance mode on while
// anti-tamper or violation lockout is on.
QString maintenanceQuestion()
{
    return QStringLiteral(
        "Maintenance mode is ON. It releases any tamper lock on this machine and suppresses new "
        "ones, so Anti-Tamper / Violation lockout will NOT protect it while maintenance mode "
        "stays on. Save anyway?");
}

// Nine rows. The third field is the policy key: five rows carry one, and each of those is a
// capability key. The row keyed "audioRecording" reads the "audio" toggle. The other four rows
// leave the policy key empty, and only the employee notice row is on by default.
const QList<PrivacyRow> &privacyRows()
{
    // Built once on first use and shared by reference, like the capability list.
    static const QList<PrivacyRow> rows{
        {QStringLiteral("employeeNotice"),
         QStringLiteral("Employee Monitoring Notice"),
         QString(),
         true,
         QStringLiteral(
             "The agent shows a one-time notice when it starts on the employee's desktop, and "
             "keeps a tray icon visible for the whole session that changes appearance whenever an "
             "administrator is actively viewing the screen. There is no click-through "
             "acknowledgement, and the notice is not recorded."),
         {{QStringLiteral("Notice at agent start"), QStringLiteral("Yes — tray balloon")},
          {QStringLiteral("Ongoing indicator"), QStringLiteral("Tray icon, changes while viewed")},
          {QStringLiteral("Acknowledgement"), QStringLiteral("Not implemented")},
          {QStringLiteral("Notice audit-logged"), QStringLiteral("No")}},
         QStringLiteral("Meets spec 5.5 (visible notice and ongoing indicator). Does NOT meet spec "
                        "14's written employee acknowledgement — that has to be obtained outside "
                        "this product, and this page previously implied otherwise.")},
        {QStringLiteral("screenRecording"),
         QStringLiteral("Screen Recording"),
         QStringLiteral("screenRecording"),
         false,
         QStringLiteral(
             "Available, governed by the owner's monitoring policy. When the Screen Recording "
             "policy is on, the agent records the viewed screen in fixed-length segments and "
             "uploads them to the server, where authorized administrators can play them back for "
             "later review. Video only — audio is never recorded. Segments are stored on the "
             "server (not on the employee's machine) and swept on a retention schedule; deletion "
             "is restricted to Super Administrators. The on-machine notice states that sessions "
             "may be recorded."),
         {{QStringLiteral("Status"), QStringLiteral("Available — owner policy controlled")},
          {QStringLiteral("What is recorded"), QStringLiteral("Screen video only (no audio)")},
          {QStringLiteral("Stored"), QStringLiteral("On the server, retention-swept")},
          {QStringLiteral("Playback / delete"),
           QStringLiteral("Authorized admins; delete is Super Admin only")}},
         QStringLiteral(
             "Disclosed: recording runs only while the owner's Screen Recording policy is enabled, "
             "and the employee's on-machine notice states that sessions may be recorded.")},
        {QStringLiteral("audioRecording"),
         QStringLiteral("Audio (Listen & Talk)"),
         QStringLiteral("audio"),
         false,
         QStringLiteral(
             "Consent-gated, two-way. During a live session an authorized administrator can listen "
             "to this machine's audio AND speak to it (play audio through its speakers) — but only "
             "when the owner's monitoring policy enables it AND the employee has granted their own "
             "consent from the employee portal, which they can withdraw at any time. 'Listen' "
             "captures the machine's own audio output (loopback) only — the machine's microphone "
             "is never opened. Audio is never written to disk. The administrator's microphone is "
             "opened only on the dashboard, and only while they are actively talking "
             "(push-to-talk): it is acquired when they press Talk and released the moment they "
             "stop, so it is never held open across a session they are not speaking into."),
         {{QStringLiteral("Listen & talk"), QStringLiteral("Owner policy AND employee consent")},
          {QStringLiteral("What is captured"),
           QStringLiteral("Machine audio output (loopback) — never its microphone")},
          {QStringLiteral("Recording to disk"), QStringLiteral("Not implemented")},
          {QStringLiteral("Employee can withdraw"),
           QStringLiteral("Yes — takes effect within one agent poll")},
          {QStringLiteral("Enforced at"), QStringLiteral("Server signaling boundary")}},
         QStringLiteral("Disclosed and consent-gated: two-way audio runs only with the employee's "
                        "revocable consent. The monitored machine's microphone is never opened, "
                        "and audio recording to disk remains excluded.")},
        {QStringLiteral("remoteControl"),
         QStringLiteral("Remote Control"),
         QStringLiteral("remoteControl"),
         false,
         QStringLiteral(
             "Consent-gated. During a live session an authorized administrator can move this "
             "machine's mouse and use its keyboard — but only when the owner's monitoring policy "
             "enables it AND the employee has granted their own consent from the employee portal, "
             "which they can withdraw at any time. Clipboard access, file transfer and command "
             "execution remain excluded; only mouse and keyboard input are carried."),
         {{QStringLiteral("Input"), QStringLiteral("Owner policy AND employee consent")},
          {QStringLiteral("Scope"), QStringLiteral("Mouse and keyboard only")},
          {QStringLiteral("Clipboard / file transfer / shell"), QStringLiteral("Not present")},
          {QStringLiteral("Employee can withdraw"),
           QStringLiteral("Yes — stops on the next input message")}},
         QStringLiteral("Disclosed and consent-gated: remote input runs only with the employee's "
                        "revocable consent, enforced at the server. Clipboard, file transfer and "
                        "command-and-control remain excluded.")},
        {QStringLiteral("twoWayChat"),
         QStringLiteral("Two-Way Text Chat"),
         QStringLiteral("twoWayChat"),
         false,
         QStringLiteral(
             "Available, governed by the owner's monitoring policy. When Two-Way Text Chat is on, "
             "an authorized administrator watching a live session can type messages to the "
             "employee, who sees a chat window on their own machine and can type back. Text only — "
             "no microphone or camera is involved and nothing is captured from the machine; the "
             "employee is the sole author of anything they send. Messages are relayed over the "
             "signaling channel and their content is not stored — only the fact that the channel "
             "was used in a session is audited. Owner-gated, not consent-gated: unlike audio and "
             "remote control it captures nothing off the machine, so it carries no separate "
             "per-employee consent. The on-machine notice states that an administrator may open a "
             "chat window."),
         {{QStringLiteral("Status"), QStringLiteral("Available — owner policy controlled")},
          {QStringLiteral("What is used"), QStringLiteral("Text only — no microphone or camera")},
          {QStringLiteral("Direction"),
           QStringLiteral("Two-way: operator types, employee replies")},
          {QStringLiteral("Message content stored"),
           QStringLiteral("No — only that chat was used is audited")}},
         QStringLiteral(
             "Disclosed: two-way text chat runs only while the owner's Two-Way Text Chat policy is "
             "enabled, and the employee's on-machine notice states an administrator may open a "
             "chat window. No microphone is used and message content is not stored.")},
        {QStringLiteral("microphone"),
         QStringLiteral("Microphone Voice Call"),
         QStringLiteral("microphone"),
         false,
         QStringLiteral(
             "The only capability that opens the monitored machine's MICROPHONE, so it is the most "
             "heavily fenced in the product and is OFF by default. It runs only when ALL of these "
             "hold: the owner's Microphone policy is on, the employee has granted their own "
             "microphone consent (separate from the loopback audio consent, and withdrawable at "
             "any time), AND the deployment has recorded legal sign-off in server configuration. "
             "Even then the microphone opens only inside a call the employee has actively joined, "
             "with a visible live-microphone indicator and their own mute / hang-up — never "
             "silently. No audio is written to disk. The legal-sign-off gate exists because "
             "recording a person's voice can require all-party consent and is treated as sensitive "
             "personal data in many places; until it is recorded, the microphone cannot be opened "
             "by policy and consent toggles alone."),
         {{QStringLiteral("What it opens"),
           QStringLiteral("The machine's microphone — only inside a joined call")},
          {QStringLiteral("Gates (all required)"),
           QStringLiteral("Owner policy AND employee consent AND recorded legal sign-off")},
          {QStringLiteral("Employee controls"),
           QStringLiteral("Joins the call, sees a live-mic indicator, can mute / hang up")},
          {QStringLiteral("Recording to disk"), QStringLiteral("Never")},
          {QStringLiteral("Default"), QStringLiteral("Off — legal sign-off not recorded")}},
         QStringLiteral("Disclosed and multiply-gated. The microphone cannot open until legal "
                        "sign-off is recorded for the deployment, and then only with the owner's "
                        "policy, the employee's revocable consent, and the employee actively "
                        "joining a call. Voice recording to disk remains excluded.")},
        {QStringLiteral("webcamAccess"),
         QStringLiteral("Webcam Access"),
         QString(),
         false,
         QStringLiteral("Not implemented. The agent captures the desktop only and never enumerates "
                        "or opens a camera device."),
         {{QStringLiteral("Status"), QStringLiteral("Not implemented")},
          {QStringLiteral("Present in agent"), QStringLiteral("No")},
          {QStringLiteral("Present in protocol"), QStringLiteral("No")},
          {QStringLiteral("Excluded by"), QStringLiteral("Specification 24")}},
         QStringLiteral("Excluded by specification 24 (webcam or microphone access).")},
        {QStringLiteral("personalDevice"),
         QStringLiteral("Personal Device Monitoring"),
         QString(),
         false,
         QStringLiteral(
             "Not supported. The agent is installed on company-provided virtual machines as part "
             "of their build; there is no enrollment path for employee-owned hardware."),
         {{QStringLiteral("Status"), QStringLiteral("Not supported")},
          {QStringLiteral("Scope"), QStringLiteral("Company-provided VMs only")},
          {QStringLiteral("BYOD enrollment path"), QStringLiteral("None")},
          {QStringLiteral("Enforcement"), QStringLiteral("Deployment model")}},
         QStringLiteral(
             "Monitoring is limited to company-provided VMs by how the agent is deployed.")},
        {QStringLiteral("clipboardMonitoring"),
         QStringLiteral("Clipboard Monitoring"),
         QString(),
         false,
         QStringLiteral(
             "Not implemented. Monitoring is view-only: the agent captures screen pixels and sends "
             "nothing else. Clipboard contents are never read, stored, or transmitted."),
         {{QStringLiteral("Status"), QStringLiteral("Not implemented")},
          {QStringLiteral("Data captured"), QStringLiteral("Screen pixels only")},
          {QStringLiteral("Present in agent"), QStringLiteral("No")},
          {QStringLiteral("Excluded by"), QStringLiteral("Specification 24")}},
         QStringLiteral(
             "Excluded by specification 24, alongside file transfer and command-and-control.")},
    };
    // Returned by reference, so the rows are not copied per caller.
    return rows;
}

// The toggle decides only when the row has a policy key and toggles were given; otherwise
// defaultOn decides. So the employee notice row reads on and the webcam row reads off whatever the
// toggles say. The audio row reads off when there are no toggles, and follows {audio: true} once
// toggles are present.
bool privacyRowEnabled(const PrivacyRow &row, const std::optional<QJsonObject> &globalToggles)
{
    if (!row.policyKey.isEmpty() && globalToggles)
        return isOn(*globalToggles, row.policyKey);
    return row.defaultOn;
}

// Disabled is checked first. Among the enabled rows, only the employee notice gets the longer
// pill, matched against its key exactly through a UTF-16 literal.
QString privacyPill(const PrivacyRow &row, bool enabled)
{
    if (!enabled)
        return QStringLiteral("Disabled");
    if (row.key == u"employeeNotice")
        return QStringLiteral("Enabled and Required");
    return QStringLiteral("Enabled");
}

// Depends only on whether the policy key is empty. The four rows without one (notice, webcam,
// personal device, clipboard) read "Policy locked", and the five tied to a toggle point to the
// Policies page, even when no toggles are loaded.
QString privacyRowHint(const PrivacyRow &row)
{
    return row.policyKey.isEmpty() ? QStringLiteral("Policy locked")
                                   : QStringLiteral("Set on the Policies page");
}

// Filled positionally, so each text lands in whichever SideCards member comes next in declaration
// order. Reordering members of matching types would move the texts without any compile error.
const SideCards &sideCards()
{
    static const SideCards cards{
        QStringLiteral("Capabilities & Restrictions"),
        QStringLiteral("CONSENT-GATED"),
        {QStringLiteral("Audio — two-way listen & talk"),
         QStringLiteral("Remote mouse & keyboard control")},
        QStringLiteral("EXCLUDED BY DESIGN"),
        {QStringLiteral("Clipboard access"), QStringLiteral("File transfer"),
         QStringLiteral("Webcam monitoring"), QStringLiteral("Audio recording to disk"),
         QStringLiteral("Hidden or stealth monitoring")},
        QStringLiteral("Compliance Status"),
        {{QStringLiteral("GDPR Art. 13"), QStringLiteral("Compliant")},
         {QStringLiteral("CCPA Disclosure"), QStringLiteral("Compliant")},
         {QStringLiteral("Audit Logging"), QStringLiteral("Compliant")}},
        QStringLiteral("Consent Framework"),
        QStringLiteral("Compliant"),
        QStringLiteral("Review needed"),
        QStringLiteral("VeltraTeam is designed exclusively for authorized monitoring of "
                       "company-provided virtual machines. All monitoring is transparent and "
                       "disclosed to employees.")};
    // The same static object is returned each time, so its texts stay valid for the program's
    // life.
    return cards;
}

} // namespace policy_catalogue
