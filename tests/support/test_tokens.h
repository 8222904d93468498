#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace testsupport {

// An access token as the service signs it, carrying a role and an administrator id (the
// console reads its claims, it never checks the signature).
inline QString tokenFor(const QString &role, const QString &id = QStringLiteral("admin-1"))
{
    const QByteArray header = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})");
    const QJsonObject claims{{QStringLiteral("sub"), id},
                             {QStringLiteral("role"), role},
                             {QStringLiteral("exp"), qint64(4102444800)}};
    const auto part = [](const QByteArray &bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(header) + '.' +
                               part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) +
                               ".c2lnbmF0dXJl");
}

} // namespace testsupport
