// Single-sign-on connections as Super Administrators manage them. The client secret is taken
// in and kept for the exchange with the identity provider; it is never answered, logged or
// written to the audit trail.

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/json_values.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace sim {

namespace {

using Status = http::Status;

// Lets Super Administrators list, add, change and remove the single sign-on connections stored in
// sso_connections, through one shared ConnectionsApi. Every handler first checks the role, since
// the routes themselves only require an administrator. checked turns a request body into a
// connection, validating each field with textMember, flagMember, checkedAuthority and
// checkedDomains, and on update it starts from the stored row. Each write and its audit record
// share one transaction. Answers go through toJson and audit text through summary, and both leave
// the client secret out.
const QString configurationChanged = QStringLiteral("ConfigurationChanged");

// The full stored connection, secret included. The defaults here are what a new connection gets
// when the body leaves out a flag or the role.
struct SsoConnection
{
    QString id;
    QString organizationId;
    QString displayName;
    QString authority;
    QString clientId;
    QString clientSecret;
    QString allowedEmailDomains; // "a.com, b.org", or empty for every address
    bool jitProvisioningEnabled = false;
    QString defaultRole = roles::readOnlyMonitor;
    bool enabled = true;

    // Everything but the secret.
    QJsonObject toJson() const
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("organizationId"), jsonText(organizationId)},
                {QStringLiteral("displayName"), displayName},
                {QStringLiteral("authority"), authority},
                {QStringLiteral("clientId"), clientId},
                {QStringLiteral("allowedEmailDomains"), allowedEmailDomains},
                {QStringLiteral("jitProvisioningEnabled"), jitProvisioningEnabled},
                {QStringLiteral("defaultRole"), defaultRole},
                {QStringLiteral("enabled"), enabled}};
    }

    // What the audit trail keeps of it.
    QString summary() const
    {
        // Domains read "any" when empty, and JIT, the default role and the enabled state follow,
        // so a change to any of them shows in the audit trail.
        return QStringLiteral("%1 (authority %2, client %3, domains %4, JIT %5 as %6, %7)")
            .arg(displayName, authority, clientId,
                 allowedEmailDomains.isEmpty() ? QStringLiteral("any") : allowedEmailDomains,
                 jitProvisioningEnabled ? QStringLiteral("on") : QStringLiteral("off"), defaultRole,
                 enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
};

// Ends with a space so that existing can append a WHERE clause directly.
const QString selectConnection =
    QStringLiteral("SELECT id, organization_id, display_name, authority, client_id, client_secret, "
                   "allowed_email_domains, jit_provisioning_enabled, default_role, enabled "
                   "FROM sso_connections ");

SsoConnection fromRow(const QSqlRecord &row)
{
    SsoConnection c;
    c.id = columnText(row, "id");
    c.organizationId = columnText(row, "organization_id");
    c.displayName = columnText(row, "display_name");
    c.authority = columnText(row, "authority");
    c.clientId = columnText(row, "client_id");
    c.clientSecret = columnText(row, "client_secret");
    c.allowedEmailDomains = columnText(row, "allowed_email_domains");
    // A NULL domains column becomes an empty, non-null string, the form that stands for every
    // address.
    if (c.allowedEmailDomains.isNull())
        c.allowedEmailDomains = QStringLiteral("");
    c.jitProvisioningEnabled = row.value(QStringLiteral("jit_provisioning_enabled")).toBool();
    c.defaultRole = columnText(row, "default_role");
    c.enabled = row.value(QStringLiteral("enabled")).toBool();
    return c;
}

ApiFailure invalid(const QString &message)
{
    return ApiFailure(Status::BadRequest, message, QStringLiteral("validation_failed"));
}

// Needed in each handler: the routes admit any administrator, and this narrows them to Super
// Administrators, answering 403 to everyone else.
void requireSuperAdministrator(const ApiRequest &request)
{
    if (request.requireAdmin().administrator.role != roles::superAdministrator)
        throw ApiFailure(Status::Forbidden,
                         QStringLiteral("Only Super Administrators can manage single sign-on."),
                         QStringLiteral("forbidden"));
}

// A text member: absent or null reads as empty; any other kind is refused.
QString textMember(const QJsonObject &body, const QString &key)
{
    // A missing k and {"k": null} both give an empty string; {"k": 5} is refused with "k must be
    // text."; other text is trimmed.
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw invalid(QStringLiteral("%1 must be text.").arg(key));
    return value.toString().trimmed();
}

// Absent or null keeps fallback, which is the current value on update or the default on create.
// Only a JSON true or false is taken, so "true" written as text is refused.
bool flagMember(const QJsonObject &body, const QString &key, bool fallback)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw invalid(QStringLiteral("%1 must be true or false.").arg(key));
    return value.toBool();
}

bool isLoopbackHost(const QString &host)
{
    // Exact names only. QUrl gives an IPv6 host without its brackets, so a host written [::1]
    // matches "::1".
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

// An absolute https address with a host; plain http only on this computer (the test identity
// provider), since the provider's answers must not travel unprotected.
QString checkedAuthority(const QString &text)
{
    // An https address with a host passes, and so does http with a loopback host. http with any
    // other host is refused, and so is text that yields no host. The accepted text is returned
    // unchanged, not normalised.
    if (text.isEmpty())
        throw invalid(QStringLiteral("Authority (issuer URL) is required."));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (!url.isValid() || host.isEmpty() ||
        (scheme != QLatin1String("https") &&
         !(scheme == QLatin1String("http") && isLoopbackHost(host))))
        throw invalid(QStringLiteral("Authority must be the https address of the identity "
                                     "provider (plain http only for a provider on this "
                                     "computer)."));
    return text;
}

// "Contoso.com, fabrikam.COM ," gives "contoso.com, fabrikam.com"; anything that is not a
// domain name is refused with its text.
QString checkedDomains(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$"));
    QStringList domains;
    // Each comma-separated entry is trimmed, lower-cased and stripped of one leading '@', so
    // "@Example.org" counts as example.org; blank entries are skipped.
    for (QString domain : text.split(QLatin1Char(','))) {
        domain = domain.trimmed().toLower();
        if (domain.startsWith(QLatin1Char('@')))
            domain.remove(0, 1);
        if (domain.isEmpty())
            continue;
        const QStringList labels = domain.split(QLatin1Char('.'));
        // A domain may have up to 253 characters and needs at least two labels, each of 1 to 63
        // letters, digits or inner hyphens. "localhost" fails for having one label, "a..b" for its
        // empty label and "-x.com" for its leading hyphen.
        const bool valid = domain.size() <= 253 && labels.size() >= 2 &&
                           std::all_of(labels.begin(), labels.end(),
                                       [](const QString &l) { return label.match(l).hasMatch(); });
        if (!valid)
            throw invalid(QStringLiteral("\"%1\" is not a domain name. List email domains "
                                         "separated by commas, for example contoso.com, "
                                         "fabrikam.com.")
                              .arg(domain));
        // Duplicates left after case folding are dropped and the first order is kept; input of
        // nothing but commas gives an empty string.
        if (!domains.contains(domain))
            domains.append(domain);
    }
    return domains.join(QStringLiteral(", "));
}

class ConnectionsApi
{
public:
    explicit ConnectionsApi(SimContext &ctx)
        : m_ctx(ctx)
    {}

    QHttpServerResponse list(ApiRequest &request)
    {
        requireSuperAdministrator(request);
        QList<SsoConnection> connections;
        for (const QSqlRecord &row : m_ctx.db.all(selectConnection))
            connections.append(fromRow(row));
        // Sorted here, ignoring case, since the query has no ORDER BY.
        std::sort(connections.begin(), connections.end(),
                  [](const SsoConnection &a, const SsoConnection &b) {
                      return a.displayName.compare(b.displayName, Qt::CaseInsensitive) < 0;
                  });
        QJsonArray answer;
        for (const SsoConnection &c : std::as_const(connections))
            answer.append(c.toJson());
        return http::json(answer);
    }

    QHttpServerResponse create(ApiRequest &request)
    {
        requireSuperAdministrator(request);
        // There is no stored connection, so the client secret is required and the defaults come
        // from SsoConnection.
        SsoConnection c = checked(request.jsonBody(), std::nullopt);
        c.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Transaction tx(m_ctx.db);
        m_ctx.db.exec(
            QStringLiteral("INSERT INTO sso_connections (id, organization_id, display_name, "
                           "authority, client_id, client_secret, allowed_email_domains, "
                           "jit_provisioning_enabled, default_role, enabled, created_utc) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {c.id, c.organizationId, c.displayName, c.authority, c.clientId, c.clientSecret,
             c.allowedEmailDomains, c.jitProvisioningEnabled ? 1 : 0, c.defaultRole,
             c.enabled ? 1 : 0, isoUtc(m_ctx.clock.now())});
        audit(request, QStringLiteral("Single sign-on connection added: ") + c.summary());
        tx.commit();
        qCInfo(lcSim).noquote() << "single sign-on connection added:" << c.displayName;
        // Answers 201 with the stored fields minus the secret.
        return http::json(c.toJson(), Status::Created);
    }

    QHttpServerResponse update(ApiRequest &request)
    {
        requireSuperAdministrator(request);
        // An unknown id gets 404 before the body is looked at.
        const SsoConnection stored = existing(request.param(QStringLiteral("id")));
        // The id comes from the stored row, so the body cannot point the update at another
        // connection.
        SsoConnection c = checked(request.jsonBody(), stored);
        Transaction tx(m_ctx.db);
        m_ctx.db.exec(QStringLiteral("UPDATE sso_connections SET organization_id = ?, "
                                     "display_name = ?, authority = ?, client_id = ?, "
                                     "client_secret = ?, allowed_email_domains = ?, "
                                     "jit_provisioning_enabled = ?, default_role = ?, enabled = ? "
                                     "WHERE id = ?"),
                      {c.organizationId, c.displayName, c.authority, c.clientId, c.clientSecret,
                       c.allowedEmailDomains, c.jitProvisioningEnabled ? 1 : 0, c.defaultRole,
                       c.enabled ? 1 : 0, c.id});
        // Compares values only: sending the same secret again is not logged as new, and the secret
        // itself never enters the audit text.
        const bool newSecret = c.clientSecret != stored.clientSecret;
        audit(request,
              QStringLiteral("Single sign-on connection changed: %1%2")
                  .arg(c.summary(), newSecret ? QStringLiteral("; new client secret") : QString()));
        tx.commit();
        qCInfo(lcSim).noquote() << "single sign-on connection changed:" << c.displayName;
        return http::json(c.toJson());
    }

    QHttpServerResponse remove(ApiRequest &request)
    {
        requireSuperAdministrator(request);
        const SsoConnection stored = existing(request.param(QStringLiteral("id")));
        Transaction tx(m_ctx.db);
        // The connection's flows are deleted first, in the same transaction as the connection
        // itself.
        m_ctx.db.exec(QStringLiteral("DELETE FROM sso_flows WHERE connection_id = ?"), {stored.id});
        m_ctx.db.exec(QStringLiteral("DELETE FROM sso_connections WHERE id = ?"), {stored.id});
        audit(request, QStringLiteral("Single sign-on connection removed: ") + stored.displayName);
        tx.commit();
        qCInfo(lcSim).noquote() << "single sign-on connection removed:" << stored.displayName;
        return http::noContent();
    }

private:
    // Loads one connection, secret included, or throws 404 sso_connection_not_found.
    SsoConnection existing(const QString &id)
    {
        const auto row = m_ctx.db.one(selectConnection + QStringLiteral("WHERE id = ?"), {id});
        if (!row)
            throw ApiFailure(Status::NotFound,
                             QStringLiteral("Single sign-on connection not found."),
                             QStringLiteral("sso_connection_not_found"));
        return fromRow(*row);
    }

    // The connection a body describes, every field checked; an update without a new secret
    // keeps the stored one.
    SsoConnection checked(const QJsonObject &body, const std::optional<SsoConnection> &stored)
    {
        // Update starts from the stored row, so flags, role and secret keep their values when the
        // body leaves them out.
        SsoConnection c = stored.value_or(SsoConnection{});
        // Every text field is read from the body on each call. On update, an omitted
        // organizationId, displayName, authority or clientId reads as empty and is refused. An
        // omitted allowedEmailDomains reads as empty, which means every address.
        c.organizationId = textMember(body, QStringLiteral("organizationId"));
        if (c.organizationId.isEmpty())
            throw invalid(QStringLiteral("Choose the organisation of this connection."));
        // The organisation must exist in the organizations table.
        if (!m_ctx.db.one(QStringLiteral("SELECT 1 FROM organizations WHERE id = ?"),
                          {c.organizationId}))
            throw invalid(QStringLiteral("That organisation does not exist."));
        c.displayName = textMember(body, QStringLiteral("displayName"));
        if (c.displayName.isEmpty())
            throw invalid(QStringLiteral("Display name is required."));
        c.authority = checkedAuthority(textMember(body, QStringLiteral("authority")));
        c.clientId = textMember(body, QStringLiteral("clientId"));
        if (c.clientId.isEmpty())
            throw invalid(QStringLiteral("Client ID is required."));
        // A blank or missing secret keeps the stored one on update and is an error on create.
        const QString secret = textMember(body, QStringLiteral("clientSecret"));
        if (!secret.isEmpty())
            c.clientSecret = secret;
        else if (!stored)
            throw invalid(QStringLiteral("Client secret is required."));
        c.allowedEmailDomains =
            checkedDomains(textMember(body, QStringLiteral("allowedEmailDomains")));
        c.jitProvisioningEnabled =
            flagMember(body, QStringLiteral("jitProvisioningEnabled"), c.jitProvisioningEnabled);
        // An empty role keeps the current one; any other value must be an administrator role.
        const QString role = textMember(body, QStringLiteral("defaultRole"));
        if (!role.isEmpty() && !roles::isAdministratorRole(role))
            throw invalid(QStringLiteral("Default role must be ReadOnlyMonitor, Administrator or "
                                         "SuperAdministrator."));
        if (!role.isEmpty())
            c.defaultRole = role;
        c.enabled = flagMember(body, QStringLiteral("enabled"), c.enabled);
        return c;
    }

    // Every change is recorded as ConfigurationChanged, with the acting administrator's id.
    void audit(const ApiRequest &request, const QString &what)
    {
        recordAudit(m_ctx, request, configurationChanged, request.requireAdmin().administrator.id,
                    audit::success, what);
    }

    SimContext &m_ctx;
};

} // namespace

void installSsoConnectionsApi(Router &router, SimContext &ctx)
{
    // One shared instance, kept alive by each route's handler.
    auto api = std::make_shared<ConnectionsApi>(ctx);
    const auto route = [&router,
                        api](Router::Method method, const QString &path,
                             QHttpServerResponse (ConnectionsApi::*handler)(ApiRequest &)) {
        // Any signed-in administrator reaches the handler, and the role check happens inside it.
        router.add(method, path, Router::Access::Administrator,
                   [api, handler](ApiRequest &r) { return (api.get()->*handler)(r); });
    };
    route(Router::Method::Get, QStringLiteral("/api/sso/connections"), &ConnectionsApi::list);
    route(Router::Method::Post, QStringLiteral("/api/sso/connections"), &ConnectionsApi::create);
    route(Router::Method::Put, QStringLiteral("/api/sso/connections/{id}"),
          &ConnectionsApi::update);
    route(Router::Method::Delete, QStringLiteral("/api/sso/connections/{id}"),
          &ConnectionsApi::remove);
}

} // namespace sim
