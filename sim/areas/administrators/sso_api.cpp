// Single sign-on: the public connection list, the start of a sign-on, and a test identity
// provider page that stands in for the organisation's real one. The connection's rules apply
// at the provider's answer: enabled, allowed e-mail domains, accounts made at first sign-on.

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/auth/crypto.h"
#include "core/auth/passwords.h"
#include "core/auth/sessions.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_config.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

namespace sim {

namespace {

using Status = http::Status;
using Access = Router::Access;
using Method = Router::Method;

// Runs single sign-on through a built-in test identity provider, with the sso_flows table carrying
// one sign-on from request to request. start checks that the connection is enabled, stores a
// random state valid for ten minutes and answers the provider's address with that state. The
// provider page, found by the state, offers the accounts the connection admits plus an address
// form. Its post marks the flow used, applies the connection's rules, makes an account if allowed,
// opens a session and sends the browser back with sso=success. Any unknown, used or expired state
// ends at sso=error.
constexpr int flowLifetimeSeconds = 600;
// Both the page and its form's post use this path, and start points the browser at it on this
// server's own origin.
const QString idpPath = QStringLiteral("/sso/test-idp/authorize");

// What the sign-on path needs of a connection. The secret itself is never read here, only whether
// one is set.
struct Connection
{
    QString id;
    QString organizationId;
    QString displayName;
    QStringList allowedDomains; // lower case; empty allows every address
    bool jitProvisioningEnabled = false;
    QString defaultRole;
    bool hasClientSecret = false;
};

// Only enabled rows come back, so a disabled connection is treated like a missing one at start, on
// the page and at the decision. client_secret <> '' is false for an empty secret, and a NULL
// secret also reads as false.
std::optional<Connection> enabledConnection(Database &db, const QString &id)
{
    const auto row = db.one(
        QStringLiteral("SELECT id, organization_id, display_name, allowed_email_domains, "
                       "jit_provisioning_enabled, default_role, client_secret <> '' AS has_secret "
                       "FROM sso_connections WHERE id = ? AND enabled = 1"),
        {id});
    if (!row)
        return std::nullopt;
    Connection c;
    c.id = columnText(*row, "id");
    c.organizationId = columnText(*row, "organization_id");
    c.displayName = columnText(*row, "display_name");
    // "A.com, ,b.org" gives ["a.com", "b.org"]. Blank entries are skipped and case is folded, so
    // domainAllowed can compare exactly.
    for (const QString &domain :
         columnText(*row, "allowed_email_domains").split(QLatin1Char(','))) {
        if (!domain.trimmed().isEmpty())
            c.allowedDomains.append(domain.trimmed().toLower());
    }
    c.jitProvisioningEnabled = row->value(QStringLiteral("jit_provisioning_enabled")).toBool();
    c.defaultRole = columnText(*row, "default_role");
    c.hasClientSecret = row->value(QStringLiteral("has_secret")).toBool();
    return c;
}

bool domainAllowed(const Connection &connection, const QString &email)
{
    if (connection.allowedDomains.isEmpty())
        return true;
    const QString domain = email.section(QLatin1Char('@'), -1).toLower();
    return connection.allowedDomains.contains(domain);
}

// The connection of a flow that is still open, or nothing.
std::optional<Connection> openFlow(SimContext &ctx, const QString &state)
{
    // An empty state is refused without a query.
    if (state.isEmpty())
        return std::nullopt;
    // A connection comes back only if the flow is unused and unexpired and its connection is still
    // enabled.
    const auto row =
        ctx.db.one(QStringLiteral("SELECT connection_id FROM sso_flows WHERE state = ? "
                                  "AND used_utc IS NULL AND expires_utc > ?"),
                   {state, isoUtc(ctx.clock.now())});
    if (!row)
        return std::nullopt;
    return enabledConnection(ctx.db, columnText(*row, "connection_id"));
}

QUrl consoleReturn(const SimContext &ctx, bool success)
{
    // The configured return address keeps its own query items. Any earlier sso item is removed
    // first so that exactly one is added: ?tab=a&sso=x becomes ?tab=a&sso=success.
    QUrl url = ctx.config.consoleReturnUrl;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("sso"));
    query.addQueryItem(QStringLiteral("sso"),
                       success ? QStringLiteral("success") : QStringLiteral("error"));
    url.setQuery(query);
    return url;
}

// Public, and answers only the id and display name of enabled connections, ordered by name, so a
// sign-in screen can offer them before anyone is signed in.
QHttpServerResponse listConnections(SimContext &ctx)
{
    QJsonArray list;
    const auto rows = ctx.db.all(QStringLiteral("SELECT id, display_name FROM sso_connections "
                                                "WHERE enabled = 1 ORDER BY display_name"));
    for (const QSqlRecord &row : rows) {
        list.append(QJsonObject{{QStringLiteral("id"), columnText(row, "id")},
                                {QStringLiteral("displayName"), columnText(row, "display_name")}});
    }
    return http::json(list);
}

QHttpServerResponse start(SimContext &ctx, ApiRequest &request)
{
    const auto connection = enabledConnection(ctx.db, request.param(QStringLiteral("id")));
    if (!connection)
        throw ApiFailure(Status::NotFound,
                         QStringLiteral("This single sign-on connection is not available."),
                         QStringLiteral("sso_connection_not_found"));
    // The state is the only link between this call, the page and the decision, and it stays open
    // until the decision marks it used.
    const QString state = crypto::randomToken();
    const QDateTime now = ctx.clock.now();
    ctx.db.exec(QStringLiteral("INSERT INTO sso_flows (state, connection_id, created_utc, "
                               "expires_utc) VALUES (?, ?, ?, ?)"),
                {state, connection->id, isoUtc(now), isoUtc(now.addSecs(flowLifetimeSeconds))});
    // Built from the request's own origin, so the browser is sent to the same server the console
    // reached.
    QUrl authorize = ctx.origin(request);
    authorize.setPath(idpPath);
    authorize.setQuery(QUrlQuery{{QStringLiteral("state"), state}});
    return http::json(
        QJsonObject{{QStringLiteral("authorizeUrl"), authorize.toString(QUrl::FullyEncoded)}});
}

// Wraps content in a full HTML page. The title is escaped here, but content is inserted as it
// stands, so callers must escape every value they put into it.
QString page(const QString &title, const QString &content)
{
    return QStringLiteral(R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
body { font-family: system-ui, sans-serif; background: #f3f4f8; color: #1d2433; margin: 0; }
main { max-width: 440px; margin: 10vh auto; background: #fff; border-radius: 12px;
       padding: 32px; box-shadow: 0 8px 30px rgba(20, 30, 60, .12); }
h1 { font-size: 20px; margin: 0 0 4px; }
p { color: #5b6478; font-size: 14px; line-height: 1.5; }
button { display: block; width: 100%; margin: 10px 0; padding: 12px; font-size: 15px;
         border-radius: 8px; border: 1px solid #4f46e5; background: #4f46e5; color: #fff;
         cursor: pointer; text-align: left; }
button.refuse { background: #fff; color: #b42318; border-color: #f0b4ae; text-align: center; }
small { display: block; color: #d6d9ff; font-size: 12px; }
input { display: block; width: 100%; box-sizing: border-box; padding: 11px; font-size: 15px;
        border: 1px solid #c9cedb; border-radius: 8px; }
</style>
</head>
<body><main>%2</main></body>
</html>
)")
        .arg(title.toHtmlEscaped(), content);
}

QHttpServerResponse idpPage(SimContext &ctx, ApiRequest &request)
{
    // The state comes from the query that start built, and it goes back into both forms as a
    // hidden field.
    const QString state =
        request.query().queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const auto connection = openFlow(ctx, state);
    if (!connection)
        return http::redirect(consoleReturn(ctx, false));

    QString buttons;
    // One button per active account whose address passes domainAllowed; with no domains set, every
    // active account is listed.
    for (const Administrator &a : AdministratorStore(ctx.db).all()) {
        if (!a.isActive() || !domainAllowed(*connection, a.email))
            continue;
        buttons +=
            QStringLiteral(
                R"(<button type="submit" name="administratorId" value="%1">Sign in as %2<small>%3</small></button>)")
                .arg(a.id.toHtmlEscaped(), a.displayName.toHtmlEscaped(), a.email.toHtmlEscaped()) +
            QLatin1Char('\n');
    }
    // With no eligible account, the first form keeps only the Refuse button.
    if (buttons.isEmpty())
        buttons = QStringLiteral("<p>No account of this service may sign in through this "
                                 "connection yet.</p>\n");
    const QString hiddenState = QStringLiteral(R"(<input type="hidden" name="state" value="%1">)")
                                    .arg(state.toHtmlEscaped());
    // Two forms post to idpPath with the same hidden state. The first carries an administratorId
    // or decision=refuse; the second carries decision=email and a typed address. The note about a
    // new account shows only when the connection makes accounts at first sign-on.
    const QString content =
        QStringLiteral(R"(<h1>%1</h1>
<p>Test identity provider of the VeltraTeam stand-in service. Choose who signs in, or refuse.</p>
<form method="post" action="%2">
%3
%4<button type="submit" name="decision" value="refuse" class="refuse">Refuse</button>
</form>
<form method="post" action="%2">
%3
<p>Or sign in with another address of this provider%5:</p>
<input type="email" name="email" required placeholder="name@example.com" aria-label="Email address">
<button type="submit" name="decision" value="email">Continue with this address</button>
</form>)")
            .arg(connection->displayName.toHtmlEscaped(), idpPath, hiddenState, buttons,
                 connection->jitProvisioningEnabled
                     ? QStringLiteral(" (a new account is made at the first sign-on)")
                     : QString());
    return http::html(page(connection->displayName + QStringLiteral(" — sign in"), content));
}

// "sam.o-neil@x.com" reads "Sam O Neil".
QString nameFromEmail(const QString &email)
{
    // Splits the part before '@' on runs of . _ + and -, and capitalises the first letter of each
    // word. A local part made only of separators, such as "-@x.com", gives no words, and the whole
    // address is used instead.
    QStringList words;
    for (const QString &part :
         email.section(QLatin1Char('@'), 0, 0)
             .split(QRegularExpression(QStringLiteral("[._+-]+")), Qt::SkipEmptyParts))
        words.append(part.left(1).toUpper() + part.mid(1));
    return words.isEmpty() ? email : words.join(QLatin1Char(' '));
}

// The account made at the first sign-on of an address the service does not know: the
// connection's default role, in the connection's organisation (none for a Super
// Administrator), with a random password nobody knows.
Administrator provisionAccount(SimContext &ctx, ApiRequest &request, const Connection &connection,
                               const QString &email)
{
    Administrator a;
    a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.email = email;
    a.displayName = nameFromEmail(email);
    // A default role that is not an administrator role falls back to the read-only monitor role.
    a.role = roles::isAdministratorRole(connection.defaultRole) ? connection.defaultRole
                                                                : roles::readOnlyMonitor;
    // A Super Administrator gets no organisation; every other role joins the connection's
    // organisation.
    if (a.role != roles::superAdministrator)
        a.organizationId = connection.organizationId;
    // The password is the hash of a random token that is never kept or answered, so no password is
    // known for this account.
    a.passwordHash = passwords::hash(crypto::randomToken(), ctx.config.passwordIterations);
    a.createdUtc = ctx.clock.now();
    // Written inside the caller's transaction, together with the audit record below.
    AdministratorStore(ctx.db).insert(a);
    recordAudit(ctx, request, QStringLiteral("AdministratorCreated"), a.id, audit::success,
                QStringLiteral("%1 (%2) created as %3 at the first single sign-on through %4")
                    .arg(a.displayName, a.email, a.role, connection.displayName));
    qCInfo(lcSim).noquote() << "administrator account made at the first single sign-on:" << a.email;
    // Read back, so that the record carries what the store adds (the organisation's rules).
    return *AdministratorStore(ctx.db).byId(a.id);
}

// Handles the provider form's post. Every outcome is a redirect back to the console: sso=error for
// any refusal, or sso=success with a refresh cookie for a sign-in.
QHttpServerResponse idpDecision(SimContext &ctx, ApiRequest &request)
{
    const QUrlQuery form = request.formBody();
    const QString state = form.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const auto connection = openFlow(ctx, state);
    if (!connection)
        return http::redirect(consoleReturn(ctx, false));
    // One decision per flow, whichever it is.
    ctx.db.exec(QStringLiteral("UPDATE sso_flows SET used_utc = ? WHERE state = ?"),
                {isoUtc(ctx.clock.now()), state});

    // Logs why a sign-on was turned down and sends the browser to sso=error. The reason stays in
    // the log and never reaches the browser.
    const auto refuse = [&](const char *why) {
        qCInfo(lcSim).noquote() << "single sign-on through" << connection->displayName
                                << "refused:" << why;
        return http::redirect(consoleReturn(ctx, false));
    };
    const QString administratorId =
        form.queryItemValue(QStringLiteral("administratorId"), QUrl::FullyDecoded);
    QString email = form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed();
    // Refuse wins even when the form also carries an account or an address, and a post with
    // neither is a refusal too.
    if (form.queryItemValue(QStringLiteral("decision")) == QLatin1String("refuse") ||
        (administratorId.isEmpty() && email.isEmpty()))
        return refuse("by the identity provider");
    // The exchange with the provider authenticates the service with the client secret.
    if (!connection->hasClientSecret)
        return refuse("the connection has no client secret");

    AdministratorStore store(ctx.db);
    std::optional<Administrator> administrator;
    // A chosen button names the account by id, and that account's stored address is what the
    // domain rule then checks.
    if (!administratorId.isEmpty()) {
        administrator = store.byId(administratorId);
        if (!administrator)
            return refuse("unknown account");
        email = administrator->email;
    } else {
        static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!address.match(email).hasMatch())
            return refuse("not an email address");
        administrator = store.byEmail(email);
    }
    // Applies to both paths, so an account chosen by id is still refused when its domain is not on
    // the list.
    if (!domainAllowed(*connection, email))
        return refuse("the address is not in the connection's email domains");
    // An unknown address is refused unless the connection makes accounts. The new account is
    // written with its audit record in one transaction.
    if (!administrator) {
        if (!connection->jitProvisioningEnabled)
            return refuse("no account has that address");
        Transaction tx(ctx.db);
        administrator = provisionAccount(ctx, request, *connection, email);
        tx.commit();
    }
    // Checked after provisioning too, so any account that is not active is refused here.
    if (!administrator->isActive())
        return refuse("the account cannot sign in");

    // Only after every rule has passed is the sign-in recorded and a session opened with the
    // method "sso".
    store.recordSignIn(administrator->id, ctx.clock.now());
    const auto tokens = ctx.sessions.openAdminSession(*administrator, QStringLiteral("sso"));
    recordAudit(ctx, request, audit::adminLoginSucceeded, administrator->id, audit::success,
                QStringLiteral("single sign-on: ") + connection->displayName);
    qCInfo(lcSim).noquote() << "administrator signed in through" << connection->displayName << ":"
                            << administrator->email;
    // The refresh token travels only in the cookie, never in the redirect address.
    QHttpServerResponse response = http::redirect(consoleReturn(ctx, true));
    response.addHeader("Set-Cookie", ctx.sessions.refreshCookie(tokens.refreshToken));
    return response;
}

} // namespace

// All four routes are public because the browser has no session yet. The handlers capture ctx by
// reference, so ctx must outlive the router.
void installSsoApi(Router &router, SimContext &ctx)
{
    router.add(Method::Get, QStringLiteral("/api/auth/sso/connections"), Access::Public,
               [&ctx](ApiRequest &) { return listConnections(ctx); });
    router.add(Method::Get, QStringLiteral("/api/auth/sso/{id}/start"), Access::Public,
               [&ctx](ApiRequest &r) { return start(ctx, r); });
    router.add(Method::Get, idpPath, Access::Public,
               [&ctx](ApiRequest &r) { return idpPage(ctx, r); });
    router.add(Method::Post, idpPath, Access::Public,
               [&ctx](ApiRequest &r) { return idpDecision(ctx, r); });
}

} // namespace sim
