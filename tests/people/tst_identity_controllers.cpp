// The organisations, single-sign-on and two-factor controllers against a recording fake
// service, with the answers the service gives: creating and renaming (an empty name sends
// nothing, Escape leaves), the requirement toggle, a refused placement that reloads the stored
// one; the write-only client secret; the enrolment, the recovery codes shown once and
// forgotten, and turning the factor off.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "people/organizations_controller.h"
#include "people/sso_controller.h"
#include "people/two_factor_controller.h"
#include "task_wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QByteArray organizationsAnswer = R"([
  {"id": "org-1", "name": "Acme", "administratorCount": 2, "virtualMachineCount": 1,
   "requireMfa": true},
  {"id": "org-2", "name": "Globex", "administratorCount": 1, "virtualMachineCount": 0,
   "requireMfa": false}])";

const QByteArray machinesAnswer = R"({"items": [
  {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-1",
   "organizationId": "org-1"},
  {"id": "vm-2", "name": "SPARE-02", "employeeName": null, "vmCode": "VM-2",
   "organizationId": null}], "totalCount": 2})";

// "\/" is "/" to JSON: moc misreads "//" inside raw strings.
const QByteArray connectionsAnswer = R"([
  {"id": "c-1", "organizationId": "org-1", "displayName": "Acme Entra ID",
   "authority": "https:\/\/login.microsoftonline.com/acme/v2.0", "clientId": "acme-client",
   "clientSecret": "leaked-by-a-careless-service", "allowedEmailDomains": null,
   "jitProvisioningEnabled": true, "defaultRole": "Administrator", "enabled": true},
  {"id": "c-2", "organizationId": "org-9", "displayName": "Old IdP",
   "authority": "https:\/\/idp.example.com", "clientId": "old", "allowedEmailDomains": "a.com",
   "jitProvisioningEnabled": false, "defaultRole": "ReadOnlyMonitor", "enabled": false}])";

// Parses a recorded request body as a JSON object. An empty or non-JSON body gives an empty
// object, so any field read from it comes back undefined and the comparison fails instead of
// crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Finds a presented row by its "id" entry. The first match wins.
QVariantMap rowOf(const QVariantList &rows, const QString &id)
{
    for (const QVariant &row : rows)
        if (row.toMap().value(QStringLiteral("id")).toString() == id)
            return row.toMap();
    // No row has that id: the empty map makes every later value() invalid, so the QCOMPARE on its
    // text fails with an empty string rather than crashing.
    return {};
}

// Counts every recorded request on any path whose method is not GET. Tests use it to prove that an
// action sent nothing at all, while list reads stay allowed.
int writes(const FakeHttpServer &server)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        if (request.method != "GET")
            ++count;
    return count;
}

} // namespace

// QtTest runs each private slot as a test function. A name ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestIdentityControllers : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each test gets its own server, client and service set
    // with the three list answers already in place.
    void init();
    // Runs after every test function, tearing down what init built.
    void cleanup();

    void organisationsLoadAndCreate();
    void renameSendsTrimmedNameOrNothing_data();
    void renameSendsTrimmedNameOrNothing();
    void requirementToggles();
    void refusedPlacementReloadsStoredOne();
    void loadFailures();

    void connectionsListAndNewForm();
    void editKeepsSecretUnlessTyped_data();
    void editKeepsSecretUnlessTyped();
    void refusedSaveKeepsForm();
    void trashDeletesAtOnce();

    void enrolmentShowsCodesOnce();
    void refusedStepsShowServiceText();
    void regenerateAndDisable();

private:
    // Owned per test. The client is built on this server's address, and the service set is given
    // the client's raw pointer, so the three must die in reverse order.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<Services> m_services;
};

void TestIdentityControllers::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // Without a listening server every later request would fail, so the test stops here.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    m_server->setResponse("/api/organizations", CannedResponse::json(200, organizationsAnswer));
    m_server->setResponse("/api/vms", CannedResponse::json(200, machinesAnswer));
    m_server->setResponse("/api/sso/connections", CannedResponse::json(200, connectionsAnswer));
}

void TestIdentityControllers::cleanup()
{
    // The service set goes first because it holds the client's raw pointer, and the client goes
    // before the server it talks to.
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

void TestIdentityControllers::organisationsLoadAndCreate()
{
    OrganizationsController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.load());
    QCOMPARE(controller.organizations().size(), 2);
    const QVariantMap acme = rowOf(controller.organizations(), QStringLiteral("org-1"));
    // Built from administratorCount 2 and virtualMachineCount 1. A count of one gives the singular
    // "VM".
    QCOMPARE(acme.value("countsText").toString(), QStringLiteral("2 admins · 1 VM"));
    QCOMPARE(acme.value("mfaText").toString(), QStringLiteral("MFA required"));
    QCOMPARE(acme.value("mfaTooltip").toString(),
             QStringLiteral("MFA required for all admins in this organisation"));
    const QVariantMap globex = rowOf(controller.organizations(), QStringLiteral("org-2"));
    QCOMPARE(globex.value("mfaText").toString(), QStringLiteral("MFA optional"));
    QCOMPARE(globex.value("mfaTooltip").toString(),
             QStringLiteral("MFA optional for this organisation"));
    // vm-1 has an employee and organizationId org-1, so its text joins the employee's name with
    // org-1's name from the organisations list.
    QCOMPARE(rowOf(controller.machines(), QStringLiteral("vm-1")).value("placementText").toString(),
             QStringLiteral("Dana Reyes · Acme"));
    // vm-2 has a null employee and a null organisation, so only its vmCode is left.
    QCOMPARE(rowOf(controller.machines(), QStringLiteral("vm-2")).value("placementText").toString(),
             QStringLiteral("VM-2"));
    // The first choice is the "Unassigned" entry, ahead of the loaded organisations.
    QCOMPARE(controller.placementChoices().first().toMap().value("text").toString(),
             QStringLiteral("Unassigned"));
    // One "Unassigned" entry plus the two organisations gives 3.
    QCOMPARE(controller.placementChoices().size(), 3);

    // Blank names cannot be created; a name is sent trimmed and the field clears.
    controller.setNewName(QStringLiteral("   "));
    QVERIFY(!controller.canCreate());
    // With canCreate false, createNow still finishes, and the check after it proves no write
    // reached the server.
    testsupport::waitFor(controller.createNow());
    QCOMPARE(writes(*m_server), 0);
    // The handler replaces the canned list answer. POST gets 201, and every other method still
    // gets the list, so the reload after creating can succeed.
    m_server->setHandler("/api/organizations", [](const RecordedRequest &request) {
        return request.method == "POST" ? CannedResponse::json(201, R"({"id": "org-3"})")
                                        : CannedResponse::json(200, organizationsAnswer);
    });
    controller.setNewName(QStringLiteral("  Initech "));
    QSignalSpy changed(&controller, &OrganizationsController::changed);
    // Taken before creating, so the later check can prove the machine list was read exactly once
    // more.
    const int reads = m_server->requestCount("/api/vms");
    testsupport::waitFor(controller.createNow());
    // An immediately invoked lambda that keeps only the POSTs, since the same path also holds the
    // list reads.
    const QList<RecordedRequest> posts = [this] {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : m_server->requests("/api/organizations"))
            if (r.method == "POST")
                found.append(r);
        return found;
    }();
    QCOMPARE(posts.size(), 1);
    // "  Initech " arrives as "Initech": both the leading and the trailing spaces are gone.
    QCOMPARE(bodyOf(posts.first()).value("name").toString(), QStringLiteral("Initech"));
    QCOMPARE(changed.size(), 1);
    // The field is cleared only after a successful create.
    QVERIFY(controller.newName().isEmpty());
    // Both lists load again after the change.
    QCOMPARE(m_server->requestCount("/api/vms"), reads + 1);
}

void TestIdentityControllers::renameSendsTrimmedNameOrNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    // Each row types a name, then either presses Escape or commits. A non-empty "sent" is the
    // exact name the PUT must carry.
    QTest::addColumn<QString>("sent"); // empty: nothing is sent
    QTest::newRow("trimmed") << "  Acme Corp " << false << "Acme Corp";
    // Only spaces trims to empty, so the commit leaves rename mode without a request.
    QTest::newRow("empty name just leaves") << "   " << false << "";
    // "Acme" equals the stored name, so committing it also sends nothing.
    QTest::newRow("unchanged name just leaves") << "Acme" << false << "";
    // A changed name is still dropped when the rename is cancelled.
    QTest::newRow("escape leaves") << "Acme Corp" << true << "";
}

void TestIdentityControllers::renameSendsTrimmedNameOrNothing()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, sent);
    // An empty object answer to the PUT, so the rename counts as a success.
    m_server->setResponse("/api/organizations/org-1", CannedResponse::json(200, R"({})"));
    OrganizationsController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.load());
    controller.startRename(QStringLiteral("org-1"));
    // startRename marks which row is being renamed.
    QCOMPARE(controller.renamingId(), QStringLiteral("org-1"));
    QCOMPARE(controller.renameText(), QStringLiteral("Acme")); // the field holds the name
    controller.setRenameText(typed);
    // Made after load, so it counts only what the rename itself emits.
    QSignalSpy changed(&controller, &OrganizationsController::changed);
    if (escape)
        controller.cancelRename();
    else
        testsupport::waitFor(controller.commitRenameNow());
    // Every row ends rename mode, whether by commit, by no-op or by cancel.
    QVERIFY(controller.renamingId().isEmpty());
    const QList<RecordedRequest> puts = m_server->requests("/api/organizations/org-1");
    if (sent.isEmpty()) {
        QCOMPARE(puts.size(), 0);
        QCOMPARE(changed.size(), 0);
        return;
    }
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().method, QByteArray("PUT"));
    QCOMPARE(bodyOf(puts.first()).value("name").toString(), sent);
    QCOMPARE(changed.size(), 1);
}

void TestIdentityControllers::requirementToggles()
{
    // org-1 accepts the toggle with 204 and no body. org-2 refuses with 409 and a message.
    m_server->setResponse("/api/organizations/org-1/require-mfa", CannedResponse::json(204, ""));
    m_server->setResponse("/api/organizations/org-2/require-mfa",
                          CannedResponse::json(409, R"({"message": "Not allowed here."})"));
    OrganizationsController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.load());
    QSignalSpy changed(&controller, &OrganizationsController::changed);
    testsupport::waitFor(controller.toggleMfaNow(QStringLiteral("org-1")));
    const QList<RecordedRequest> sent = m_server->requests("/api/organizations/org-1/require-mfa");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("PUT"));
    // org-1 loaded with requireMfa true, so toggling sends the opposite value, false.
    QCOMPARE(bodyOf(sent.first()).value("requireMfa"), QJsonValue(false));
    QCOMPARE(changed.size(), 1);
    QVERIFY(controller.errorText().isEmpty());

    testsupport::waitFor(controller.toggleMfaNow(QStringLiteral("org-2")));
    // org-2 loaded with requireMfa false, so the refused request still carried true.
    QCOMPARE(bodyOf(m_server->requests("/api/organizations/org-2/require-mfa").first())
                 .value("requireMfa"),
             QJsonValue(true));
    // The refusal's "message" field becomes the error text as given.
    QCOMPARE(controller.errorText(), QStringLiteral("Not allowed here."));
    // Still one: a refused toggle emits no changed signal.
    QCOMPARE(changed.size(), 1);
    // busy ends even after a failure, so the toggle stays usable.
    QVERIFY(!controller.busy());
}

void TestIdentityControllers::refusedPlacementReloadsStoredOne()
{
    // vm-1 gets a single scripted 500 answer whose body is not JSON, for the fallback text below.
    m_server->script("/api/organizations/virtual-machines/vm-1",
                     {CannedResponse::json(500, "not json")});
    // vm-2's 409 answer is held by the server until release, as heldCount and release show. This
    // leaves time to inspect the controller while the call is still pending.
    m_server->setResponse(
        "/api/organizations/virtual-machines/vm-2",
        CannedResponse::json(409, R"({"message": "That organisation is full."})", true));
    OrganizationsController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.load());
    // The organisations read count after load, to prove the refusal triggers exactly one reload.
    const int reads = m_server->requestCount("/api/organizations");

    // The choice shows at once, while the call is on its way.
    controller.place(QStringLiteral("vm-2"), QStringLiteral("org-2"));
    // vm-2 has no employee, so its vmCode is joined with org-2's name, the chosen organisation.
    QCOMPARE(rowOf(controller.machines(), QStringLiteral("vm-2")).value("placementText").toString(),
             QStringLiteral("VM-2 · Globex"));
    // Waits until the PUT has actually arrived and is being held.
    QTRY_COMPARE(m_server->heldCount("/api/organizations/virtual-machines/vm-2"), 1);
    QCOMPARE(bodyOf(m_server->requests("/api/organizations/virtual-machines/vm-2").first())
                 .value("organizationId")
                 .toString(),
             QStringLiteral("org-2"));
    // Lets the held 409 go back to the controller.
    m_server->release("/api/organizations/virtual-machines/vm-2");
    // Refused: the service's text, and both lists again, with the stored placement.
    QTRY_COMPARE(controller.errorText(), QStringLiteral("That organisation is full."));
    // The refusal reloads both lists, and the organisations path is read once more.
    QTRY_COMPARE(m_server->requestCount("/api/organizations"), reads + 1);
    // After the reload, vm-2 shows its stored placement again, with no organisation.
    QTRY_COMPARE(
        rowOf(controller.machines(), QStringLiteral("vm-2")).value("placementText").toString(),
        QStringLiteral("VM-2"));
    // The error text outlives the reload that followed the refusal.
    QCOMPARE(controller.errorText(), QStringLiteral("That organisation is full."));

    // Unassigning sends null; a failure without a text says the fallback.
    testsupport::waitFor(controller.placeNow(QStringLiteral("vm-1"), QString()));
    const QJsonObject body =
        bodyOf(m_server->requests("/api/organizations/virtual-machines/vm-1").first());
    // contains together with isNull proves the key was sent as JSON null, not left out.
    QVERIFY(body.contains("organizationId"));
    QVERIFY(body.value("organizationId").isNull());
    // The 500 body has no message, so the controller's fallback text is shown.
    QCOMPARE(controller.errorText(), QStringLiteral("Failed to assign VM."));
    // The refused change leaves vm-1 in org-1, its stored organisation.
    QCOMPARE(
        rowOf(controller.machines(), QStringLiteral("vm-1")).value("organizationId").toString(),
        QStringLiteral("org-1"));
}

void TestIdentityControllers::loadFailures()
{
    // Organisations refused: the fallback; a fleet that cannot be read leaves its list empty.
    m_server->setResponse("/api/organizations", CannedResponse::json(500, "oops"));
    m_server->setResponse("/api/vms", CannedResponse::json(500, "oops"));
    OrganizationsController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.load());
    // The organisations' 500 body is not a message, so the fallback text shows.
    QCOMPARE(controller.errorText(), QStringLiteral("Failed to load organisations."));
    // The machine list also failed, and it is left empty rather than filled with stale rows.
    QVERIFY(controller.machines().isEmpty());

    // The organisations still answer 500 here, while the connections are refused with a message.
    m_server->setResponse(
        "/api/sso/connections",
        CannedResponse::json(403, R"({"message": "Super administrators only."})"));
    SsoController sso;
    sso.setServices(m_services.get());
    testsupport::waitFor(sso.load());
    // The 403 message is shown as given, and no connections are listed.
    QCOMPARE(sso.errorText(), QStringLiteral("Super administrators only."));
    QVERIFY(sso.connections().isEmpty());
    // The organisations' failure is passed over.
    QCOMPARE(sso.organizationChoices().size(), 1);
}

void TestIdentityControllers::connectionsListAndNewForm()
{
    SsoController sso;
    sso.setServices(m_services.get());
    testsupport::waitFor(sso.load());
    // Both connections are listed, including c-2, whose org-9 is not among the loaded
    // organisations.
    QCOMPARE(sso.connections().size(), 2);
    const QVariantMap acme = rowOf(sso.connections(), QStringLiteral("c-1"));
    QCOMPARE(acme.value("statusText").toString(), QStringLiteral("enabled"));
    QVERIFY(acme.value("jit").toBool());
    // The organisation's name joined with the authority. The JSON "\/" has been read back as "/".
    QCOMPARE(acme.value("detailText").toString(),
             QStringLiteral("Acme · https://login.microsoftonline.com/acme/v2.0"));
    const QVariantMap old = rowOf(sso.connections(), QStringLiteral("c-2"));
    QCOMPARE(old.value("statusText").toString(), QStringLiteral("disabled"));
    QVERIFY(!old.value("jit").toBool());
    // org-9 matches no loaded organisation, so a dash stands in for its name.
    QCOMPARE(old.value("detailText").toString(), QStringLiteral("— · https://idp.example.com"));
    // The first choice is a placeholder, ahead of the organisations.
    QCOMPARE(sso.organizationChoices().first().toMap().value("text").toString(),
             QStringLiteral("Select…"));

    // A new form has no stored secret, so it shows a plain label and no masked placeholder.
    sso.startNew();
    QVERIFY(sso.formOpen());
    QCOMPARE(sso.formTitle(), QStringLiteral("New connection"));
    QCOMPARE(sso.secretLabel(), QStringLiteral("Client secret"));
    QVERIFY(sso.secretPlaceholder().isEmpty());
    // The organisation defaults to the first loaded one, org-1, not to the placeholder.
    QCOMPARE(sso.organizationId(), QStringLiteral("org-1"));
    QCOMPARE(sso.defaultRole(), QStringLiteral("ReadOnlyMonitor"));
    QVERIFY(sso.connectionEnabled());
    QVERIFY(!sso.jitProvisioningEnabled());

    // Sent as typed, no checks here: the service says what is wrong.
    m_server->setResponse("/api/sso/connections", CannedResponse::json(200, connectionsAnswer));
    // POSTs are refused with 400 and a message. Reads still get the list, so a reload would not
    // fail.
    m_server->setHandler("/api/sso/connections", [](const RecordedRequest &request) {
        return request.method == "POST"
                   ? CannedResponse::json(400, R"({"message": "Authority is required."})")
                   : CannedResponse::json(200, connectionsAnswer);
    });
    sso.setDisplayName(QStringLiteral("Initech"));
    sso.setClientSecret(QStringLiteral("new-secret"));
    // Only the display name and secret are typed. The authority stays blank, and the form sends it
    // anyway.
    testsupport::waitFor(sso.saveNow());
    QCOMPARE(sso.errorText(), QStringLiteral("Authority is required."));
    // A refused create keeps the form open with its values.
    QVERIFY(sso.formOpen());
    // Keeps the last POST on the path, since reads share it.
    RecordedRequest post;
    for (const RecordedRequest &r : m_server->requests("/api/sso/connections"))
        if (r.method == "POST")
            post = r;
    const QJsonObject body = bodyOf(post);
    QCOMPARE(body.value("organizationId").toString(), QStringLiteral("org-1"));
    QCOMPARE(body.value("displayName").toString(), QStringLiteral("Initech"));
    // The blank authority is sent as an empty string.
    QCOMPARE(body.value("authority").toString(), QString());
    QCOMPARE(body.value("clientSecret").toString(), QStringLiteral("new-secret"));
    QCOMPARE(body.value("defaultRole").toString(), QStringLiteral("ReadOnlyMonitor"));
    QCOMPARE(body.value("enabled"), QJsonValue(true));
    QCOMPARE(body.value("jitProvisioningEnabled"), QJsonValue(false));
    // A create carries no id. An edit uses the id in its path instead, as the PUT to
    // /api/sso/connections/c-1 below shows.
    QVERIFY(!body.contains("id"));

    // Cancel: back to the list, the typed secret forgotten.
    sso.cancelForm();
    QVERIFY(!sso.formOpen());
    // Cancelling drops the typed secret and the error along with the form.
    QVERIFY(sso.clientSecret().isEmpty());
    QVERIFY(sso.errorText().isEmpty());
}

void TestIdentityControllers::editKeepsSecretUnlessTyped_data()
{
    QTest::addColumn<QString>("typed");
    // A null string stands for a secret field left blank.
    QTest::newRow("blank keeps the stored secret") << QString();
    QTest::newRow("typed replaces it") << "rotated-secret";
}

void TestIdentityControllers::editKeepsSecretUnlessTyped()
{
    QFETCH(QString, typed);
    // The PUT answer carries a clientSecret on purpose, to prove it is never copied into the form.
    m_server->setResponse("/api/sso/connections/c-1", CannedResponse::json(200, R"({"id": "c-1",
        "clientSecret": "answered-secret"})"));
    SsoController sso;
    sso.setServices(m_services.get());
    // Made before load, and the final count of 1 shows that loading itself emits no changed.
    QSignalSpy changed(&sso, &SsoController::changed);
    testsupport::waitFor(sso.load());
    sso.startEdit(QStringLiteral("c-1"));
    QVERIFY(sso.formOpen());
    QCOMPARE(sso.formTitle(), QStringLiteral("Edit connection"));
    // Edit mode explains that a blank secret keeps the stored one, and a mask marks the stored
    // secret.
    QCOMPARE(sso.secretLabel(), QStringLiteral("Client secret (blank = keep)"));
    QCOMPARE(sso.secretPlaceholder(), QStringLiteral("••••••••"));
    // Stored values, but never a secret from an answer; no domains stays empty.
    QCOMPARE(sso.displayName(), QStringLiteral("Acme Entra ID"));
    QCOMPARE(sso.defaultRole(), QStringLiteral("Administrator"));
    QVERIFY(sso.jitProvisioningEnabled());
    // The listed row has allowedEmailDomains null, which becomes an empty field.
    QVERIFY(sso.allowedEmailDomains().isEmpty());
    // The list answer does include a clientSecret for c-1, but the form starts empty anyway.
    QVERIFY(sso.clientSecret().isEmpty());

    sso.setClientSecret(typed);
    testsupport::waitFor(sso.saveNow());
    const QList<RecordedRequest> puts = m_server->requests("/api/sso/connections/c-1");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().method, QByteArray("PUT"));
    const QJsonObject body = bodyOf(puts.first());
    // The secret is always sent as a string. In the blank row it is an empty string, which the
    // service takes as "keep".
    QVERIFY(body.value("clientSecret").isString());
    QCOMPARE(body.value("clientSecret").toString(), typed);
    // Fields not touched in the form are sent with their stored values.
    QCOMPARE(body.value("clientId").toString(), QStringLiteral("acme-client"));
    QCOMPARE(body.value("allowedEmailDomains").toString(), QString());
    // Saved: back to the list, reloaded, the secret gone and never read from the answer.
    QVERIFY(!sso.formOpen());
    QVERIFY(sso.clientSecret().isEmpty());
    // Only the successful save emitted changed.
    QCOMPARE(changed.size(), 1);
    sso.startEdit(QStringLiteral("c-1"));
    // Reopening the edit after a save whose answer held a secret still shows an empty secret
    // field.
    QVERIFY(sso.clientSecret().isEmpty());
}

void TestIdentityControllers::refusedSaveKeepsForm()
{
    // A 500 with a plain-text body, so the fallback text is expected.
    m_server->setResponse("/api/sso/connections/c-2", CannedResponse::json(500, "broken"));
    SsoController sso;
    sso.setServices(m_services.get());
    testsupport::waitFor(sso.load());
    sso.startEdit(QStringLiteral("c-2"));
    // A stored domain list is copied into the form as given.
    QCOMPARE(sso.allowedEmailDomains(), QStringLiteral("a.com"));
    sso.setDisplayName(QStringLiteral("Renamed"));
    testsupport::waitFor(sso.saveNow());
    QCOMPARE(sso.errorText(), QStringLiteral("Failed to save SSO connection."));
    QVERIFY(sso.formOpen());
    // The failed save keeps the edited name in place for another try.
    QCOMPARE(sso.displayName(), QStringLiteral("Renamed"));
    // saving ends even though the request failed.
    QVERIFY(!sso.saving());
}

void TestIdentityControllers::trashDeletesAtOnce()
{
    // c-2 deletes with 204. c-1 is refused with 409 and a message.
    m_server->setResponse("/api/sso/connections/c-2", CannedResponse::json(204, ""));
    m_server->setResponse("/api/sso/connections/c-1",
                          CannedResponse::json(409, R"({"message": "In use."})"));
    SsoController sso;
    sso.setServices(m_services.get());
    testsupport::waitFor(sso.load());
    QSignalSpy changed(&sso, &SsoController::changed);
    const int reads = m_server->requestCount("/api/sso/connections");
    // removeNow sends the DELETE straight away, with no confirmation step.
    testsupport::waitFor(sso.removeNow(QStringLiteral("c-2")));
    const QList<RecordedRequest> deletes = m_server->requests("/api/sso/connections/c-2");
    QCOMPARE(deletes.size(), 1);
    QCOMPARE(deletes.first().method, QByteArray("DELETE"));
    QCOMPARE(changed.size(), 1);
    // A successful delete reads the connection list once more.
    QCOMPARE(m_server->requestCount("/api/sso/connections"), reads + 1);

    testsupport::waitFor(sso.removeNow(QStringLiteral("c-1")));
    QCOMPARE(sso.errorText(), QStringLiteral("In use."));
    // A refused delete shows the message and emits no further changed.
    QCOMPARE(changed.size(), 1);
}

void TestIdentityControllers::enrolmentShowsCodesOnce()
{
    // The first status read says not enabled. The read after confirming says enabled with 8 codes.
    m_server->script(
        "/api/auth/mfa/status",
        {CannedResponse::json(200, R"({"enabled": false, "recoveryCodesRemaining": 0})"),
         CannedResponse::json(200, R"({"enabled": true, "recoveryCodesRemaining": 8})")});
    m_server->setResponse(
        "/api/auth/mfa/enroll/begin",
        CannedResponse::json(200, R"({"secret": "jbswy3dpehpk3pxpjbswy3dpehpk3pxp"})"));
    m_server->setResponse(
        "/api/auth/mfa/enroll/confirm",
        CannedResponse::json(200, R"({"recoveryCodes": ["abcd-efgh", "ijkl-mnop"]})"));
    TwoFactorController controller;
    controller.setServices(m_services.get());
    // A short copied period, so the QTRY below sees the flag clear quickly.
    controller.setCopiedFor(50ms);
    QSignalSpy enrolled(&controller, &TwoFactorController::enrolled);
    testsupport::waitFor(controller.loadStatus());
    QCOMPARE(controller.statusText(), QStringLiteral("Not enabled"));
    // When the factor is off there is no count of remaining codes to show.
    QVERIFY(controller.remainingText().isEmpty());

    testsupport::waitFor(controller.beginNow());
    QVERIFY(controller.enrolling());
    // The answered secret is shown upper-cased, in groups of four characters separated by spaces.
    QCOMPARE(controller.setupKey(), QStringLiteral("JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP"));
    controller.setVerificationCode(QStringLiteral("12345"));
    // Five digits is too short, so confirmNow below sends nothing.
    QVERIFY(!controller.canVerify());
    testsupport::waitFor(controller.confirmNow());
    QCOMPARE(m_server->requestCount("/api/auth/mfa/enroll/confirm"), 0);

    controller.setVerificationCode(QStringLiteral(" 123456 "));
    // " 123456 " trims to six digits and is accepted.
    QVERIFY(controller.canVerify());
    testsupport::waitFor(controller.confirmNow());
    // The code is sent trimmed.
    QCOMPARE(bodyOf(m_server->requests("/api/auth/mfa/enroll/confirm").first()).value("code"),
             QJsonValue(QStringLiteral("123456")));
    QCOMPARE(enrolled.size(), 1);
    QVERIFY(!controller.enrolling());
    QVERIFY(controller.setupKey().isEmpty());
    QVERIFY(controller.verificationCode().isEmpty());
    // The codes are joined with newlines in the order they were answered.
    QCOMPARE(controller.recoveryCodesText(), QStringLiteral("abcd-efgh\nijkl-mnop"));
    // The status was read again after confirming, which gives the second scripted answer: enabled,
    // 8 left.
    QCOMPARE(controller.statusText(), QStringLiteral("Enabled"));
    QCOMPARE(controller.remainingText(), QStringLiteral("8 recovery codes left"));

    controller.copyAll();
    // copyAll puts the joined codes on the system clipboard and raises copied for the period set
    // above.
    QVERIFY(controller.copied());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abcd-efgh\nijkl-mnop"));
    QTRY_VERIFY(!controller.copied());

    // Closing forgets the codes; opening again shows only the status.
    controller.forget();
    QVERIFY(controller.recoveryCodes().isEmpty());
    controller.open();
    QTRY_VERIFY(controller.loaded() && !controller.loading());
    // After reopening, only the status is shown: the recovery codes are not shown again.
    QVERIFY(controller.recoveryCodes().isEmpty());
    QCOMPARE(controller.statusText(), QStringLiteral("Enabled"));
}

void TestIdentityControllers::refusedStepsShowServiceText()
{
    m_server->setResponse(
        "/api/auth/mfa/status",
        CannedResponse::json(200, R"({"enabled": false, "recoveryCodesRemaining": 0})"));
    m_server->setResponse(
        "/api/auth/mfa/enroll/begin",
        CannedResponse::json(409, R"({"message": "A second factor is already enabled."})"));
    TwoFactorController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.loadStatus());
    testsupport::waitFor(controller.beginNow());
    // The 409 message is shown, and no enrolment starts.
    QCOMPARE(controller.errorText(), QStringLiteral("A second factor is already enabled."));
    QVERIFY(!controller.enrolling());

    m_server->setResponse("/api/auth/mfa/enroll/begin",
                          CannedResponse::json(200, R"({"secret": "ABCDEFGH"})"));
    testsupport::waitFor(controller.beginNow());
    QVERIFY(controller.enrolling());
    // A successful begin clears the earlier error.
    QVERIFY(controller.errorText().isEmpty());
    // A 400 whose object has no message, so the fallback text for a wrong code is expected.
    m_server->setResponse("/api/auth/mfa/enroll/confirm", CannedResponse::json(400, "{}"));
    controller.setVerificationCode(QStringLiteral("000000"));
    testsupport::waitFor(controller.confirmNow());
    QCOMPARE(controller.errorText(), QStringLiteral("That code is not correct."));
    // A wrong code keeps the enrolment open and the typed code in place for a retry.
    QVERIFY(controller.enrolling());
    QCOMPARE(controller.verificationCode(), QStringLiteral("000000"));

    // Cancel ends the enrolment and clears the field.
    controller.cancelEnrolment();
    QVERIFY(!controller.enrolling());
    QVERIFY(controller.verificationCode().isEmpty());
    QVERIFY(controller.setupKey().isEmpty());

    // The status cannot be read: its text.
    m_server->setResponse("/api/auth/mfa/status", CannedResponse::json(500, "x"));
    // A new controller, so this check does not depend on the first controller's earlier load.
    TwoFactorController failing;
    failing.setServices(m_services.get());
    testsupport::waitFor(failing.loadStatus());
    QCOMPARE(failing.errorText(), QStringLiteral("Failed to load MFA status."));
    // A failed status read leaves loaded false.
    QVERIFY(!failing.loaded());
}

void TestIdentityControllers::regenerateAndDisable()
{
    // Three status reads in turn: 1 code left at the start, 8 after regenerating, and off after
    // disabling.
    m_server->script(
        "/api/auth/mfa/status",
        {CannedResponse::json(200, R"({"enabled": true, "recoveryCodesRemaining": 1})"),
         CannedResponse::json(200, R"({"enabled": true, "recoveryCodesRemaining": 8})"),
         CannedResponse::json(200, R"({"enabled": false, "recoveryCodesRemaining": 0})")});
    m_server->setResponse(
        "/api/auth/mfa/recovery-codes/regenerate",
        CannedResponse::json(200, R"({"recoveryCodes": ["new1-code", "new2-code"]})"));
    // The first disable is refused with a message, and the second succeeds with 204.
    m_server->script(
        "/api/auth/mfa/disable",
        {CannedResponse::json(
             409, R"({"message": "Your organisation requires two-factor authentication."})"),
         CannedResponse::json(204, "")});
    TwoFactorController controller;
    controller.setServices(m_services.get());
    testsupport::waitFor(controller.loadStatus());
    // One remaining code gives the singular "code".
    QCOMPARE(controller.remainingText(), QStringLiteral("1 recovery code left"));
    QVERIFY(!controller.canUseCurrentCode());
    testsupport::waitFor(controller.regenerateNow());
    // With no current code, regenerateNow sends nothing.
    QCOMPARE(m_server->requestCount("/api/auth/mfa/recovery-codes/regenerate"), 0);

    // A recovery code where a code is asked: sent trimmed.
    controller.setCurrentCode(QStringLiteral(" abcd-efgh "));
    QVERIFY(controller.canUseCurrentCode());
    testsupport::waitFor(controller.regenerateNow());
    QCOMPARE(
        bodyOf(m_server->requests("/api/auth/mfa/recovery-codes/regenerate").first()).value("code"),
        QJsonValue(QStringLiteral("abcd-efgh")));
    QCOMPARE(controller.recoveryCodes(), QStringList({"new1-code", "new2-code"}));
    // The status was read again after regenerating, which gives the second scripted answer.
    QCOMPARE(controller.remainingText(), QStringLiteral("8 recovery codes left"));

    // Refused while the organisation requires it: the service's text; the codes stay.
    controller.setCurrentCode(QStringLiteral("654321"));
    testsupport::waitFor(controller.disableNow());
    QCOMPARE(controller.errorText(),
             QStringLiteral("Your organisation requires two-factor authentication."));
    // The refusal leaves the two regenerated codes in place.
    QCOMPARE(controller.recoveryCodes().size(), 2);
    // The typed code is kept, so disableNow can be called again without retyping it.
    QCOMPARE(controller.currentCode(), QStringLiteral("654321"));

    testsupport::waitFor(controller.disableNow());
    // last() is the second, successful disable, and it carried the same kept code.
    QCOMPARE(bodyOf(m_server->requests("/api/auth/mfa/disable").last()).value("code"),
             QJsonValue(QStringLiteral("654321")));
    QVERIFY(controller.errorText().isEmpty());
    // A successful disable clears the codes, the typed code and the error.
    QVERIFY(controller.recoveryCodes().isEmpty());
    QVERIFY(controller.currentCode().isEmpty());
    // The status was read again and now says off, which also clears the remaining count.
    QCOMPARE(controller.statusText(), QStringLiteral("Not enabled"));
    QVERIFY(controller.remainingText().isEmpty());
}

QTEST_MAIN(TestIdentityControllers)
#include "tst_identity_controllers.moc"
