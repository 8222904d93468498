// Organisations, single-sign-on connections, the own second factor and the enrolment gate of
// the stand-in service.

#include "sim_client.h"

#include "areas/administrators/administrators.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/json_values.h"
#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

using namespace sim;

namespace {

// Drives an in-process HTTP server to check four things: organisation names and where workstations
// are placed, checks on single-sign-on connections and the secrecy of their client secrets, the
// sign-on rules, and an administrator's own TOTP second factor, including the gate that holds back
// accounts still lacking one. init() gives each test function a fresh SimServer and SimClient and
// signs in as the Super Administrator (`m_super`). The only exception is the three data-driven
// functions named in init(), which reuse one server across all their rows; `m_sharedBy` tracks
// that, and cleanup() then leaves the server running. Every request goes through send(), login()
// or signOn(). codeOf() derives authenticator codes from the server's own clock, so a test can
// advance that clock to reach the next code.
const QString blake = QStringLiteral("blake.rivera@northwind.example");
const QString blakePassword = QStringLiteral("AdminDemo-1");
const QString dana = QStringLiteral("dana.okafor@contoso.example");
const QString danaPassword = QStringLiteral("MfaDemo-1");
const QString danaSecret = QStringLiteral("T6V8NEK2PN1ZO2417NSD7YB0XAA95HIW");
const QString eli = QStringLiteral("eli.novak@northwind.example");
const QString harper = QStringLiteral("harper.quinn@woodgrove.example");
const QString harperPassword = QStringLiteral("GateDemo-1");

// seedId turns a seed key into an organisation id. These values are sent in requests and compared
// with ids the service returns, so they must match the ids the server's seed gives its
// organisations.
const QString northwind = seedId(QStringLiteral("organization:northwind"));
const QString contoso = seedId(QStringLiteral("organization:contoso"));
const QString woodgrove = seedId(QStringLiteral("organization:woodgrove"));

// enrolmentGate compares refused replies with this text verbatim, so it must match the server's
// message to the character.
const QString gateSentence = QStringLiteral("Your organisation requires two-factor authentication. "
                                            "Open Two-Factor Auth in the profile menu to turn it "
                                            "on.");

// Set only while connectionSecretIsKeptAndNeverShown runs. While it is null, captureMessage drops
// messages without passing them on.
QStringList *capturedLog = nullptr;

// Type and context are ignored: every message, of any level, is kept as plain text.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

// A valid connection of Northwind through the test identity provider.
QJsonObject connectionBody()
{
    // Each row of connectionChecks and signOnRules overwrites one or a few keys of this body, so
    // it must pass every check as it stands. An empty `allowedEmailDomains` admits any domain, as
    // the signOnRules row "any domain when none listed" shows.
    return {{"organizationId", northwind},
            {"displayName", "Northwind Okta"},
            {"authority", "https://login.northwind.example/oauth2/default"},
            {"clientId", "console"},
            {"clientSecret", "s3cret-value"},
            {"allowedEmailDomains", ""},
            {"jitProvisioningEnabled", false},
            {"defaultRole", "ReadOnlyMonitor"},
            {"enabled", true}};
}

} // namespace

// Each private slot is a QtTest function, run in declaration order between init() and cleanup(). A
// slot ending in `_data` supplies the rows of the function with the same name.
class TestSimOrgSsoMfa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void organizationNames_data();
    void organizationNames();
    void organizationsAndPlacement();
    void connectionChecks_data();
    void connectionChecks();
    void connectionSecretIsKeptAndNeverShown();
    void signOnRules_data();
    void signOnRules();
    void ownSecondFactor();
    void secondFactorRefusals();
    void enrolmentGate();
    void passwordChangeComesBeforeTheGate();

private:
    // An Undefined body sends no payload and no Content-Type header. Any other value that is not
    // an object is serialised through toArray(), which gives an empty array for scalars.
    SimReply send(const QByteArray &method, const QString &path, const QString &token,
                  const QJsonValue &body = QJsonValue::Undefined);
    QString token(const QString &email, const QString &password);
    // An empty `code` goes out as JSON null rather than an empty string, so the server sees no
    // code at all.
    SimReply login(const QString &email, const QString &password, const QString &code = {});
    // Uses the server's clock rather than the wall clock. Advancing `m_server->clock()` by
    // `totp::stepSeconds` therefore yields the next, unused code.
    QString codeOf(const QString &secret) const;
    // Runs a sign-on through the connection: the test provider's choice of an existing account
    // (by id) or of an address typed in; answers the returned `sso` value and the session's
    // access token on success.
    QPair<QString, QString> signOn(const QString &connectionId, const QString &administratorId,
                                   const QString &email = {});

    // Declared before `m_client`, so the client is destroyed first. The explicit resets keep that
    // same order.
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    QString m_super;
    // Empty when the current function owns a private server. cleanup() uses this to decide whether
    // to tear the server down.
    QString m_sharedBy; // the test function whose rows share the service
};

void TestSimOrgSsoMfa::initTestCase()
{
    // Hides info-level output of the sim categories. connectionSecretIsKeptAndNeverShown turns all
    // of them on and then restores exactly this rule.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimOrgSsoMfa::init()
{
    // The rows of these tables leave nothing that a later row reads, so one service (whose
    // demo seed takes a while) serves them all.
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    // These are the three `_data`-driven functions. A function added here must not rely on
    // starting from the seed in every row. organizationNames, for example, copes with a name left
    // behind by an earlier row.
    const bool shared = function == u"connectionChecks" || function == u"organizationNames" ||
                        function == u"signOnRules";
    // The same function on a later row keeps the running server. A different function, or a
    // non-shared one, falls through and builds a new one.
    if (shared && m_server && m_sharedBy == function)
        return;
    // The client goes first because it addresses the server being replaced.
    m_client.reset();
    m_server.reset();
    m_sharedBy = shared ? function : QString();
    m_server = std::make_unique<SimServer>(quickSimConfig());
    // Port 0 lets the server choose a port. A zero result is treated as failure to listen.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    // Signs in with the default credentials of signInAs. The tests use that account as the Super
    // Administrator, since it may create organisations and connections.
    m_super = signInAs(*m_client);
    QVERIFY(!m_super.isEmpty());
}

void TestSimOrgSsoMfa::cleanup()
{
    // A shared server stays up between rows. It is replaced by the next function's init() or
    // dropped in cleanupTestCase().
    if (!m_sharedBy.isEmpty())
        return;
    m_client.reset();
    m_server.reset();
}

void TestSimOrgSsoMfa::cleanupTestCase()
{
    m_client.reset();
    m_server.reset();
}

SimReply TestSimOrgSsoMfa::send(const QByteArray &method, const QString &path, const QString &token,
                                const QJsonValue &body)
{
    // A null `token` still goes through bearer(). The public connection list below is fetched that
    // way.
    HeaderList headers = bearer(token);
    QByteArray bytes;
    if (!body.isUndefined()) {
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // Compact JSON keeps the payload on one line.
        bytes = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    return m_client->send(method, path, bytes, headers);
}

QString TestSimOrgSsoMfa::token(const QString &email, const QString &password)
{
    return signInAs(*m_client, email, password);
}

SimReply TestSimOrgSsoMfa::login(const QString &email, const QString &password, const QString &code)
{
    return m_client->post(QStringLiteral("/api/auth/login"),
                          {{"email", email},
                           {"password", password},
                           {"totpCode", code.isEmpty() ? QJsonValue() : QJsonValue(code)}});
}

QString TestSimOrgSsoMfa::codeOf(const QString &secret) const
{
    // The decoded key is dereferenced without a check, so the secret must be valid base32.
    return totp::code(*totp::base32Decode(secret), totp::stepAt(m_server->clock().nowSeconds()));
}

QPair<QString, QString> TestSimOrgSsoMfa::signOn(const QString &connectionId,
                                                 const QString &administratorId,
                                                 const QString &email)
{
    // This separate client carries the whole redirect exchange. The refresh at the end is sent on
    // it with no bearer token, so the access token comes from whatever that exchange left on this
    // client.
    SimClient browser(m_server->baseUrl(), true);
    const SimReply start = browser.get(QStringLiteral("/api/auth/sso/%1/start").arg(connectionId));
    // A refused start is reported as "start <status>". The outcome column of signOnRules compares
    // against this, as in "start 404".
    if (start.status != 200)
        return {QStringLiteral("start %1").arg(start.status), {}};
    const QUrl authorize(start.json.value("authorizeUrl").toString());
    // The `state` the service put into the authorize address is sent back to the test provider,
    // which ties this answer to the start above.
    const QString state = QUrlQuery(authorize).queryItemValue(QStringLiteral("state"));
    QByteArray form = "state=" + QUrl::toPercentEncoding(state);
    // An id picks an existing account at the provider. Otherwise `decision=email` reports a typed
    // address, which may be unknown to the service.
    if (!administratorId.isEmpty())
        form += "&administratorId=" + QUrl::toPercentEncoding(administratorId);
    else
        form += "&decision=email&email=" + QUrl::toPercentEncoding(email);
    // The form goes to the authorize address with its query removed, since the state now travels
    // in the body.
    const SimReply back = browser.sendTo("POST", authorize.adjusted(QUrl::RemoveQuery), form,
                                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    // The result is the `sso` item of the redirect's Location. With no redirect it is empty and
    // never equals "success".
    const QString sso =
        QUrlQuery(QUrl::fromEncoded(back.header("Location"))).queryItemValue(QStringLiteral("sso"));
    if (sso != u"success")
        return {sso, {}};
    const SimReply renewed = browser.post(QStringLiteral("/api/auth/refresh"));
    return {sso, renewed.json.value("accessToken").toString()};
}

void TestSimOrgSsoMfa::organizationNames_data()
{
    // Renames always target `contoso`. The other rows create a new organisation.
    QTest::addColumn<bool>("rename"); // rename Contoso Labs, else create
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer"); // the stored name, or the message

    QTest::newRow("create trimmed") << false << "  Fabrikam  " << 201 << "Fabrikam";
    QTest::newRow("create empty") << false << "   " << 400 << "Organisation name is required.";
    // Differs from the seeded "Northwind Operations" only in letter case, so it counts as taken.
    QTest::newRow("create taken, other case") << false << "NORTHWIND operations" << 409
                                              << "An organisation with this name already exists.";
    // Collides with "Ærø Works", which every row creates first. The case-insensitive comparison
    // must therefore fold non-ASCII letters too.
    QTest::newRow("create taken, non-ASCII case")
        << false << "ÆRØ WORKS" << 409 << "An organisation with this name already exists.";
    // 101 characters, one over the limit of 100 named in the message.
    QTest::newRow("create too long") << false << QString(101, QLatin1Char('x')) << 400
                                     << "Organisation name is too long (at most 100 characters).";
    QTest::newRow("rename") << true << " Contoso Research " << 200 << "Contoso Research";
    // Accepted because no other organisation holds this name in any case.
    QTest::newRow("rename own name, other case") << true << "CONTOSO LABS" << 200 << "CONTOSO LABS";
    QTest::newRow("rename to a taken name") << true << "northwind operations" << 409
                                            << "An organisation with this name already exists.";
    QTest::newRow("rename empty") << true << "" << 400 << "Organisation name is required.";
}

void TestSimOrgSsoMfa::organizationNames()
{
    QFETCH(bool, rename);
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, answer);

    // Makes sure the non-ASCII row has a name to collide with. On the shared server, only the
    // first row gets 201.
    const int made = send("POST", QStringLiteral("/api/organizations"), m_super,
                          QJsonObject{{"name", QStringLiteral("Ærø Works")}})
                         .status;
    QVERIFY(made == 201 || made == 409); // 409: an earlier row made it
    const SimReply reply = rename
                               ? send("PUT", QStringLiteral("/api/organizations/%1").arg(contoso),
                                      m_super, QJsonObject{{"name", name}})
                               : send("POST", QStringLiteral("/api/organizations"), m_super,
                                      QJsonObject{{"name", name}});
    QCOMPARE(reply.status, status);
    // Refusals carry a message and no stored name, so only the message is checked.
    if (status >= 400) {
        QCOMPARE(reply.message(), answer);
        return;
    }
    QCOMPARE(reply.json.value("name").toString(), answer);
    const SimReply list = send("GET", QStringLiteral("/api/organizations"), m_super);
    QStringList names;
    for (const QJsonValue &o : list.array)
        names << o["name"].toString();
    QVERIFY2(names.contains(answer), qPrintable(names.join(", ")));
    // QStringList::contains is case-sensitive here. The "CONTOSO LABS" row therefore passes even
    // though the name differs only in case.
    if (rename)
        QVERIFY(!names.contains(QStringLiteral("Contoso Labs")));
}

void TestSimOrgSsoMfa::organizationsAndPlacement()
{
    // The lower-case first letter makes this name sort first only if sorting ignores case.
    QCOMPARE(send("POST", QStringLiteral("/api/organizations"), m_super,
                  QJsonObject{{"name", "alpine Partners"}})
                 .status,
             201);
    // Returns the list twice over: keyed by id for reading counts and flags, and as names in the
    // order the service gave them.
    const auto organizations = [this](const QString &token) {
        QMap<QString, QJsonObject> byId;
        QStringList order;
        for (const QJsonValue &o : send("GET", QStringLiteral("/api/organizations"), token).array) {
            byId.insert(o["id"].toString(), o.toObject());
            order << o["name"].toString();
        }
        return qMakePair(byId, order);
    };
    auto [before, order] = organizations(m_super);
    // Sorted by name whatever the letter case.
    QCOMPARE(order, (QStringList{"alpine Partners", "Contoso Labs", "Northwind Operations",
                                 "Woodgrove Clinic"}));
    // Counts and flags as seeded. The later checks rely on `woodgrove` starting with no
    // workstations.
    QCOMPARE(before[northwind]["administratorCount"].toInt(), 4);
    QCOMPARE(before[woodgrove]["administratorCount"].toInt(), 1);
    QCOMPARE(before[woodgrove]["requireMfa"].toBool(), true);
    QCOMPARE(before[contoso]["requireMfa"].toBool(), false);
    const int contosoMachines = before[contoso]["virtualMachineCount"].toInt();
    QVERIFY(contosoMachines > 0);
    QCOMPARE(before[woodgrove]["virtualMachineCount"].toInt(), 0);

    // Everyone else reads only their own organisation.
    const QString blakeToken = token(blake, blakePassword);
    // `blake` is not a Super Administrator, so the list shrinks to their own organisation.
    const auto [own, ownOrder] = organizations(blakeToken);
    QCOMPARE(ownOrder, QStringList{"Northwind Operations"});

    // Move one of Contoso's workstations to Woodgrove, then out of every organisation.
    const auto vmRow = m_server->database().one(
        QStringLiteral("SELECT id FROM virtual_machines WHERE organization_id = ? LIMIT 1"),
        {contoso});
    QVERIFY(vmRow);
    const QString vmId = vmRow->value(0).toString();
    const QString place = QStringLiteral("/api/organizations/virtual-machines/%1").arg(vmId);
    // 204 carries no body, so the new placement is read back from the counts and the workstation
    // list.
    QCOMPARE(send("PUT", place, m_super, QJsonObject{{"organizationId", woodgrove}}).status, 204);
    auto [after, unused] = organizations(m_super);
    QCOMPARE(after[contoso]["virtualMachineCount"].toInt(), contosoMachines - 1);
    QCOMPARE(after[woodgrove]["virtualMachineCount"].toInt(), 1);
    // The workstation records carry it.
    const auto placement = [&] {
        const SimReply vms = send("GET", QStringLiteral("/api/vms?pageSize=200"), m_super);
        for (const QJsonValue &vm : vms.json.value("items").toArray()) {
            if (vm["id"].toString() == vmId)
                return vm["organizationId"];
        }
        return QJsonValue(QJsonValue::Undefined);
    };
    QCOMPARE(placement(), QJsonValue(woodgrove));

    // A JSON null clears the placement instead of naming a new organisation.
    QCOMPARE(send("PUT", place, m_super, QJsonObject{{"organizationId", QJsonValue()}}).status,
             204);
    QCOMPARE(placement(), QJsonValue(QJsonValue::Null));
    QCOMPARE(organizations(m_super).first[woodgrove]["virtualMachineCount"].toInt(), 0);

    // Refusals.
    QCOMPARE(send("PUT", place, m_super, QJsonObject{{"organizationId", "nope"}}).status, 404);
    QCOMPARE(send("PUT", place, m_super, QJsonObject{{"organizationId", 7}}).status, 400);
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/virtual-machines/nope"), m_super,
                  QJsonObject{{"organizationId", northwind}})
                 .message(),
             QStringLiteral("Virtual machine not found."));
    QCOMPARE(
        send("PUT", QStringLiteral("/api/organizations/nope"), m_super, QJsonObject{{"name", "X"}})
            .status,
        404);
    const QString requireMfa = QStringLiteral("/api/organizations/%1/require-mfa").arg(contoso);
    // A string is refused even when it reads like a yes; only a JSON boolean counts.
    QCOMPARE(send("PUT", requireMfa, m_super, QJsonObject{{"requireMfa", "yes"}}).status, 400);
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/nope/require-mfa"), m_super,
                  QJsonObject{{"requireMfa", true}})
                 .status,
             404);
    // Turns on the requirement for `contoso`. The audit check at the end relies on this.
    QCOMPARE(send("PUT", requireMfa, m_super, QJsonObject{{"requireMfa", true}}).status, 204);
    QCOMPARE(organizations(m_super).first[contoso]["requireMfa"].toBool(), true);

    // Only Super Administrators change organisations.
    QCOMPARE(send("POST", QStringLiteral("/api/organizations"), blakeToken,
                  QJsonObject{{"name", "Mine"}})
                 .status,
             403);
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/%1").arg(northwind), blakeToken,
                  QJsonObject{{"name", "Mine"}})
                 .status,
             403);
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/%1/require-mfa").arg(northwind),
                  blakeToken, QJsonObject{{"requireMfa", true}})
                 .status,
             403);
    QCOMPARE(send("PUT", place, blakeToken, QJsonObject{{"organizationId", northwind}}).status,
             403);

    // Every change is in the audit trail.
    const SimReply events =
        send("GET", QStringLiteral("/api/audit-events?eventType=ConfigurationChanged&pageSize=100"),
             m_super);
    QString trail;
    for (const QJsonValue &e : events.json.value("items").toArray())
        trail += e["metadata"].toString() + QLatin1Char('\n');
    QVERIFY2(trail.contains(QStringLiteral("Organisation created: alpine Partners")),
             qPrintable(trail));
    QVERIFY2(trail.contains(QStringLiteral("placed in Woodgrove Clinic")), qPrintable(trail));
    QVERIFY2(trail.contains(QStringLiteral("Contoso Labs: two-factor authentication required")),
             qPrintable(trail));
}

void TestSimOrgSsoMfa::connectionChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer"); // the stored value, or the start of the message

    // The messages for a bad authority go on past this text, so rows are matched with startsWith.
    const QString authority = QStringLiteral("Authority must be the https address");
    QTest::newRow("valid") << "displayName" << QJsonValue(" Okta ") << 201 << "Okta";
    QTest::newRow("https authority")
        << "authority" << QJsonValue("https://login.microsoftonline.com/tenant/v2.0") << 201
        << "https://login.microsoftonline.com/tenant/v2.0";
    QTest::newRow("http on 127.0.0.1")
        << "authority" << QJsonValue("http://127.0.0.1:5080/sso/test-idp") << 201
        << "http://127.0.0.1:5080/sso/test-idp";
    QTest::newRow("http on localhost")
        << "authority" << QJsonValue("http://localhost:8080/") << 201 << "http://localhost:8080/";
    QTest::newRow("http on ::1") << "authority" << QJsonValue("http://[::1]:9000/idp") << 201
                                 << "http://[::1]:9000/idp";
    QTest::newRow("http elsewhere")
        << "authority" << QJsonValue("http://login.northwind.example/") << 400 << authority;
    // Starts like a loopback address but is another host, so it is refused.
    QTest::newRow("http on a lookalike host")
        << "authority" << QJsonValue("http://127.0.0.1.evil.example/") << 400 << authority;
    QTest::newRow("no scheme") << "authority" << QJsonValue("login.northwind.example") << 400
                               << authority;
    QTest::newRow("other scheme") << "authority" << QJsonValue("ftp://login.northwind.example/")
                                  << 400 << authority;
    QTest::newRow("no host") << "authority" << QJsonValue("https:///path") << 400 << authority;
    QTest::newRow("no authority") << "authority" << QJsonValue("") << 400
                                  << "Authority (issuer URL) is required.";
    // Null stands in for a missing organisation here, unlike the unknown id below, which fails its
    // lookup.
    QTest::newRow("no organisation") << "organizationId" << QJsonValue(QJsonValue::Null) << 400
                                     << "Choose the organisation of this connection.";
    QTest::newRow("unknown organisation")
        << "organizationId" << QJsonValue("nope") << 400 << "That organisation does not exist.";
    QTest::newRow("no display name")
        << "displayName" << QJsonValue("  ") << 400 << "Display name is required.";
    QTest::newRow("no client id") << "clientId" << QJsonValue("") << 400
                                  << "Client ID is required.";
    QTest::newRow("no client secret")
        << "clientSecret" << QJsonValue("") << 400 << "Client secret is required.";
    // Entries are trimmed and lower-cased; blanks are dropped and duplicates removed.
    // "Contoso.com", "FABRIKAM.org", "" and "contoso.com" become "contoso.com, fabrikam.org".
    QTest::newRow("domains tidied")
        << "allowedEmailDomains" << QJsonValue(" Contoso.com ,FABRIKAM.org, ,contoso.com") << 201
        << "contoso.com, fabrikam.org";
    // A leading @ is stripped, leaving the bare domain.
    QTest::newRow("domain with @")
        << "allowedEmailDomains" << QJsonValue("@northwind.example") << 201 << "northwind.example";
    QTest::newRow("not a domain") << "allowedEmailDomains"
                                  << QJsonValue("contoso.com, not a domain") << 400
                                  << "\"not a domain\" is not a domain name.";
    // A name with one label and no dot is not accepted as a domain.
    QTest::newRow("single label") << "allowedEmailDomains" << QJsonValue("localhost") << 400
                                  << "\"localhost\" is not a domain name.";
    QTest::newRow("address instead of a domain")
        << "allowedEmailDomains" << QJsonValue("jo@contoso.com") << 400
        << "\"jo@contoso.com\" is not a domain name.";
    QTest::newRow("Super Administrator role")
        << "defaultRole" << QJsonValue("SuperAdministrator") << 201 << "SuperAdministrator";
    QTest::newRow("unknown role") << "defaultRole" << QJsonValue("Owner") << 400
                                  << "Default role must be ReadOnlyMonitor";
    // A number is refused on its type before the role names are checked.
    QTest::newRow("role as number")
        << "defaultRole" << QJsonValue(1) << 400 << "defaultRole must be text.";
    QTest::newRow("enabled not a flag")
        << "enabled" << QJsonValue("yes") << 400 << "enabled must be true or false.";
}

void TestSimOrgSsoMfa::connectionChecks()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(int, status);
    QFETCH(QString, answer);

    QJsonObject body = connectionBody();
    // insert() replaces the key, so each row differs from the valid body in one field only.
    body.insert(field, value);
    const SimReply created = send("POST", QStringLiteral("/api/sso/connections"), m_super, body);
    QCOMPARE(created.status, status);
    if (status >= 400) {
        QVERIFY2(created.message().startsWith(answer), qPrintable(created.message()));
        // Every refused body carries the same error code, whatever field failed.
        QCOMPARE(created.code(), QStringLiteral("validation_failed"));
        return;
    }
    // The response echoes the stored value under the field's own name. The value is compared as a
    // string, so only rows with text fields reach here.
    QCOMPARE(created.json.value(field).toString(), answer);
    QVERIFY(!created.json.contains("clientSecret"));

    // An update goes through the same checks.
    const QString path =
        QStringLiteral("/api/sso/connections/%1").arg(created.json.value("id").toString());
    // Sending the same body again gives the same normalised value, which shows that updates are
    // normalised the same way.
    QCOMPARE(send("PUT", path, m_super, body).json.value(field).toString(), answer);
    // A non-loopback http authority makes the otherwise valid update fail, proving that PUT runs
    // the checks too.
    body.insert(QStringLiteral("authority"), QStringLiteral("http://idp.example/"));
    QCOMPARE(send("PUT", path, m_super, body).status, 400);
}

void TestSimOrgSsoMfa::connectionSecretIsKeptAndNeverShown()
{
    const QString secret = QStringLiteral("Never-Show-4471-secret");
    QStringList log;
    QList<QByteArray> bodies;
    // The handler goes in before the first request, so every message logged during the calls below
    // lands in `log`.
    capturedLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    QJsonObject body = connectionBody();
    body.insert("clientSecret", secret);
    body.insert("allowedEmailDomains", "northwind.example");
    // Replies are only collected here. They are checked after the handler is removed, because a
    // failing QCOMPARE returns at once and would otherwise leave the handler installed.
    const SimReply created = send("POST", QStringLiteral("/api/sso/connections"), m_super, body);
    bodies << created.body;
    const QString id = created.json.value("id").toString();
    const QString path = QStringLiteral("/api/sso/connections/%1").arg(id);

    const SimReply listed = send("GET", QStringLiteral("/api/sso/connections"), m_super);
    bodies << listed.body;
    // Edited with the secret left blank: the stored one stays.
    body.insert("clientSecret", "");
    body.insert("displayName", "Northwind Okta (edited)");
    const SimReply edited = send("PUT", path, m_super, body);
    bodies << edited.body;
    body.remove("clientSecret");
    bodies << send("PUT", path, m_super, body).body;
    const QString blakeId = AdministratorStore(m_server->database()).byEmail(blake)->id;
    // The sign-on runs while logging is on, so anything it logs is checked for the secret below.
    const auto [sso, signedOn] = signOn(id, blakeId);
    bodies << send("GET", QStringLiteral("/api/audit-events?pageSize=100"), m_super).body;
    // The public connection list is fetched with no token, and it is searched for the secret like
    // the rest.
    bodies << send("GET", QStringLiteral("/api/auth/sso/connections"), QString()).body;

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
    capturedLog = nullptr;

    QCOMPARE(created.status, 201);
    QCOMPARE(listed.status, 200);
    QCOMPARE(edited.status, 200);
    QCOMPARE(edited.json.value("displayName").toString(),
             QStringLiteral("Northwind Okta (edited)"));
    QCOMPARE(sso, QStringLiteral("success"));
    QVERIFY(!signedOn.isEmpty());
    const auto stored = m_server->database().one(
        QStringLiteral("SELECT client_secret FROM sso_connections WHERE id = ?"), {id});
    // The stored column still holds the secret sent at creation, despite both updates.
    QCOMPARE(stored->value(0).toString(), secret);
    bool listedIt = false;
    for (const QJsonValue &c : listed.array) {
        QVERIFY(!c.toObject().contains("clientSecret"));
        listedIt = listedIt || c["id"].toString() == id;
    }
    QVERIFY(listedIt);
    for (const QByteArray &answer : std::as_const(bodies))
        QVERIFY2(!answer.contains(secret.toUtf8()), answer.constData());
    // An empty log would make the loop below prove nothing, so capture must have happened.
    QVERIFY(!log.isEmpty()); // the log was on
    for (const QString &line : std::as_const(log))
        QVERIFY2(!line.contains(secret), qPrintable(line));

    // A new secret replaces it; Super Administrators only; deletion.
    body.insert("clientSecret", "another-one");
    // A non-empty secret on update replaces the stored one.
    QCOMPARE(send("PUT", path, m_super, body).status, 200);
    QCOMPARE(
        m_server->database()
            .one(QStringLiteral("SELECT client_secret FROM sso_connections WHERE id = ?"), {id})
            ->value(0)
            .toString(),
        QStringLiteral("another-one"));
    const QString blakeToken = token(blake, blakePassword);
    QCOMPARE(send("GET", QStringLiteral("/api/sso/connections"), blakeToken).status, 403);
    QCOMPARE(send("POST", QStringLiteral("/api/sso/connections"), blakeToken, body).status, 403);
    QCOMPARE(send("DELETE", path, blakeToken).status, 403);
    QCOMPARE(send("PUT", QStringLiteral("/api/sso/connections/nope"), m_super, body).status, 404);
    QCOMPARE(send("DELETE", path, m_super).status, 204);
    // The second delete finds nothing. Starting a sign-on on the deleted connection is then 404 as
    // well.
    QCOMPARE(send("DELETE", path, m_super).status, 404);
    QCOMPARE(m_client->get(QStringLiteral("/api/auth/sso/%1/start").arg(id)).status, 404);
}

void TestSimOrgSsoMfa::signOnRules_data()
{
    QTest::addColumn<QString>("domains");
    QTest::addColumn<bool>("jit");
    QTest::addColumn<QString>("defaultRole");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("email");        // an address typed at the provider
    QTest::addColumn<QString>("account");      // else an existing account chosen there
    QTest::addColumn<QString>("outcome");      // "success", "error" or "start 404"
    // Empty means the sign-on makes no account; "-" means it makes one with no organisation.
    QTest::addColumn<QString>("organization"); // of the account made on the way, "-" for none

    QTest::newRow("existing account in the domains")
        << "northwind.example" << false << "ReadOnlyMonitor" << true << "" << blake << "success"
        << "";
    // The typed address differs only in letter case and still matches the existing account,
    // without JIT.
    QTest::newRow("existing account typed in, other case")
        << "northwind.example" << false << "ReadOnlyMonitor" << true
        << "Blake.Rivera@Northwind.example"
        << ""
        << "success"
        << "";
    QTest::newRow("existing account outside the domains")
        << "northwind.example" << false << "ReadOnlyMonitor" << true << "" << dana << "error"
        << "";
    // `dana` is outside `northwind.example`, but with no domains listed any address passes.
    QTest::newRow("any domain when none listed")
        << "" << false << "ReadOnlyMonitor" << true << "" << dana << "success"
        << "";
    QTest::newRow("unknown address without JIT")
        << "northwind.example" << false << "ReadOnlyMonitor" << true
        << "new.person@northwind.example"
        << ""
        << "error"
        << "";
    QTest::newRow("JIT account as Read-Only Monitor")
        << "northwind.example" << true << "ReadOnlyMonitor" << true
        << "new.person@northwind.example"
        << ""
        << "success" << northwind;
    QTest::newRow("JIT account as Administrator")
        << "" << true << "Administrator" << true << "pat.o-neil@anywhere.example"
        << ""
        << "success" << northwind;
    // An account made with the Super Administrator role gets no organisation, though the
    // connection belongs to `northwind`.
    QTest::newRow("JIT Super Administrator has no organisation")
        << "northwind.example" << true << "SuperAdministrator" << true << "chief@northwind.example"
        << ""
        << "success"
        << "-";
    QTest::newRow("JIT outside the domains") << "northwind.example" << true << "ReadOnlyMonitor"
                                             << true << "new.person@elsewhere.example"
                                             << ""
                                             << "error"
                                             << "";
    QTest::newRow("JIT with something that is no address")
        << "" << true << "ReadOnlyMonitor" << true << "not-an-address"
        << ""
        << "error"
        << "";
    // The disabled connection is refused at start. signOn then returns "start 404" without
    // reaching the provider.
    QTest::newRow("disabled connection")
        << "" << true << "ReadOnlyMonitor" << false << "" << blake << "start 404"
        << "";
}

void TestSimOrgSsoMfa::signOnRules()
{
    QFETCH(QString, domains);
    QFETCH(bool, jit);
    QFETCH(QString, defaultRole);
    QFETCH(bool, enabled);
    QFETCH(QString, email);
    QFETCH(QString, account);
    QFETCH(QString, outcome);
    QFETCH(QString, organization);

    QJsonObject body = connectionBody();
    body.insert("allowedEmailDomains", domains);
    body.insert("jitProvisioningEnabled", jit);
    body.insert("defaultRole", defaultRole);
    body.insert("enabled", enabled);
    const SimReply created = send("POST", QStringLiteral("/api/sso/connections"), m_super, body);
    QCOMPARE(created.status, 201);
    const QString id = created.json.value("id").toString();
    AdministratorStore store(m_server->database());
    // Only existing accounts are named in the table, so the lookup result is dereferenced without
    // a check.
    const QString accountId = account.isEmpty() ? QString() : store.byEmail(account)->id;
    const int accountsBefore = store.all().size();

    const auto [sso, accessToken] = signOn(id, accountId, email);
    QCOMPARE(sso, outcome);
    const bool made = !organization.isEmpty();
    // Exactly one account appears when the row expects one, and none on every failed or matching
    // sign-on.
    QCOMPARE(store.all().size(), accountsBefore + (made ? 1 : 0));
    if (outcome != u"success")
        return;
    const SimReply me = send("GET", QStringLiteral("/api/administrators/me"), accessToken);
    QCOMPARE(me.status, 200);
    // Existing accounts, and successes without a new account, are matched case-insensitively. A
    // typed address may differ in case from the stored one.
    if (!account.isEmpty() || !made) {
        QCOMPARE(me.json.value("email").toString().toLower(),
                 (account.isEmpty() ? email : account).toLower());
        return;
    }
    QCOMPARE(me.json.value("email").toString(), email);
    QCOMPARE(me.json.value("role").toString(), defaultRole);
    if (organization == u"-")
        QVERIFY(me.json.value("organizationId").isNull());
    else
        QCOMPARE(me.json.value("organizationId").toString(), organization);
    // The account was made by the sign-on, and it is in the audit trail.
    const SimReply events = send("GET",
                                 QStringLiteral("/api/audit-events?eventType=AdministratorCreated"
                                                "&search=%1")
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(email))),
                                 m_super);
    // Exactly one creation event names this address.
    QCOMPARE(events.json.value("totalCount").toInt(), 1);
    // A second sign-on finds the account instead of making another.
    QCOMPARE(signOn(id, {}, email).first, QStringLiteral("success"));
    QCOMPARE(store.all().size(), accountsBefore + 1);
}

void TestSimOrgSsoMfa::ownSecondFactor()
{
    QString session = token(blake, blakePassword);
    const QString status = QStringLiteral("/api/auth/mfa/status");
    QCOMPARE(send("GET", status, session).json,
             (QJsonObject{{"enabled", false}, {"recoveryCodesRemaining", 0}}));

    // Enrolment: a 20-byte key, pending until a code of it is confirmed.
    const SimReply begun = send("POST", QStringLiteral("/api/auth/mfa/enroll/begin"), session);
    QCOMPARE(begun.status, 200);
    const QString secret = begun.json.value("secret").toString();
    // 32 base32 characters carry 5 bits each: 32 × 5 = 160 bits, the 20 bytes checked next.
    QCOMPARE(secret.size(), 32);
    QCOMPARE(totp::base32Decode(secret)->size(), 20);
    QCOMPARE(send("GET", status, session).json.value("enabled"), QJsonValue(false));
    // While enrolment is pending, sign-in asks for no code.
    QVERIFY(!login(blake, blakePassword).json.contains("mfaRequired"));

    const QString confirm = QStringLiteral("/api/auth/mfa/enroll/confirm");
    const SimReply wrong = send("POST", confirm, session, QJsonObject{{"code", "000000"}});
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.message(), QStringLiteral("That code is not correct."));
    const QString firstCode = codeOf(secret);
    const SimReply confirmed =
        send("POST", confirm, session, QJsonObject{{"code", " " + firstCode + " "}});
    QCOMPARE(confirmed.status, 200);
    QStringList codes;
    for (const QJsonValue &c : confirmed.json.value("recoveryCodes").toArray())
        codes << c.toString();
    QCOMPARE(codes.size(), 10);
    // Ten distinct values in the set mean no code repeats.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 10);
    // The alphabet leaves out I, L, O, 0 and 1. Groups are five characters, joined by a hyphen.
    static const QRegularExpression format(
        QStringLiteral("^[A-HJKMNP-Z2-9]{5}-[A-HJKMNP-Z2-9]{5}$"));
    for (const QString &code : std::as_const(codes))
        QVERIFY2(format.match(code).hasMatch(), qPrintable(code));
    // Only their hashes are kept.
    const QString blakeId = AdministratorStore(m_server->database()).byEmail(blake)->id;
    // None of the stored values equals a plain code, so the table does not hold the codes
    // themselves.
    for (const QSqlRecord &row :
         m_server->database().all(QStringLiteral("SELECT code_hash FROM admin_recovery_codes "
                                                 "WHERE administrator_id = ?"),
                                  {blakeId}))
        QVERIFY(!codes.contains(row.value(0).toString()));
    QCOMPARE(send("GET", status, session).json,
             (QJsonObject{{"enabled", true}, {"recoveryCodesRemaining", 10}}));

    // While it is on, a new key cannot replace it.
    const SimReply again = send("POST", QStringLiteral("/api/auth/mfa/enroll/begin"), session);
    QCOMPARE(again.status, 409);
    QCOMPARE(again.message(), QStringLiteral("Two-factor authentication is already on. Turn it "
                                             "off first to set up a new authenticator."));

    // Sign out, then in: the code used to confirm does not count again; the next one does.
    QCOMPARE(m_client->post(QStringLiteral("/api/auth/logout"), {}, bearer(session)).status, 204);
    // Without a code, the password alone now only yields the request for one.
    QCOMPARE(login(blake, blakePassword).json.value("mfaRequired"), QJsonValue(true));
    // `firstCode` belongs to the step already spent by confirmation, so it is refused.
    QCOMPARE(login(blake, blakePassword, firstCode).status, 401);
    // Moving one step on gives a code that has not been used yet.
    m_server->clock().advance(totp::stepSeconds);
    const QString nextCode = codeOf(secret);
    const SimReply withCode = login(blake, blakePassword, nextCode);
    QCOMPARE(withCode.status, 200);
    QCOMPARE(login(blake, blakePassword, nextCode).status, 401); // the same step twice
    // A recovery code signs in once.
    QCOMPARE(login(blake, blakePassword, codes.at(0)).status, 200);
    QCOMPARE(login(blake, blakePassword, codes.at(0)).status, 401);
    // The session changes to the newest sign-in because the earlier token was signed out.
    session = withCode.json.value("accessToken").toString();
    // One of ten recovery codes used leaves 9.
    QCOMPARE(send("GET", status, session).json.value("recoveryCodesRemaining").toInt(), 9);

    // New recovery codes (with a code of the app) replace every old one.
    const QString regenerate = QStringLiteral("/api/auth/mfa/recovery-codes/regenerate");
    // `codes.at(0)` was spent at sign-in above. Regenerating is refused with it.
    QCOMPARE(send("POST", regenerate, session, QJsonObject{{"code", codes.at(0)}}).status, 400);
    // The step of `nextCode` is spent, so the clock moves on to give a fresh app code.
    m_server->clock().advance(totp::stepSeconds);
    const SimReply fresh = send("POST", regenerate, session, QJsonObject{{"code", codeOf(secret)}});
    QCOMPARE(fresh.status, 200);
    const QJsonArray freshCodes = fresh.json.value("recoveryCodes").toArray();
    QCOMPARE(freshCodes.size(), 10);
    // `codes.at(1)` was never used, yet it stops working once the new set replaces the old one.
    QCOMPARE(login(blake, blakePassword, codes.at(1)).status, 401);
    QCOMPARE(login(blake, blakePassword, freshCodes.at(0).toString()).status, 200);

    // Turning it off takes a recovery code too, and forgets key and codes.
    const SimReply off = send("POST", QStringLiteral("/api/auth/mfa/disable"), session,
                              QJsonObject{{"code", freshCodes.at(1).toString().toLower()}});
    QCOMPARE(off.status, 204);
    QCOMPARE(send("GET", status, session).json,
             (QJsonObject{{"enabled", false}, {"recoveryCodesRemaining", 0}}));
    const SimReply plain = login(blake, blakePassword);
    QCOMPARE(plain.status, 200);
    QVERIFY(plain.json.contains("accessToken"));

    const SimReply events =
        send("GET", QStringLiteral("/api/audit-events?eventType=ConfigurationChanged&pageSize=100"),
             m_super);
    QString trail;
    for (const QJsonValue &e : events.json.value("items").toArray())
        trail += e["metadata"].toString() + QLatin1Char('\n');
    for (const char *what :
         {"Two-factor authentication turned on for blake", "New recovery codes made for blake",
          "Two-factor authentication turned off for blake"})
        QVERIFY2(trail.contains(QLatin1String(what)), qPrintable(trail));
}

void TestSimOrgSsoMfa::secondFactorRefusals()
{
    // `dana` is seeded with the factor on and with `danaSecret`, so a code from it signs in.
    const QString danaToken =
        login(dana, danaPassword, codeOf(danaSecret)).json.value("accessToken").toString();
    QVERIFY(!danaToken.isEmpty());
    const QString disable = QStringLiteral("/api/auth/mfa/disable");
    const QString danaId = AdministratorStore(m_server->database()).byEmail(dana)->id;
    // Counted before the refusal, to show afterwards that the refused request spends no recovery
    // code.
    const int remaining = AdministratorStore(m_server->database()).recoveryCodesRemaining(danaId);

    // Not while the organisation requires it; the code offered is not used up.
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/%1/require-mfa").arg(contoso), m_super,
                  QJsonObject{{"requireMfa", true}})
                 .status,
             204);
    const SimReply refused = send("POST", disable, danaToken, QJsonObject{{"code", "6J9QR-KQCUS"}});
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.message(), QStringLiteral("Your organisation requires two-factor "
                                               "authentication, so it cannot be turned off."));
    QCOMPARE(AdministratorStore(m_server->database()).recoveryCodesRemaining(danaId), remaining);

    // Without a code, with no enrolment running, and after too many wrong codes.
    QCOMPARE(send("POST", QStringLiteral("/api/auth/mfa/recovery-codes/regenerate"), danaToken,
                  QJsonObject{{"code", "  "}})
                 .status,
             400);
    const QString blakeToken = token(blake, blakePassword);
    // `blake` has no factor on this fresh server. Turning it off, or confirming with no enrolment
    // begun, conflicts.
    QCOMPARE(send("POST", disable, blakeToken, QJsonObject{{"code", "123456"}}).status, 409);
    QCOMPARE(send("POST", QStringLiteral("/api/auth/mfa/enroll/confirm"), blakeToken,
                  QJsonObject{{"code", "123456"}})
                 .status,
             409);
    QVERIFY(send("POST", QStringLiteral("/api/auth/mfa/enroll/begin"), blakeToken).status == 200);
    // Five wrong codes are each refused as incorrect. The sixth attempt hits the limit and gets
    // 429 with a Retry-After header.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(send("POST", QStringLiteral("/api/auth/mfa/enroll/confirm"), blakeToken,
                      QJsonObject{{"code", "00000" + QString::number(i)}})
                     .status,
                 400);
    const SimReply limited = send("POST", QStringLiteral("/api/auth/mfa/enroll/confirm"),
                                  blakeToken, QJsonObject{{"code", "000009"}});
    QCOMPARE(limited.status, 429);
    QVERIFY(!limited.header("Retry-After").isEmpty());
}

void TestSimOrgSsoMfa::enrolmentGate()
{
    // `servedWhileGated` marks the self-service calls a gated account may still make. All other
    // calls must be refused until enrolment.
    struct Call
    {
        QByteArray method;
        QString path;
        bool servedWhileGated;
    };
    const QList<Call> calls = {
        {"GET", QStringLiteral("/api/administrators/me"), true},
        {"GET", QStringLiteral("/api/tab-permissions/me"), true},
        {"GET", QStringLiteral("/api/administrators/me/capabilities"), true},
        {"GET", QStringLiteral("/api/auth/mfa/status"), true},
        {"GET", QStringLiteral("/api/vms"), false},
        {"GET", QStringLiteral("/api/organizations"), false},
        {"GET", QStringLiteral("/api/veltradns/status"), false},
        {"POST", QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), false},
    };

    // Signing in still works: no lock-out.
    const SimReply signedIn = login(harper, harperPassword);
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.json.value("mfaEnrollmentRequired"), QJsonValue(true));
    const QString session = signedIn.json.value("accessToken").toString();
    // Refusals must carry both the error code and the exact gate sentence.
    for (const Call &call : calls) {
        const SimReply reply = send(call.method, call.path, session);
        if (call.servedWhileGated) {
            QVERIFY2(reply.status == 200, qPrintable(call.path));
            continue;
        }
        QVERIFY2(reply.status == 403, qPrintable(call.path));
        QCOMPARE(reply.code(), QStringLiteral("mfa_enrollment_required"));
        QCOMPARE(reply.message(), gateSentence);
    }

    // Enrolling opens everything, on the same session.
    const QString secret = send("POST", QStringLiteral("/api/auth/mfa/enroll/begin"), session)
                               .json.value("secret")
                               .toString();
    QCOMPARE(send("POST", QStringLiteral("/api/auth/mfa/enroll/confirm"), session,
                  QJsonObject{{"code", codeOf(secret)}})
                 .status,
             200);
    for (const Call &call : calls)
        QVERIFY2(send(call.method, call.path, session).status == 200, qPrintable(call.path));
    QCOMPARE(m_client->post(QStringLiteral("/api/auth/logout"), {}, bearer(session)).status, 204);
}

void TestSimOrgSsoMfa::passwordChangeComesBeforeTheGate()
{
    // Turning on the requirement for `northwind` puts its administrators without a factor under
    // the gate.
    QCOMPARE(send("PUT", QStringLiteral("/api/organizations/%1/require-mfa").arg(northwind),
                  m_super, QJsonObject{{"requireMfa", true}})
                 .status,
             204);
    // `eli` signs in with a temporary password and gets a session, but that session is restricted.
    const QString session = token(eli, QStringLiteral("TempDemo-1"));
    QVERIFY(!session.isEmpty());
    // The password-change block answers first, even though the organisation also requires a second
    // factor.
    QCOMPARE(send("GET", QStringLiteral("/api/vms"), session).code(),
             QStringLiteral("password_change_required"));
    QCOMPARE(send("POST", QStringLiteral("/api/auth/change-password"), session,
                  QJsonObject{{"currentPassword", "TempDemo-1"},
                              {"newPassword", "A-much-better-passphrase-9"}})
                 .status,
             204);
    // Once the password is changed, the same session meets the enrolment gate instead.
    QCOMPARE(send("GET", QStringLiteral("/api/vms"), session).code(),
             QStringLiteral("mfa_enrollment_required"));
    // The organisation's other administrators without a factor are held too; the Super
    // Administrator, of no organisation, is not.
    QCOMPARE(send("GET", QStringLiteral("/api/vms"), token(blake, blakePassword)).code(),
             QStringLiteral("mfa_enrollment_required"));
    QCOMPARE(send("GET", QStringLiteral("/api/vms"), m_super).status, 200);
}

// QTEST_GUILESS_MAIN provides main() with no GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSimOrgSsoMfa)
#include "tst_sim_org_sso_mfa.moc"
