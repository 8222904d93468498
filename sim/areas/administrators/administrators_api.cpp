// The administrators area: the signed-in administrator's own record and picture.

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>

namespace sim {

namespace {

using Status = http::Status;

// Decoded pictures larger than this are refused; the console sends 256 × 256 JPEGs of a few
// dozen kilobytes.
constexpr qsizetype maxAvatarBytes = 1024 * 1024;

// Every refusal of a picture is a 400 with the code invalid_avatar, so a client can tell these
// failures apart by code while the message varies.
ApiFailure invalidAvatar(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("invalid_avatar"));
}

// The picture of a body {"avatarUrl": "data:image/jpeg;base64,…" | null}: a JPEG or PNG data
// address whose bytes decode as the picture it names; null removes the picture.
QString checkedAvatarUrl(const QJsonObject &body)
{
    // A missing key is refused rather than read as removal: only an explicit null clears the
    // picture.
    if (!body.contains(QStringLiteral("avatarUrl")))
        throw invalidAvatar(QStringLiteral("Give avatarUrl: a picture as a data address, or "
                                           "null to remove it."));
    const QJsonValue value = body.value(QStringLiteral("avatarUrl"));
    // A null value returns a null QString; setOwnAvatar stores it and tests isNull on it to tell a
    // removal from an upload.
    if (value.isNull())
        return {};
    if (!value.isString())
        throw invalidAvatar(QStringLiteral("avatarUrl must be a data address or null."));

    const QString url = value.toString();
    QByteArray format;
    // The prefix is matched case-insensitively, so an upper-case "DATA:IMAGE/PNG;BASE64," is
    // accepted; format keeps the lower-case name that is later compared with the format
    // QImageReader detects.
    for (const char *type : {"jpeg", "png"}) {
        const QString prefix = QStringLiteral("data:image/%1;base64,").arg(QLatin1String(type));
        if (url.startsWith(prefix, Qt::CaseInsensitive)) {
            format = type;
            break;
        }
    }
    if (format.isEmpty())
        throw invalidAvatar(
            QStringLiteral("The picture must be a JPEG or PNG image (a data:image/jpeg or "
                           "data:image/png address)."));

    // Everything after the first comma is the base64 text.
    const QByteArray encoded = url.section(QLatin1Char(','), 1).toLatin1();
    // Four base64 characters carry three bytes: refuse an oversized text before decoding it.
    if (encoded.size() / 4 * 3 > maxAvatarBytes + 3)
        throw invalidAvatar(QStringLiteral("The picture is too large (at most 1 MB)."));
    // With the 1 MiB limit of 1,048,576 bytes the early check lets through at most 1,398,107
    // characters (349,526 × 3 = 1,048,578, within 1,048,579), refusing 1,398,108; the three bytes
    // of slack leave the exact limit to the decoded-size check below. Strict decoding fails on any
    // character outside the base64 alphabet instead of skipping it.
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // A failed decode and an empty picture get the same message.
    if (!decoded || decoded.decoded.isEmpty())
        throw invalidAvatar(QStringLiteral("The picture could not be read as an image."));
    if (decoded.decoded.size() > maxAvatarBytes)
        throw invalidAvatar(QStringLiteral("The picture is too large (at most 1 MB)."));

    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    // No format is set on the reader, so it detects one from the bytes; a PNG sent under a JPEG
    // address, or the reverse, fails the comparison, and read() must still decode a non-null
    // image.
    QImageReader reader(&buffer);
    // The bytes must be a picture of the kind the address names.
    if (reader.format() != format || reader.read().isNull())
        throw invalidAvatar(QStringLiteral("The picture could not be read as an image."));
    // The address is returned as sent, prefix case included, and that text is what gets stored.
    return url;
}

// The body is checked before any write, so a refused picture leaves the stored one in place; the
// audit entry and log line follow the write and say whether the picture was removed or uploaded.
QHttpServerResponse setOwnAvatar(SimContext &ctx, ApiRequest &request)
{
    const Administrator &self = request.requireAdmin().administrator;
    const QString avatarUrl = checkedAvatarUrl(request.jsonBody());
    AdministratorStore store(ctx.db);
    store.setAvatar(self.id, avatarUrl);
    recordAudit(ctx, request, audit::profilePictureChanged, self.id, audit::success,
                avatarUrl.isNull() ? QStringLiteral("picture removed")
                                   : QStringLiteral("picture uploaded"));
    qCInfo(lcSim).noquote() << "administrator" << (avatarUrl.isNull() ? "removed" : "changed")
                            << "the profile picture:" << self.email;
    // The record is read back after the write so the reply shows what the store now holds; if the
    // account is gone by then the call ends in 404 although the audit entry was already recorded.
    const auto updated = store.byId(self.id);
    if (!updated)
        throw ApiFailure(Status::NotFound, QStringLiteral("This account no longer exists."),
                         QStringLiteral("not_found"));
    return http::json(updated->toJson());
}

// The administrators of the caller's organisation (every administrator for one tied to none),
// by display name; Super Administrators only.
QHttpServerResponse listAdministrators(SimContext &ctx, ApiRequest &request)
{
    const Administrator &self = request.requireAdmin().administrator;
    // The sign-in check runs first, so a caller who is not an administrator fails there; any other
    // role gets 403.
    if (self.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can list administrators."),
                         QStringLiteral("forbidden"));
    QJsonArray list;
    for (const Administrator &a : AdministratorStore(ctx.db).all()) {
        // A caller with an organisation does not see administrators of no organisation, since a
        // null id never equals theirs.
        if (self.organizationId.isNull() || a.organizationId == self.organizationId)
            list.append(a.toJson());
    }
    return http::json(list);
}

// {"email", "canExportLogs"}: lets an administrator export the audit trail, or not.
QHttpServerResponse setExportGrant(SimContext &ctx, ApiRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue allowed = body.value(QStringLiteral("canExportLogs"));
    AdministratorStore store(ctx.db);
    const auto administrator = store.byEmail(body.value(QStringLiteral("email")).toString());
    // An unknown or missing email and a canExportLogs that is missing or not a boolean all get the
    // same 400, and nothing is written.
    if (!administrator || !allowed.isBool())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Give the email of an administrator and canExportLogs: "
                                        "true or false."),
                         QStringLiteral("validation_failed"));
    store.setCanExportLogs(administrator->id, allowed.toBool());
    // The reply echoes the email of the stored record and the value just set.
    return http::json(QJsonObject{{QStringLiteral("email"), administrator->email},
                                  {QStringLiteral("canExportLogs"), allowed.toBool()}});
}

} // namespace

void installAdministratorsTestHooks(Router &router, SimContext &ctx, const QString &grantPath)
{
    // Registered as Public at whatever path the caller passes, so it answers without a signed-in
    // administrator.
    router.add(Router::Method::Post, grantPath, Router::Access::Public,
               [&ctx](ApiRequest &r) { return setExportGrant(ctx, r); });
}

void installAdministratorsApi(Router &router, SimContext &ctx)
{
    router.add(Router::Method::Get, QStringLiteral("/api/administrators"),
               Router::Access::Administrator,
               [&ctx](ApiRequest &r) { return listAdministrators(ctx, r); });
    // Only this route passes AllowedWhileGated; it answers from the signed-in record and does not
    // touch the database.
    router.add(
        Router::Method::Get, QStringLiteral("/api/administrators/me"),
        Router::Access::Administrator,
        [](ApiRequest &r) { return http::json(r.requireAdmin().administrator.toJson()); },
        Router::AllowedWhileGated);
    router.add(Router::Method::Put, QStringLiteral("/api/administrators/me/avatar"),
               Router::Access::Administrator,
               [&ctx](ApiRequest &r) { return setOwnAvatar(ctx, r); });
}

} // namespace sim
