/*
 * Wraps a raw server request together with its route parameters and answers what handlers ask of
 * it: headers, cookies, the caller's address, and a JSON or form body. A body that cannot be read
 * becomes a 400 ApiFailure. The router fills admin or employee before a handler runs.
 * checkedNewPassword bundles the change-password checks shared by all kinds of account.
 */
#include "core/http/api_request.h"

#include "core/auth/passwords.h"
#include "core/http/api_failure.h"

#include <QHostAddress>
#include <QJsonDocument>

namespace sim {

// m_raw is only a reference, so an ApiRequest must not outlive the request it was built from.
ApiRequest::ApiRequest(const QHttpServerRequest &raw, QHash<QString, QString> params)
    : m_raw(raw)
    , m_params(std::move(params))
{}

QString ApiRequest::path() const
{
    return m_raw.url().path();
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_raw.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString ApiRequest::cookie(const QString &name) const
{
    // Every Cookie header is searched, and each one is split into pairs on ";". For example, "a=1;
    // sid=xyz" with name "sid" gives "xyz". Pairs without "=" are skipped, and the first match
    // wins.
    for (const auto &[key, value] : m_raw.headers()) {
        if (key.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                continue;
            if (QString::fromLatin1(pair.left(eq).trimmed()) == name)
                return QString::fromLatin1(pair.mid(eq + 1).trimmed());
        }
    }
    return {};
}

QString ApiRequest::sourceAddress() const
{
    QHostAddress address = m_raw.remoteAddress();
    bool mapped = false;
    // The flag is true both for plain IPv4 and for IPv4-mapped IPv6 addresses; rebuilding from the
    // 32-bit value turns both into dotted IPv4 text.
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4); // "::ffff:127.0.0.1" reads as the IPv4 address it is
    return address.isNull() ? QString() : address.toString();
}

QJsonObject ApiRequest::jsonBody() const
{
    const QByteArray body = m_raw.body();
    // A body of only whitespace gives {}, so a POST without a body reaches the handler. JSON that
    // parses but is not an object, such as "[1]", is refused like broken JSON.
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiFailure(ApiFailure::Status::BadRequest,
                         QStringLiteral("The request body is not a valid JSON object."),
                         QStringLiteral("invalid_json"));
    return doc.object();
}

QUrlQuery ApiRequest::formBody() const
{
    // Forms encode spaces as "+", which QUrlQuery leaves alone.
    QByteArray body = m_raw.body();
    // The replacement runs before decoding: a literal plus arrives as %2B, so only the pluses that
    // encode spaces become spaces.
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

const AdminPrincipal &ApiRequest::requireAdmin() const
{
    // This is a logic_error rather than an ApiFailure, because reaching it means the route's
    // access level does not match its handler; the router's catch-all answers it with a 500.
    if (!admin)
        throw std::logic_error("route reads the administrator but is not an administrator route");
    return *admin;
}

const EmployeePrincipal &ApiRequest::requireEmployee() const
{
    if (!employee)
        throw std::logic_error("route reads the employee but is not an employee route");
    return *employee;
}

QString jsonString(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    return value.isString() ? value.toString() : QString();
}

QString checkedNewPassword(const QJsonObject &body, const QString &storedHash,
                           std::optional<QString> (*policyProblem)(const QString &))
{
    const QString current = jsonString(body, QStringLiteral("currentPassword"));
    const QString next = jsonString(body, QStringLiteral("newPassword"));
    if (current.isEmpty() || next.isEmpty())
        throw ApiFailure(ApiFailure::Status::BadRequest,
                         QStringLiteral("Enter your current password and a new password."),
                         QStringLiteral("validation_failed"));
    if (!passwords::verify(current, storedHash))
        throw ApiFailure(ApiFailure::Status::BadRequest,
                         QStringLiteral("Your current password is incorrect."),
                         QStringLiteral("invalid_current_password"));
    // The policy runs before the equality test, so a new password equal to the current one that
    // also fails the policy reports the policy problem instead; both cases use weak_password.
    if (const auto problem = policyProblem(next))
        throw ApiFailure(ApiFailure::Status::BadRequest, *problem, QStringLiteral("weak_password"));
    if (next == current)
        throw ApiFailure(ApiFailure::Status::BadRequest,
                         QStringLiteral("The new password must differ from the current one."),
                         QStringLiteral("weak_password"));
    return next;
}

} // namespace sim
