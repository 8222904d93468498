// Agent releases on the update channels: GET /api/software-releases (any administrator, newest
// first) and POST /api/software-releases (Super Administrators), which checks every field
// again whatever the console checked: the three texts present, a known channel, an absolute
// https download address with a host, a SHA-256 hash as 64 hexadecimal digits, a size that is
// a whole number above 0 within 64 bits; one release per version and channel.

#include "areas/releases/releases_area.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;

// The same three names as the Update.Channel choices in the settings catalogue. check compares
// them with exact case, so "pilot" is refused.
const QStringList &channels()
{
    static const QStringList list = {QStringLiteral("Development"), QStringLiteral("Pilot"),
                                     QStringLiteral("Production")};
    return list;
}

// Shared by the SELECT in list and the INSERT in insert, so the values bound in insert must follow
// this column order. seq is left out so the database assigns it.
const QString columns =
    QStringLiteral("id, version, channel, hash, signature, minimum_supported_version, "
                   "download_url, size_bytes, published_utc, published_by");

// A NULL size_bytes leaves sizeBytes empty rather than 0, and toJson then writes null.
SoftwareRelease fromRow(const QSqlRecord &row)
{
    SoftwareRelease r;
    r.id = columnText(row, "id");
    r.version = columnText(row, "version");
    r.channel = columnText(row, "channel");
    r.hash = columnText(row, "hash");
    r.signature = columnText(row, "signature");
    r.minimumSupportedVersion = columnText(row, "minimum_supported_version");
    r.downloadUrl = columnText(row, "download_url");
    const QVariant size = row.value(QStringLiteral("size_bytes"));
    if (!size.isNull())
        r.sizeBytes = size.toLongLong();
    r.publishedUtc = columnTime(row, "published_utc");
    r.publishedBy = columnText(row, "published_by");
    return r;
}

// The ten placeholders follow columns one for one; an empty size is bound as SQL NULL.
void insert(Database &db, const SoftwareRelease &r)
{
    db.exec(QStringLiteral("INSERT INTO software_releases (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?)")
                .arg(columns),
            {r.id, r.version, r.channel, r.hash, r.signature, nullable(r.minimumSupportedVersion),
             r.downloadUrl, r.sizeBytes ? QVariant(*r.sizeBytes) : QVariant(),
             isoUtc(r.publishedUtc), nullable(r.publishedBy)});
}

// A trimmed text member; null when absent, null, not a text or blank.
QString textMember(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    // A number, a boolean or a blank text such as "  " all give a null QString, so callers test
    // isNull rather than isEmpty.
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    return text.isEmpty() ? QString() : text;
}

QHttpServerResponse list(SimContext &ctx)
{
    QJsonArray array;
    // Newest first; seq DESC puts the later insert first when two releases share the same
    // published_utc text.
    for (const QSqlRecord &row : ctx.db.all(QStringLiteral("SELECT %1 FROM software_releases "
                                                           "ORDER BY published_utc DESC, seq DESC")
                                                .arg(columns)))
        array.append(fromRow(row).toJson());
    return http::json(array);
}

QHttpServerResponse publish(SimContext &ctx, ApiRequest &r)
{
    const Administrator &self = r.requireAdmin().administrator;
    // The role is checked before the body is read, so a caller who is not a Super Administrator
    // gets 403 even when the body is malformed.
    if (self.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can publish releases."),
                         QStringLiteral("forbidden"));
    releases::Checked checked = releases::check(r.jsonBody());
    if (!checked.release)
        throw ApiFailure(Status::BadRequest, checked.problem, QStringLiteral("validation_failed"));
    SoftwareRelease release = *checked.release;
    // This check gives a 409 with a readable message; the table's UNIQUE (version, channel) backs
    // it up.
    if (ctx.db.one(QStringLiteral("SELECT 1 FROM software_releases WHERE version = ? AND "
                                  "channel = ?"),
                   {release.version, release.channel}))
        throw ApiFailure(Status::Conflict,
                         QStringLiteral("Version %1 is already published to %2.")
                             .arg(release.version, release.channel),
                         QStringLiteral("release_exists"));
    // The id, time and publisher are set here; check never reads them from the body, so any values
    // a client sends for them are dropped.
    release.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    release.publishedUtc = ctx.clock.now();
    release.publishedBy = self.id;
    insert(ctx.db, release);

    AuditEvent event;
    event.utcTimestamp = release.publishedUtc;
    event.eventType = QStringLiteral("ConfigurationChanged");
    event.actorId = self.id;
    event.sourceAddress = r.sourceAddress();
    event.result = audit::success;
    // For example, "Published agent release 1.1.52 to Pilot (minimum supported 1.1.48)"; without a
    // minimum the parenthesised part is empty.
    event.metadata = QStringLiteral("Published agent release %1 to %2%3")
                         .arg(release.version, release.channel,
                              release.minimumSupportedVersion.isNull()
                                  ? QString()
                                  : QStringLiteral(" (minimum supported %1)")
                                        .arg(release.minimumSupportedVersion));
    AuditEventStore(ctx.db).insert(event);
    // The reply is the stored release with 201; toJson leaves out the signature.
    return http::json(release.toJson(), Status::Created);
}

// Demo rows: the id comes from seedId over channel and version, so it is the same on every
// seeding. The hash is the SHA-256 hex of a file name built from the version, which gives 64 hex
// digits as check demands. The signature is Base64 of SHA-512 over "signature:" plus that name.
// publishedBy stays null.
SoftwareRelease seedRelease(const QString &version, const QString &channel, const QString &minimum,
                            qint64 size, const QDateTime &published)
{
    SoftwareRelease r;
    r.id = seedId(QStringLiteral("release:%1:%2").arg(channel, version));
    r.version = version;
    r.channel = channel;
    const QString file = QStringLiteral("VeltraTeamAgent-%1.msi").arg(version);
    r.hash = QString::fromLatin1(
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex());
    r.signature = QString::fromLatin1(
        QCryptographicHash::hash(("signature:" + file).toUtf8(), QCryptographicHash::Sha512)
            .toBase64());
    r.minimumSupportedVersion = minimum;
    r.downloadUrl =
        QStringLiteral("https://updates.veltrateam.example/agent/%1/%2").arg(version, file);
    r.sizeBytes = size;
    r.publishedUtc = published;
    return r;
}

} // namespace

QJsonObject SoftwareRelease::toJson() const
{
    // sizeBytes is written as a JSON number, or null when absent. minimumSupportedVersion is left
    // out entirely when it is null rather than written as null.
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("version"), version},
                  {QStringLiteral("channel"), channel},
                  {QStringLiteral("publishedUtc"), isoUtc(publishedUtc)},
                  {QStringLiteral("downloadUrl"), downloadUrl},
                  {QStringLiteral("sizeBytes"),
                   sizeBytes ? QJsonValue(double(*sizeBytes)) : QJsonValue(QJsonValue::Null)},
                  {QStringLiteral("hash"), hash}};
    if (!minimumSupportedVersion.isNull())
        o.insert(QStringLiteral("minimumSupportedVersion"), minimumSupportedVersion);
    return o;
}

namespace releases {

Checked check(const QJsonObject &body)
{
    // Every refusal returns an empty release with the message; callers test the release, not the
    // message.
    auto refuse = [](const QString &problem) { return Checked{std::nullopt, problem}; };
    SoftwareRelease r;
    r.version = textMember(body, QStringLiteral("version"));
    r.hash = textMember(body, QStringLiteral("hash"));
    r.signature = textMember(body, QStringLiteral("signature"));
    // Tested after trimming: " 1.2 " is kept as "1.2", and a blank version counts as missing.
    if (r.version.isNull() || r.hash.isNull() || r.signature.isNull())
        return refuse(QStringLiteral("Version, hash, and signature are required."));
    if (r.version.size() > 64)
        return refuse(QStringLiteral("Version must be at most 64 characters."));
    // Not trimmed, and a non-text gives "", so " Pilot" and a number are both refused.
    r.channel = body.value(QStringLiteral("channel")).toString();
    if (!channels().contains(r.channel))
        return refuse(QStringLiteral("Channel must be Development, Pilot or Production."));

    r.downloadUrl = textMember(body, QStringLiteral("downloadUrl"));
    if (r.downloadUrl.isNull())
        return refuse(QStringLiteral("A download URL is required -- a release an agent cannot "
                                     "fetch is not a release."));
    const QUrl url(r.downloadUrl, QUrl::StrictMode);
    if (r.downloadUrl.size() > 2048 || !url.isValid() || url.isRelative() ||
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return refuse(QStringLiteral("The download URL must be an absolute https:// URL with a "
                                     "host."));

    // Either case of hex is accepted, and the hash is stored exactly as sent.
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!sha256.match(r.hash).hasMatch())
        return refuse(QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters."));

    // JSON numbers only: 1000000, 1e6 and 1000000.0 are the same whole number, while a text
    // ("1e6"), a fraction, 0, a negative number or one beyond 64 bits is refused (toInteger
    // answers the fallback for the last two kinds).
    const QJsonValue size = body.value(QStringLiteral("sizeBytes"));
    if (!size.isUndefined() && !size.isNull()) {
        // toInteger(0) gives 0 for a fraction or an out-of-range number, and a text gives 0 by the
        // ternary, so 2.5, "1e6" and 1e30 all fail. 1e6 passes as 1000000. An absent or null size
        // leaves the release without one.
        const qint64 bytes = size.isDouble() ? size.toInteger(0) : 0;
        if (bytes <= 0)
            return refuse(QStringLiteral("Size (bytes) must be a positive whole number of at "
                                         "most 64 bits."));
        r.sizeBytes = bytes;
    }

    const QJsonValue minimum = body.value(QStringLiteral("minimumSupportedVersion"));
    // The type test comes first because textMember would silently turn a number into "no minimum".
    // A blank text still ends up as no minimum.
    if (!minimum.isUndefined() && !minimum.isNull() && !minimum.isString())
        return refuse(QStringLiteral("minimumSupportedVersion must be a version or null."));
    r.minimumSupportedVersion = textMember(body, QStringLiteral("minimumSupportedVersion"));
    if (r.minimumSupportedVersion.size() > 64)
        return refuse(QStringLiteral("minimumSupportedVersion must be at most 64 characters."));
    // An empty problem marks success.
    return Checked{r, {}};
}

} // namespace releases

QList<Migration> ReleasesArea::migrations() const
{
    QList<Migration> steps;
    // The unique pair lets one version appear on several channels, but only once on each.
    steps.append({13,
                  QStringLiteral("software releases"),
                  {
                      // seq orders releases published in the same millisecond.
                      QStringLiteral(R"(CREATE TABLE software_releases (
                         seq INTEGER PRIMARY KEY AUTOINCREMENT,
                         id TEXT NOT NULL UNIQUE,
                         version TEXT NOT NULL,
                         channel TEXT NOT NULL,
                         hash TEXT NOT NULL,
                         signature TEXT NOT NULL,
                         minimum_supported_version TEXT,
                         download_url TEXT NOT NULL,
                         size_bytes INTEGER,
                         published_utc TEXT NOT NULL,
                         published_by TEXT,
                         UNIQUE (version, channel)))"),
                  }});
    return steps;
}

// The demo: two Production releases and a newer one on Pilot.
void ReleasesArea::seed(SeedContext &seed)
{
    if (seed.kind() != SeedKind::Demo)
        return;
    const QDateTime now = seed.now;
    // Listed newest first as 1.1.52 (Pilot, 2 days old), then 1.1.51 and 1.1.48 (Production, 12
    // and 41 days old).
    insert(seed.db, seedRelease(QStringLiteral("1.1.48"), QStringLiteral("Production"),
                                QStringLiteral("1.1.40"), 48'210'944, now.addDays(-41)));
    insert(seed.db, seedRelease(QStringLiteral("1.1.51"), QStringLiteral("Production"),
                                QStringLiteral("1.1.45"), 49'807'360, now.addDays(-12)));
    insert(seed.db, seedRelease(QStringLiteral("1.1.52"), QStringLiteral("Pilot"),
                                QStringLiteral("1.1.48"), 50'331'648, now.addDays(-2)));
}

void ReleasesArea::installRoutes(Router &router, SimContext &ctx)
{
    // Both routes are open to any administrator; the Super Administrator limit for POST is
    // enforced inside publish. ctx is captured by reference, so it must outlive the router.
    router.add(Router::Method::Get, QStringLiteral("/api/software-releases"),
               Router::Access::Administrator, [&ctx](ApiRequest &) { return list(ctx); });
    router.add(Router::Method::Post, QStringLiteral("/api/software-releases"),
               Router::Access::Administrator, [&ctx](ApiRequest &r) { return publish(ctx, r); });
}

} // namespace sim
