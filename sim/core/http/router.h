#pragma once

#include "core/http/api_request.h"

#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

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
        // Served while the administrator's organisation requires a second factor that the
        // account has not set up; every other administrator route then answers 403 with the
        // code "mfa_enrollment_required" (after the password-change check).
        AllowedBeforeMfaEnrollment = 2,
        // The own record, the password change and the own second factor.
        AllowedWhileGated = AllowedBeforePasswordChange | AllowedBeforeMfaEnrollment,
    };

    using Method = QHttpServerRequest::Method;
    using Handler = std::function<QHttpServerResponse(ApiRequest &)>;
    // A handler that answers through the responder itself, possibly later or in parts (large
    // downloads). It takes the responder only once the request is authorised; an ApiFailure
    // thrown before it wrote anything is answered as usual.
    using StreamHandler = std::function<void(ApiRequest &, QHttpServerResponder &&)>;

    explicit Router(SessionService &sessions);

    // `pattern` is a path whose segments in braces ("/api/auth/sso/{id}/start") match any one
    // segment and reach the handler as ApiRequest::param. A route whose method and path match
    // one added before (whatever its parameters are called) throws std::logic_error: the second
    // would never be reached.
    void add(Method method, const QString &pattern, Access access, Handler handler,
             int flags = NoFlags);

    void addStreamed(Method method, const QString &pattern, Access access, StreamHandler handler);

    QHttpServerResponse dispatch(const QHttpServerRequest &request);
    // Answers the request through the responder: the route's answer (logged, never cached),
    // written at once or, for a path slowed by delayAnswers, after the delay.
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    // The next `count` answers to requests for `path` (exactly, without the query) wait `ms`
    // milliseconds before they are written; other requests are served meanwhile. For tests of
    // a late answer overtaken by a newer one.
    void delayAnswers(const QString &path, int ms, int count);

    // A check run on every administrator request once its token (and the password-change rule)
    // passed; it refuses the request by throwing an ApiFailure. The administrators area refuses
    // writes here where the caller's tab level is read-only.
    using AdminCheck = std::function<void(const ApiRequest &request, Method method)>;
    void setAdminCheck(AdminCheck check) { m_adminCheck = std::move(check); }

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
        StreamHandler streamHandler;
    };
    struct Delay
    {
        int ms = 0;
        int count = 0;
    };

    void addRoute(Route route);
    // The route for the request and its path parameters, or the answer when none matches.
    const Route *match(const QHttpServerRequest &request, QHash<QString, QString> &params,
                       std::optional<QHttpServerResponse> &refusal) const;
    QHttpServerResponse run(const Route &route, const QHttpServerRequest &request,
                            QHash<QString, QString> params);
    void authorise(const Route &route, ApiRequest &request);

    SessionService &m_sessions;
    QList<Route> m_routes;
    QString m_area;
    QHash<QString, Delay> m_delays;
    AdminCheck m_adminCheck;
};

// "GET", "POST", … for logs and the Allow header.
QByteArray methodName(QHttpServerRequest::Method method);

} // namespace sim
