#pragma once

#include "core/auth/principal.h"

#include <QHash>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace sim {

// One request as a handler sees it: the raw request, the path's named parts, and who it was
// authenticated as (set by the router before the handler runs).
class ApiRequest
{
public:
    ApiRequest(const QHttpServerRequest &raw, QHash<QString, QString> params);

    const QHttpServerRequest &raw() const { return m_raw; }
    QString path() const;
    // A named part of the route's pattern ("{id}"), percent-decoded.
    QString param(const QString &name) const { return m_params.value(name); }
    QUrlQuery query() const { return m_raw.query(); }
    // Header names compare without regard to case.
    QByteArray header(const QByteArray &name) const;
    // The value of one cookie of the Cookie header; null when absent.
    QString cookie(const QString &name) const;
    // The caller's IP address as text ("127.0.0.1"), for the audit trail.
    QString sourceAddress() const;

    // The body as a JSON object; an empty body reads as {}. Anything else is a 400.
    QJsonObject jsonBody() const;
    // An application/x-www-form-urlencoded body, as an HTML form posts it.
    QUrlQuery formBody() const;

    std::optional<AdminPrincipal> admin;
    std::optional<EmployeePrincipal> employee;

    const AdminPrincipal &requireAdmin() const;
    const EmployeePrincipal &requireEmployee() const;

private:
    const QHttpServerRequest &m_raw;
    QHash<QString, QString> m_params;
};

// A text member of a JSON body: null when absent, null or not a text.
QString jsonString(const QJsonObject &body, const QString &key);

// The new password of a change-password body (`currentPassword`, `newPassword`) after the
// checks every kind of account shares: both given, the current one right, the new one allowed
// by `policyProblem` and different. Throws ApiFailure.
QString checkedNewPassword(const QJsonObject &body, const QString &storedHash,
                           std::optional<QString> (*policyProblem)(const QString &));

} // namespace sim
