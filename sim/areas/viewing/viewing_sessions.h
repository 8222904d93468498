#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

class Database;

// The quality a live view is sent at. `maxWidth` 0: the source's own resolution.
struct QualityProfile
{
    QString profile;
    int maxWidth = 0;
    int maxHeight = 0;
    int targetFps = 0;

    QJsonObject toJson() const;
    // Thumbnail, Low, Balanced, High, Native; nothing for another name (exact case).
    static std::optional<QualityProfile> named(const QString &mode);
    static const QStringList &modes();
};

// What the owner's monitoring policy in effect on one workstation (its own, else its
// organisation's global one) allows during a live view.
struct LivePolicy
{
    bool audio = false;
    bool remoteControl = false;
    bool twoWayChat = false;
    bool microphone = false;
};

// The consents of the person who uses a workstation: their employee account's when they have
// one, else what the machine's agent reported for its user.
struct LiveConsents
{
    QDateTime audioUtc;
    QDateTime remoteControlUtc;
    QDateTime microphoneUtc;
};

// What one session may do besides watching.
struct SessionPermissions
{
    bool audio = false;
    bool remoteControl = false;
    bool twoWayChat = false;
    bool microphone = false;
};

// Policy AND consent (AND legal sign-off for the microphone); chat needs the policy only.
// Read-Only Monitors watch and nothing else.
SessionPermissions permissionsFor(const LivePolicy &policy, const LiveConsents &consents,
                                  bool microphoneSignedOff, bool readOnlyMonitor);

struct ViewingSession
{
    QString id;
    QString virtualMachineId;
    QString administratorId;
    QString displayId; // null: all displays
    QualityProfile quality;
    SessionPermissions permissions;
    QString tokenHash;
    QDateTime createdUtc;
    QDateTime joinedUtc; // when the join token was used
    QDateTime endedUtc;
    QString endReason;

    bool active() const { return !endedUtc.isValid(); }
};

class ViewingSessionStore
{
public:
    explicit ViewingSessionStore(Database &db)
        : m_db(db)
    {}

    LivePolicy policy(const QString &vmId);
    // Stores the four switches as the workstation's own monitoring policy (the other switches
    // as they are in effect now), with the next version.
    void setPolicy(const QString &vmId, const LivePolicy &policy, const QDateTime &at);
    LiveConsents consents(const QString &vmId);
    // Consents the agent reports for a machine whose user has no employee account.
    void setMachineConsents(const QString &vmId, const LiveConsents &consents);

    void insert(const ViewingSession &session);
    std::optional<ViewingSession> byId(const QString &id);
    QList<ViewingSession> activeFor(const QString &vmId);
    // Marks the join token used; false when it was used already.
    bool markJoined(const QString &id, const QDateTime &at);
    void setQuality(const QString &id, const QualityProfile &quality);
    // False when the session had ended already.
    bool end(const QString &id, const QDateTime &at, const QString &reason);
    // Ends every session still open (the agents that served them are gone); answers the ids.
    QStringList endAllActive(const QDateTime &at, const QString &reason);
    // Brings the workstation's live-viewer count in line with its active sessions (distinct
    // administrators).
    void refreshViewerCount(const QString &vmId);

private:
    Database &m_db;
};

} // namespace sim
