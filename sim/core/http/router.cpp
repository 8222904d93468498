/*
 * Maps a method and path to registered handlers, authenticates the caller according to the route's
 * access level, and turns thrown exceptions into JSON errors. Routes are registered with add or
 * addStreamed, checked against earlier ones for clashes, and tried in registration order. handle
 * serves streamed routes through the responder. Otherwise it builds a response through run, marks
 * it no-store, logs it, and may hold it back for a configured delay. dispatch returns the same
 * answer as a value, but for non-streamed routes only.
 */
#include "core/http/router.h"

#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/sim_log.h"

#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <stdexcept>

namespace sim {

namespace {

// Path segments still percent-encoded, so that an encoded "/" cannot split a segment.
QStringList splitPath(const QUrl &url)
{
    // The path is split while still encoded, so "a%2Fb" stays one segment; parameter values are
    // decoded only after matching. SkipEmptyParts makes "/users/" and "/users" the same path.
    QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts;
}

QString decodeSegment(const QString &segment)
{
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

bool isParameter(const QString &segment)
{
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) &&
           segment.endsWith(QLatin1Char('}'));
}

// An organisation that requires a second factor does not lock its administrators out: they
// sign in, and only what setting one up needs is served until they have.
void checkMfaEnrollment(int routeFlags, const Administrator &administrator)
{
    if (administrator.mfaEnrollmentRequired() && !(routeFlags & Router::AllowedBeforeMfaEnrollment))
        throw ApiFailure(ApiFailure::Status::Forbidden,
                         QStringLiteral("Your organisation requires two-factor authentication. "
                                        "Open Two-Factor Auth in the profile menu to turn it on."),
                         QStringLiteral("mfa_enrollment_required"));
}

} // namespace

QByteArray methodName(QHttpServerRequest::Method method)
{
    const QMetaEnum e = QMetaEnum::fromType<QHttpServerRequest::Method>();
    // valueToKey gives the enumerator's name, which is upper-cased for logs, Allow headers and the
    // route table.
    return QByteArray(e.valueToKey(static_cast<int>(method))).toUpper();
}

Router::Router(SessionService &sessions)
    : m_sessions(sessions)
{}

void Router::add(Method method, const QString &pattern, Access access, Handler handler, int flags)
{
    addRoute({method,
              pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts),
              access,
              flags,
              std::move(handler),
              m_area,
              {}});
}

void Router::addStreamed(Method method, const QString &pattern, Access access,
                         StreamHandler handler)
{
    // A streamed route has no plain handler; dispatch and handle tell the two kinds apart by
    // whether streamHandler is set.
    addRoute({method,
              pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts),
              access,
              NoFlags,
              {},
              m_area,
              std::move(handler)});
}

void Router::addRoute(Route added)
{
    const Method method = added.method;
    const QStringList &segments = added.segments;
    for (const Route &route : std::as_const(m_routes)) {
        if (route.method != method || route.segments.size() != segments.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            const QString &a = route.segments.at(i);
            const QString &b = segments.at(i);
            // Two routes clash when every segment is equal or both segments are parameters,
            // whatever their names, such as users/{id} and users/{userId}. users/{id} and users/me
            // do not clash, so registration order decides which one a request for users/me
            // reaches.
            same = (isParameter(a) && isParameter(b)) || a == b;
        }
        if (same)
            throw std::logic_error(("route registered twice: " + methodName(method) + " /" +
                                    segments.join(QLatin1Char('/')).toUtf8())
                                       .toStdString());
    }
    m_routes.append(std::move(added));
}

QStringList Router::routeTable() const
{
    QStringList rows{QStringLiteral("| Area | Call | Access |"), QStringLiteral("|---|---|---|")};
    for (const Route &route : m_routes) {
        const QString access = route.access == Access::Public ? QStringLiteral("public")
                               : route.access == Access::Administrator
                                   ? QStringLiteral("administrator")
                                   : QStringLiteral("employee");
        rows << QStringLiteral("| %1 | %2 `/%3` | %4 |")
                    .arg(route.area.isEmpty() ? QStringLiteral("core") : route.area,
                         QString::fromLatin1(methodName(route.method)),
                         route.segments.join(QLatin1Char('/')), access);
    }
    return rows;
}

const Router::Route *Router::match(const QHttpServerRequest &request,
                                   QHash<QString, QString> &found,
                                   std::optional<QHttpServerResponse> &refusal) const
{
    const QStringList parts = splitPath(request.url());
    QList<QByteArray> allowed;
    // The first route whose segment count and literal segments fit, and whose method is the
    // request's, is taken.
    for (const Route &route : std::as_const(m_routes)) {
        if (route.segments.size() != parts.size())
            continue;
        QHash<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < parts.size() && matches; ++i) {
            const QString &want = route.segments.at(i);
            if (isParameter(want))
                params.insert(want.mid(1, want.size() - 2), decodeSegment(parts.at(i)));
            else
                matches = want == parts.at(i);
        }
        if (!matches)
            continue;
        // A route that fits the path but not the method is remembered. If no route takes the
        // method, the answer is 405 rather than 404; for example, a PUT to a path registered only
        // for GET and DELETE gets "Allow: GET, DELETE".
        if (route.method != request.method()) {
            allowed.append(methodName(route.method));
            continue;
        }
        found = std::move(params);
        return &route;
    }
    if (!allowed.isEmpty()) {
        QHttpServerResponse response =
            http::error(http::Status::MethodNotAllowed,
                        QStringLiteral("This endpoint does not accept that method."),
                        QStringLiteral("method_not_allowed"));
        response.addHeader("Allow", allowed.join(", "));
        refusal.emplace(std::move(response));
        return nullptr;
    }
    refusal.emplace(http::error(http::Status::NotFound, QStringLiteral("No such endpoint."),
                                QStringLiteral("not_found")));
    return nullptr;
}

QHttpServerResponse Router::dispatch(const QHttpServerRequest &request)
{
    QHash<QString, QString> params;
    std::optional<QHttpServerResponse> refusal;
    const Route *route = match(request, params, refusal);
    if (!route)
        return std::move(*refusal);
    // dispatch has no responder to hand over, so a streamed route answers 501 here.
    if (route->streamHandler)
        return http::error(http::Status::NotImplemented,
                           QStringLiteral("This endpoint answers through a responder only."),
                           QStringLiteral("not_implemented"));
    return run(*route, request, std::move(params));
}

void Router::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    QHash<QString, QString> params;
    std::optional<QHttpServerResponse> refusal;
    const Route *route = match(request, params, refusal);
    // A streamed route writes its own answer and returns. Only a failed authorisation falls
    // through, as a refusal, to the common response path below.
    if (route && route->streamHandler) {
        ApiRequest apiRequest(request, std::move(params));
        try {
            authorise(*route, apiRequest);
            qCInfo(lcSimHttp).noquote() << methodName(request.method()) << path << "-> streamed";
            route->streamHandler(apiRequest, std::move(responder));
            return;
        } catch (const ApiFailure &failure) {
            refusal.emplace(http::failure(failure));
        }
    }
    // At this point either refusal is set or route is a non-streamed match, because match sets
    // refusal whenever it returns null.
    QHttpServerResponse response =
        refusal ? std::move(*refusal) : run(*route, request, std::move(params));
    response.addHeader("Cache-Control", "no-store");
    qCInfo(lcSimHttp).noquote() << methodName(request.method()) << path << "->"
                                << static_cast<int>(response.statusCode());

    // Delays are keyed by the decoded request path, not by the route pattern, and they cover error
    // answers too. For example, delayAnswers("/orders", 2000, 3) holds back the next three answers
    // to /orders by two seconds each, and the entry is then removed.
    const auto delay = m_delays.find(path);
    if (delay == m_delays.end()) {
        response.write(std::move(responder));
        return;
    }
    const int ms = delay->ms;
    if (--delay->count <= 0)
        m_delays.erase(delay);
    // The request and its socket live until the connection closes; a client that gave up
    // meanwhile gets nothing.
    const QPointer<QTcpSocket> socket = responder.socket();
    // A shared pair lets the timer's lambda carry the move-only responder and the response until
    // the timer fires.
    auto held = std::make_shared<std::pair<QHttpServerResponder, QHttpServerResponse>>(
        std::move(responder), std::move(response));
    QTimer::singleShot(ms, [socket, held] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            held->second.write(std::move(held->first));
    });
}

void Router::delayAnswers(const QString &path, int ms, int count)
{
    // A zero or negative ms or count clears any delay for the path instead of storing one.
    if (count <= 0 || ms <= 0)
        m_delays.remove(path);
    else
        m_delays.insert(path, {ms, count});
}

QHttpServerResponse Router::run(const Route &route, const QHttpServerRequest &request,
                                QHash<QString, QString> params)
{
    ApiRequest apiRequest(request, std::move(params));
    try {
        // Authorisation runs inside the try, so whatever it throws is answered the same way as a
        // handler's exceptions.
        authorise(route, apiRequest);
        return route.handler(apiRequest);
    } catch (const ApiFailure &failure) {
        return http::failure(failure);
    } catch (const std::exception &e) {
        qCWarning(lcSimHttp) << "internal error in" << request.url().path() << ":" << e.what();
        return http::error(http::Status::InternalServerError,
                           QStringLiteral("The service ran into an internal error."),
                           QStringLiteral("internal_error"));
    }
}

void Router::authorise(const Route &route, ApiRequest &request)
{
    const bool allowedBeforeChange = route.flags & AllowedBeforePasswordChange;
    switch (route.access) {
    case Access::Public:
        return;
    case Access::Administrator:
        // The principal is stored on the request before the checks run. The checks then go in
        // order: the pending password change, then second-factor enrolment, then the optional
        // extra administrator check.
        request.admin = m_sessions.authenticateAdministrator(request.header("authorization"));
        if (request.admin->administrator.passwordChangeRequired && !allowedBeforeChange)
            throw ApiFailure(ApiFailure::Status::Forbidden,
                             QStringLiteral("Your password was reset by an administrator. Choose "
                                            "a new password to continue."),
                             QStringLiteral("password_change_required"));
        checkMfaEnrollment(route.flags, request.admin->administrator);
        // The extra check runs only after the built-in checks pass, and it receives the route's
        // method.
        if (m_adminCheck)
            m_adminCheck(request, route.method);
        return;
    case Access::Employee:
        // Employee routes check only the pending password change; second-factor enrolment is
        // enforced here for administrators alone.
        request.employee = m_sessions.authenticateEmployee(request.header("authorization"));
        if (request.employee->employee.mustChangePassword && !allowedBeforeChange)
            throw ApiFailure(ApiFailure::Status::Forbidden,
                             QStringLiteral("Your account has a temporary password. Choose your "
                                            "own password to continue."),
                             QStringLiteral("password_change_required"));
        return;
    }
}

} // namespace sim
