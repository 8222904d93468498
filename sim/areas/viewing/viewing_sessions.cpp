/*
 * Stores viewing sessions and each workstation's live-view policy and consents, and works out what
 * a session may do. The policy is read and written through the monitoring policy store. Consents
 * come from the newest employee account on the machine, else from vm_machine_consents, and
 * permissionsFor combines the two. A session row is written once by insert, then only marked
 * joined, given a new quality or ended. It counts as active while ended_utc is NULL, which
 * activeFor, end, endAllActive and refreshViewerCount all rely on.
 */
#include "areas/viewing/viewing_sessions.h"

#include "areas/policies/monitoring_policies.h"
#include "core/db/database.h"
#include "core/json_values.h"

#include <QSqlRecord>

namespace sim {

namespace {

QVariant timeOrNull(const QDateTime &time)
{
    // An invalid time binds as a NULL typed as string rather than as an empty text, so the column
    // reads back as no consent.
    return time.isValid() ? QVariant(isoUtc(time)) : QVariant(QMetaType::fromType<QString>());
}

bool columnFlag(const QSqlRecord &row, const char *name)
{
    // Any non-zero value is true; NULL or non-numeric values convert to 0 and read as false.
    return row.value(QLatin1String(name)).toInt() != 0;
}

// The column names match the ones sessionFromRow reads. The trailing space lets callers append a
// WHERE clause directly.
const QString sessionColumns = QStringLiteral(
    "SELECT id, virtual_machine_id, administrator_id, display_id, quality, audio, "
    "remote_control, two_way_chat, microphone, token_hash, created_utc, joined_utc, ended_utc, "
    "end_reason FROM viewing_sessions ");

ViewingSession sessionFromRow(const QSqlRecord &row)
{
    ViewingSession s;
    s.id = columnText(row, "id");
    s.virtualMachineId = columnText(row, "virtual_machine_id");
    s.administratorId = columnText(row, "administrator_id");
    s.displayId = columnText(row, "display_id");
    // A stored name that is not one of the five profiles falls back to Balanced. The dereference
    // holds because Balanced is always in the fixed table of named.
    s.quality = QualityProfile::named(columnText(row, "quality"))
                    .value_or(*QualityProfile::named(QStringLiteral("Balanced")));
    // Brace order follows the fields of SessionPermissions: audio, remoteControl, twoWayChat,
    // microphone.
    s.permissions = {columnFlag(row, "audio"), columnFlag(row, "remote_control"),
                     columnFlag(row, "two_way_chat"), columnFlag(row, "microphone")};
    s.tokenHash = columnText(row, "token_hash");
    s.createdUtc = columnTime(row, "created_utc");
    s.joinedUtc = columnTime(row, "joined_utc");
    s.endedUtc = columnTime(row, "ended_utc");
    s.endReason = columnText(row, "end_reason");
    return s;
}

} // namespace

QJsonObject QualityProfile::toJson() const
{
    return {{QStringLiteral("profile"), profile},
            {QStringLiteral("maxWidth"), maxWidth},
            {QStringLiteral("maxHeight"), maxHeight},
            {QStringLiteral("targetFps"), targetFps}};
}

const QStringList &QualityProfile::modes()
{
    // The same five names as the table in named, in the same order.
    static const QStringList list{QStringLiteral("Thumbnail"), QStringLiteral("Low"),
                                  QStringLiteral("Balanced"), QStringLiteral("High"),
                                  QStringLiteral("Native")};
    return list;
}

std::optional<QualityProfile> QualityProfile::named(const QString &mode)
{
    // Native has 0 by 0 limits; fitWithin only scales when both limits are positive, so Native
    // keeps the screen's own size.
    static const QList<QualityProfile> profiles{
        {QStringLiteral("Thumbnail"), 480, 270, 5},  {QStringLiteral("Low"), 854, 480, 10},
        {QStringLiteral("Balanced"), 1280, 720, 15}, {QStringLiteral("High"), 1920, 1080, 30},
        {QStringLiteral("Native"), 0, 0, 30},
    };
    for (const QualityProfile &p : profiles) {
        if (p.profile == mode)
            return p;
    }
    return std::nullopt;
}

SessionPermissions permissionsFor(const LivePolicy &policy, const LiveConsents &consents,
                                  bool microphoneSignedOff, bool readOnlyMonitor)
{
    // A read-only monitor gets every permission false, chat included, whatever the policy and
    // consents say.
    if (readOnlyMonitor)
        return {};
    SessionPermissions p;
    // Example: a policy with all four on, consents with only audioUtc set and no microphone
    // sign-off give audio true, remoteControl false, twoWayChat true, microphone false.
    p.audio = policy.audio && consents.audioUtc.isValid();
    p.remoteControl = policy.remoteControl && consents.remoteControlUtc.isValid();
    p.twoWayChat = policy.twoWayChat;
    p.microphone = policy.microphone && consents.microphoneUtc.isValid() && microphoneSignedOff;
    return p;
}

LivePolicy ViewingSessionStore::policy(const QString &vmId)
{
    // Uses the effective policy, so a machine without its own policy gets these four switches from
    // the policy that applies to it.
    const MonitoringPolicy p = MonitoringPolicyStore(m_db).effective(vmId);
    return {p.on(policy_keys::audio), p.on(policy_keys::remoteControl),
            p.on(policy_keys::twoWayChat), p.on(policy_keys::microphone)};
}

void ViewingSessionStore::setPolicy(const QString &vmId, const LivePolicy &live,
                                    const QDateTime &at)
{
    MonitoringPolicyStore store(m_db);
    // Starts from the toggles now in effect, so the switches other than these four keep their
    // current values when stored as the machine's own policy.
    QJsonObject toggles = store.effective(vmId).toggles;
    toggles.insert(policy_keys::audio, live.audio);
    toggles.insert(policy_keys::remoteControl, live.remoteControl);
    toggles.insert(policy_keys::twoWayChat, live.twoWayChat);
    toggles.insert(policy_keys::microphone, live.microphone);
    store.storeOwn(vmId, toggles, at, QString());
}

LiveConsents ViewingSessionStore::consents(const QString &vmId)
{
    // The employee account tied to the machine speaks for its user; the newest one when a
    // machine changed hands.
    auto row = m_db.one(QStringLiteral("SELECT audio_consent_utc, remote_control_consent_utc, "
                                       "microphone_consent_utc FROM employees WHERE "
                                       "virtual_machine_id = ? ORDER BY created_utc DESC LIMIT 1"),
                        {vmId});
    // The machine's own consent row is only read when no employee is tied to the machine. An
    // employee row with NULL consent columns still wins over it.
    if (!row) {
        row = m_db.one(QStringLiteral("SELECT audio_consent_utc, remote_control_consent_utc, "
                                      "microphone_consent_utc FROM vm_machine_consents WHERE "
                                      "virtual_machine_id = ?"),
                       {vmId});
    }
    // With neither row, every time is invalid, which permissionsFor reads as no consent.
    if (!row)
        return {};
    return {columnTime(*row, "audio_consent_utc"), columnTime(*row, "remote_control_consent_utc"),
            columnTime(*row, "microphone_consent_utc")};
}

void ViewingSessionStore::setMachineConsents(const QString &vmId, const LiveConsents &c)
{
    // virtual_machine_id is the key, so a later report replaces all three times at once; a consent
    // missing from it becomes NULL.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO vm_machine_consents (virtual_machine_id, "
                             "audio_consent_utc, remote_control_consent_utc, "
                             "microphone_consent_utc) VALUES (?, ?, ?, ?)"),
              {vmId, timeOrNull(c.audioUtc), timeOrNull(c.remoteControlUtc),
               timeOrNull(c.microphoneUtc)});
}

void ViewingSessionStore::insert(const ViewingSession &s)
{
    // joined_utc, ended_utc and end_reason are left NULL, so a new session is active and its join
    // token unused.
    m_db.exec(QStringLiteral("INSERT INTO viewing_sessions (id, virtual_machine_id, "
                             "administrator_id, display_id, quality, audio, remote_control, "
                             "two_way_chat, microphone, token_hash, created_utc) VALUES (?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?)"),
              {s.id, s.virtualMachineId, s.administratorId, nullable(s.displayId),
               s.quality.profile, int(s.permissions.audio), int(s.permissions.remoteControl),
               int(s.permissions.twoWayChat), int(s.permissions.microphone), s.tokenHash,
               isoUtc(s.createdUtc)});
}

std::optional<ViewingSession> ViewingSessionStore::byId(const QString &id)
{
    const auto row = m_db.one(sessionColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(sessionFromRow(*row)) : std::nullopt;
}

QList<ViewingSession> ViewingSessionStore::activeFor(const QString &vmId)
{
    QList<ViewingSession> list;
    // Oldest session first.
    for (const QSqlRecord &row :
         m_db.all(sessionColumns + QStringLiteral("WHERE virtual_machine_id = ? AND ended_utc IS "
                                                  "NULL ORDER BY created_utc"),
                  {vmId}))
        list.append(sessionFromRow(row));
    return list;
}

bool ViewingSessionStore::markJoined(const QString &id, const QDateTime &at)
{
    // The IS NULL conditions make this one-shot: a second use of the token, an ended session or an
    // unknown id changes no row and gives false.
    return m_db.change(QStringLiteral("UPDATE viewing_sessions SET joined_utc = ? WHERE id = ? "
                                      "AND joined_utc IS NULL AND ended_utc IS NULL"),
                       {isoUtc(at), id}) == 1;
}

void ViewingSessionStore::setQuality(const QString &id, const QualityProfile &quality)
{
    m_db.exec(QStringLiteral("UPDATE viewing_sessions SET quality = ? WHERE id = ?"),
              {quality.profile, id});
}

bool ViewingSessionStore::end(const QString &id, const QDateTime &at, const QString &reason)
{
    // The ended_utc guard keeps the first end time and reason; ending again changes nothing and
    // gives false.
    return m_db.change(QStringLiteral("UPDATE viewing_sessions SET ended_utc = ?, end_reason = ? "
                                      "WHERE id = ? AND ended_utc IS NULL"),
                       {isoUtc(at), nullable(reason), id}) == 1;
}

QStringList ViewingSessionStore::endAllActive(const QDateTime &at, const QString &reason)
{
    QStringList ids;
    QStringList machines;
    for (const QSqlRecord &row :
         m_db.all(QStringLiteral("SELECT id, virtual_machine_id FROM viewing_sessions WHERE "
                                 "ended_utc IS NULL"))) {
        ids << columnText(row, "id");
        machines << columnText(row, "virtual_machine_id");
    }
    for (const QString &id : std::as_const(ids))
        end(id, at, reason);
    // Each machine is refreshed once: three open sessions on two machines give three ends and two
    // refreshes.
    machines.removeDuplicates();
    for (const QString &vmId : std::as_const(machines))
        refreshViewerCount(vmId);
    return ids;
}

void ViewingSessionStore::refreshViewerCount(const QString &vmId)
{
    // Counts distinct administrators: one administrator with two open sessions on the machine
    // counts as 1. vmId is bound twice, once for the subquery and once for the row updated.
    m_db.exec(QStringLiteral("UPDATE virtual_machines SET live_viewers = (SELECT COUNT(DISTINCT "
                             "administrator_id) FROM viewing_sessions WHERE virtual_machine_id = "
                             "? AND ended_utc IS NULL) WHERE id = ?"),
              {vmId, vmId});
}

} // namespace sim
