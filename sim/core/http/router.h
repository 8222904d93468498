#pragma once

#include "core/http/api_request.h"

#include <QHttpServerResponse>
#include <QList>
#include <QStringList>

#include <functional>

namespace sim {

class SessionService;

// Maps method and path to a handler and applies the route's access rule first.
class Router
{
public:
    enum class Access {
        Public,        // no token
        Administrator, // a valid administrator bearer token
        Employee,      // a valid employee bearer token
    };

    enum Flag {
        NoFlags = 0,
        // Served while the account must still choose a new password; every other protected
        // route then answers 403 with the code "password_change_required".
        AllowedBeforePasswordChange = 1,
    };

    using Method = QHttpServerRequest::Method;
    using Handler = std::function<QHttpServerResponse(ApiRequest &)>;

    explicit Router(SessionService &sessions);

    // `pattern` is a path whose segments in braces ("/api/auth/sso/{id}/start") match any one
    // segment and reach the handler as ApiRequest::param. A route whose method and path match
    // one added before (whatever its parameters are called) throws std::logic_error: the second
    // would never be reached.
    void add(Method method, const QString &pattern, Access access, Handler handler,
             int flags = NoFlags);

    QHttpServerResponse dispatch(const QHttpServerRequest &request);

    // Routes added from now on belong to this area (for the route table).
    void setArea(const QString &area) { m_area = area; }
    // The endpoint table as Markdown rows ("| area | GET `/api/…` | administrator |"), in the
    // order the routes were added; the header row first.
    QStringList routeTable() const;

private:
    struct Route
    {
        Method method;
        QStringList segments;
        Access access;
        int flags;
        Handler handler;
        QString area;
    };

    QHttpServerResponse run(const Route &route, const QHttpServerRequest &request,
                            QHash<QString, QString> params);
    void authorise(const Route &route, ApiRequest &request);

    SessionService &m_sessions;
    QList<Route> m_routes;
    QString m_area;
};

// "GET", "POST", … for logs and the Allow header.
QByteArray methodName(QHttpServerRequest::Method method);

} // namespace sim
