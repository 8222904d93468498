#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What the console reads from an administrator's access token. Only the payload is read; the
// signature is the service's business.
namespace TokenClaims {

// The payload's claims; nullopt when the token cannot be decoded.
std::optional<QJsonObject> decode(const QString &token);

// `role`, else the long-form role claim; a list counts by its first element; non-text: none.
std::optional<QString> role(const QString &token);

// `sub`, else `nameid`, else the long-form name-identifier claim; non-text: none.
std::optional<QString> administratorId(const QString &token);

// "Super Administrator", "Administrator", "Read-Only Monitor"; other roles as they are.
QString roleLabel(const QString &role);

} // namespace TokenClaims
