#pragma once

#include "core/area.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace sim {

// One agent release published to an update channel.
struct SoftwareRelease
{
    QString id;
    QString version;
    QString channel; // Development, Pilot, Production
    QString hash;    // SHA-256 of the installer, 64 hexadecimal digits
    QString signature;
    QString minimumSupportedVersion; // null when none
    QString downloadUrl;             // absolute https address with a host
    std::optional<qint64> sizeBytes;
    QDateTime publishedUtc;
    QString publishedBy; // administrator id; null for the seed

    QJsonObject toJson() const;
};

namespace releases {
// Why a body cannot be published, or nothing. The checks a console makes are not what the
// service relies on: every field is checked again here.
struct Checked
{
    std::optional<SoftwareRelease> release;
    QString problem;
};
Checked check(const QJsonObject &body);
} // namespace releases

// Agent releases on the update channels: the list (newest first) and publishing, for Super
// Administrators.
class ReleasesArea : public Area
{
public:
    QString name() const override { return QStringLiteral("releases"); }
    QList<Migration> migrations() const override;
    void seed(SeedContext &seed) override;
    void installRoutes(Router &router, SimContext &ctx) override;
};

} // namespace sim
