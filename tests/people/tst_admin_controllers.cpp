// The Administrators page's controllers against a recording fake service: the list with the
// organisations, the inline placement that reverts when refused, disabling with the service's
// refusal, creating (role as its number, placement only when it applies, a failed placement
// said), the tab levels (the whole list put back on failure, no call for the level shown, no
// second change while one is saved), and the workstation grants.

#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "people/administrator_access.h"
#include "people/administrator_forms.h"
#include "people/administrators_controller.h"
#include "people/workstation_access.h"
#include "task_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Four administrators, one per case the page tells apart: a Super Administrator with no
// organisation, an active Administrator placed in a listed organisation, a disabled monitor, and a
// locked account. The locked one has a role the rules do not know and an organisation id that is
// not in the organisation list. The counts and row checks in listWithOrganisations are read from
// exactly these four records.
const QByteArray administrators = R"([
  {"id": "adm-1", "displayName": "Sam Root", "email": "sam@example.com",
   "role": "SuperAdministrator", "status": "Active", "organizationId": null,
   "lastLoginUtc": "2026-03-01T08:00:00Z", "createdUtc": "2026-01-01T08:00:00Z", "avatarUrl": null},
  {"id": "adm-2", "displayName": "Riley Ops", "email": "riley@example.com",
   "role": "Administrator", "status": "Active", "organizationId": "org-1",
   "lastLoginUtc": null, "createdUtc": "2026-01-02T08:00:00Z", "avatarUrl": null},
  {"id": "adm-3", "displayName": "Kim Watch", "email": "kim@example.com",
   "role": "ReadOnlyMonitor", "status": "Disabled", "organizationId": null,
   "lastLoginUtc": null, "createdUtc": "2026-01-03T08:00:00Z", "avatarUrl": null},
  {"id": "adm-4", "displayName": "Lee Lock", "email": "lee@example.com",
   "role": "Auditor", "status": "Locked", "organizationId": "org-gone",
   "lastLoginUtc": null, "createdUtc": "2026-01-04T08:00:00Z", "avatarUrl": null}
])";

// Two organisations. The form and the access page list them after an unassigned entry, which is
// why their organisation lists are expected to hold three entries.
const QByteArray organisations = R"([
  {"id": "org-1", "name": "Acme", "administratorCount": 1, "virtualMachineCount": 3,
   "requireMfa": false},
  {"id": "org-2", "name": "Globex", "administratorCount": 0, "virtualMachineCount": 0,
   "requireMfa": true}
])";

// Parses a recorded request body as a JSON object. A body that is empty, or is not a JSON object,
// gives an empty object, so a missing field reads as undefined instead of stopping the test.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The load that giving an administrator starts (on the next turn of the event loop) has ended.
bool loaded(FakeHttpServer &server, const AdministratorAccess &access)
{
    // This is the tab-level fetch path for the given id. The wait needs both an answer on that
    // path and the loading flag cleared, because the answer can be recorded before the controller
    // has taken it in.
    const QByteArray path =
        "/api/tab-permissions/administrator/" + access.administratorId().toUtf8();
    // qWaitFor polls while running the event loop and returns false if the condition never holds
    // in time, so callers wrap this helper in QVERIFY.
    return QTest::qWaitFor(
        [&] { return server.answeredCount(path) >= 1 && !access.loadingLevels(); });
}

bool loaded(FakeHttpServer &server, const WorkstationAccess &access)
{
    // Uses the same two-part wait as the tab-level helper, keyed on the administrator's grants
    // path and the workstation page's own loading flag.
    const QByteArray path =
        "/api/administrators/" + access.administratorId().toUtf8() + "/permissions";
    return QTest::qWaitFor([&] { return server.answeredCount(path) >= 1 && !access.loading(); });
}

// Finds a row by its id among the page's variant rows. An id that is not present returns an empty
// map, whose lookups then read as empty strings and false.
QVariantMap rowOf(const QVariantList &rows, const QString &id)
{
    for (const QVariant &row : rows) {
        if (row.toMap().value("id").toString() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

// Every test builds its controller on a fresh server, client and services made in init, so canned
// responses or handlers set in one test never reach the next.
class TestAdminControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listWithOrganisations();
    void failedLoads();
    void inlinePlacementRevertsWhenRefused();
    void disableRefusedWithTheServiceText();
    void create_data();
    void create();
    void failedPlacementAfterCreating();
    void failedCreateKeepsTheForm();
    void tabLevels();
    void secondLevelChangeWhileOneIsSaved();
    void accessPlacementReturnsOnFailure();
    void superAdministratorAccessIsFixed();
    void grants();
    void grantBody_data();
    void grantBody();

private:
    // Answers each path with a canned response or a handler, can hold an answer until it is
    // released, and records every request for the assertions.
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    // Services is built on the client's raw pointer, so cleanup resets it first, then the client,
    // then the server, in reverse order of construction.
    std::unique_ptr<Services> m_services;
};

void TestAdminControllers::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // Listening must succeed before the base address is read for the client.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_services = std::make_unique<Services>(m_api.get());
    // Default answers for the two list endpoints. Tests replace one path at a time, with
    // setResponse to make it fail or with setHandler to answer different methods differently.
    m_server->setResponse("/api/administrators", CannedResponse::json(200, administrators));
    m_server->setResponse("/api/organizations", CannedResponse::json(200, organisations));
}

void TestAdminControllers::cleanup()
{
    // Reverse order of construction, so no object outlives what it points at.
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

void TestAdminControllers::listWithOrganisations()
{
    AdministratorsController page;
    page.setServices(m_services.get());
    // The value returned by waitFor is not checked here; only the page state after the load is.
    testsupport::waitFor(page.load());
    QVERIFY(page.errorText().isEmpty());
    // From the fixture: 4 in all, 2 with status Active and 1 Disabled, while the locked one counts
    // as neither. The header's "2 organisations" is the length of the organisation list, not the
    // number of organisations the administrators reference.
    QCOMPARE(page.total(), 4);
    QCOMPARE(page.active(), 2);
    QCOMPARE(page.disabled(), 1);
    QCOMPARE(page.headerLine(), QStringLiteral("2 active · 1 disabled · 2 organisations"));
    QCOMPARE(page.footerText(), QStringLiteral("4 administrators total"));

    const QVariantList rows = page.rows();
    const QVariantMap super = rowOf(rows, "adm-1");
    QCOMPARE(super.value("roleLabel").toString(), QStringLiteral("Super Administrator"));
    QVERIFY(super.value("superAdministrator").toBool());
    QVERIFY(super.value("organizationName").toString().isEmpty());
    // The chip names a known organisation; an unknown one or a Super Administrator has none.
    QCOMPARE(rowOf(rows, "adm-2").value("organizationName").toString(), QStringLiteral("Acme"));
    // A null lastLoginUtc is shown as Never.
    QCOMPARE(rowOf(rows, "adm-2").value("lastLogin").toString(), QStringLiteral("Never"));
    QVERIFY(rowOf(rows, "adm-4").value("organizationName").toString().isEmpty());
    // Auditor is not among the known roles, so the label falls back to Unknown.
    QCOMPARE(rowOf(rows, "adm-4").value("roleLabel").toString(), QStringLiteral("Unknown"));
    // Disable for the active, Re-enable for the disabled, neither for the locked.
    QVERIFY(rowOf(rows, "adm-2").value("canDisable").toBool());
    QVERIFY(rowOf(rows, "adm-3").value("canReenable").toBool());
    QVERIFY(rowOf(rows, "adm-3").value("disabled").toBool());
    QVERIFY(!rowOf(rows, "adm-4").value("canDisable").toBool());
    QVERIFY(!rowOf(rows, "adm-4").value("canReenable").toBool());
}

void TestAdminControllers::failedLoads()
{
    // The organisations failing leave them empty without a message.
    m_server->setResponse("/api/organizations", CannedResponse::json(500, "{}"));
    AdministratorsController page;
    page.setServices(m_services.get());
    // The organisation request answers 500 while the list request still answers 200.
    testsupport::waitFor(page.load());
    QVERIFY(page.errorText().isEmpty());
    // The administrator list still loads and is counted while the organisation list stays empty.
    QCOMPARE(page.total(), 4);
    QCOMPARE(page.organizationCount(), 0);

    // The list failing shows its text in place of the page.
    m_server->setResponse("/api/administrators",
                          CannedResponse::json(403, R"({"message": "Not allowed here."})"));
    // The same page is loaded again. The error text afterwards reflects only this latest list
    // response.
    testsupport::waitFor(page.load());
    QCOMPARE(page.errorText(), QStringLiteral("Not allowed here."));
    // Loading is switched off after a failed load too, not only after a successful one.
    QVERIFY(!page.loading());
    // A body without a message falls back to the page's fixed text.
    m_server->setResponse("/api/administrators", CannedResponse::json(500, "{}"));
    testsupport::waitFor(page.load());
    QCOMPARE(page.errorText(), QStringLiteral("Failed to load administrators."));
}

void TestAdminControllers::inlinePlacementRevertsWhenRefused()
{
    // A refusal that carries its own message. The assertions below expect the page not to show it.
    m_server->setResponse("/api/organizations/administrators/adm-2",
                          CannedResponse::json(409, R"({"message": "No."})"));
    AdministratorsController page;
    page.setServices(m_services.get());
    testsupport::waitFor(page.load());
    // The number of list fetches after the first load. A refused placement must not add another.
    const int lists = m_server->requestCount("/api/administrators");
    // The spy is attached after loading, so it counts only the emission from the revert.
    QSignalSpy rowsChanged(&page, &AdministratorsController::rowsChanged);

    // placeNow gives a result that waitFor returns as false on refusal and true on success.
    QVERIFY(!testsupport::waitFor(page.placeNow("adm-2", "org-2")));
    const QList<RecordedRequest> sent =
        m_server->requests("/api/organizations/administrators/adm-2");
    QCOMPARE(sent.size(), 1);
    // The placement goes out as a PUT with the chosen organisation id in the body.
    QCOMPARE(sent.first().method, QByteArray("PUT"));
    QCOMPARE(bodyOf(sent.first()).value("organizationId").toString(), QStringLiteral("org-2"));
    // The rows are given again with the stored organisation, at once and without a message.
    QCOMPARE(rowsChanged.size(), 1);
    // The row shows org-1 again, the placement stored in the fixture, and not the org-2 that the
    // refused request asked for.
    QCOMPARE(rowOf(page.rows(), "adm-2").value("organizationId").toString(),
             QStringLiteral("org-1"));
    QVERIFY(page.errorText().isEmpty());
    QCOMPARE(m_server->requestCount("/api/administrators"), lists);

    // "Unassigned" is sent as null; success reloads the list.
    m_server->setResponse("/api/organizations/administrators/adm-2", CannedResponse::json(204, ""));
    // An empty QString stands for Unassigned and must be serialised as JSON null, not as an empty
    // string.
    QVERIFY(testsupport::waitFor(page.placeNow("adm-2", QString())));
    QVERIFY(bodyOf(m_server->requests("/api/organizations/administrators/adm-2").last())
                .value("organizationId")
                .isNull());
    // Success triggers exactly one reload of the administrator list.
    QCOMPARE(m_server->requestCount("/api/administrators"), lists + 1);
}

void TestAdminControllers::disableRefusedWithTheServiceText()
{
    // Disabling is a DELETE on the administrator's own path, so the refusal is canned there.
    // Re-enabling uses its own reactivate path.
    m_server->setResponse(
        "/api/administrators/adm-1",
        CannedResponse::json(409, R"({"message": "You cannot disable your own account."})"));
    m_server->setResponse("/api/administrators/adm-3/reactivate", CannedResponse::json(200, "{}"));
    AdministratorsController page;
    page.setServices(m_services.get());
    testsupport::waitFor(page.load());
    QSignalSpy failed(&page, &AdministratorsController::statusFailed);
    QSignalSpy changed(&page, &AdministratorsController::statusChanged);

    // A false second argument disables and a true one re-enables.
    QVERIFY(!testsupport::waitFor(page.changeStatusNow("adm-1", false)));
    QCOMPARE(m_server->requests("/api/administrators/adm-1").first().method, QByteArray("DELETE"));
    QCOMPARE(failed.size(), 1);
    // statusFailed carries the service's message, unchanged, as its first argument.
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("You cannot disable your own account."));
    // changingStatus, the id whose status is being changed, is cleared after the failure so that
    // row's controls come back.
    QVERIFY(page.changingStatus().isEmpty());

    const int lists = m_server->requestCount("/api/administrators");
    QVERIFY(testsupport::waitFor(page.changeStatusNow("adm-3", true)));
    QCOMPARE(m_server->requests("/api/administrators/adm-3/reactivate").first().method,
             QByteArray("POST"));
    QCOMPARE(changed.size(), 1);
    // QTRY, because the reload after a successful change can land after the waited result.
    QTRY_COMPARE(m_server->requestCount("/api/administrators"), lists + 1);
}

void TestAdminControllers::create_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("organisation"); // chosen before the role
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("placed");
    // Expected role numbers are 0, 1 and 2 for the three known roles. A Super Administrator sends
    // no placement even with an organisation chosen, and an empty organisation sends none for any
    // role.
    QTest::newRow("super: no placement") << "SuperAdministrator"
                                         << "org-1" << 0 << false;
    QTest::newRow("administrator placed") << "Administrator"
                                          << "org-1" << 1 << true;
    QTest::newRow("monitor placed") << "ReadOnlyMonitor"
                                    << "org-2" << 2 << true;
    QTest::newRow("no organisation") << "Administrator"
                                     << "" << 1 << false;
}

void TestAdminControllers::create()
{
    QFETCH(QString, role);
    QFETCH(QString, organisation);
    QFETCH(int, number);
    QFETCH(bool, placed);
    // A POST gets the created record with id adm-9, and any other method on the path gets the
    // fixture list.
    m_server->setHandler("/api/administrators", [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, R"({"id": "adm-9", "displayName": "Ann Lee",
                "email": "ann@example.com", "role": "Administrator", "status": "Active"})");
        return CannedResponse::json(200, administrators);
    });
    // Placements for the new id succeed with an empty body, so a placement, when one is expected,
    // completes.
    m_server->setResponse("/api/organizations/administrators/adm-9", CannedResponse::json(204, ""));

    AddAdministratorForm form;
    form.setServices(m_services.get());
    form.reset();
    // The form fetches the organisations itself after reset; QTRY waits for them to arrive.
    QTRY_COMPARE(form.organizations().size(), 3); // "— Unassigned —" and two
    // A reset form starts on Read-Only Monitor.
    QCOMPARE(form.role(), QStringLiteral("ReadOnlyMonitor"));
    // The name and e-mail carry surrounding spaces; the body checks below expect them trimmed.
    form.setName(QStringLiteral("  Ann Lee "));
    form.setEmail(QStringLiteral(" ann@example.com"));
    form.setPassword(QStringLiteral("Temp-1234"));
    // The organisation is set before the role. In the Super Administrator case this tests that the
    // role hides the earlier choice but keeps it.
    form.setOrganizationId(organisation);
    form.setRole(role);
    if (role == QLatin1String("SuperAdministrator")) {
        // Shown as Unassigned and disabled; the earlier choice comes back with another role.
        QVERIFY(form.shownOrganizationId().isEmpty());
        QVERIFY(!form.organizationEnabled());
        form.setRole(QStringLiteral("Administrator"));
        QCOMPARE(form.shownOrganizationId(), organisation);
        // Puts back the row's role so the submit below uses it.
        form.setRole(role);
    }
    QSignalSpy created(&form, &AddAdministratorForm::created);
    testsupport::waitFor(form.submitNow());

    // Only POSTs are collected, because the same path also records the list fetches.
    const QList<RecordedRequest> posts = [&] {
        QList<RecordedRequest> list;
        for (const RecordedRequest &r : m_server->requests("/api/administrators"))
            if (r.method == "POST")
                list.append(r);
        return list;
    }();
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = bodyOf(posts.first());
    // The role goes out as a JSON number, never as its name.
    QVERIFY(body.value("role").isDouble());
    QCOMPARE(body.value("role").toInt(), number);
    QCOMPARE(body.value("displayName").toString(), QStringLiteral("Ann Lee"));
    QCOMPARE(body.value("email").toString(), QStringLiteral("ann@example.com"));
    QCOMPARE(body.value("temporaryPassword").toString(), QStringLiteral("Temp-1234"));
    const QList<RecordedRequest> placements =
        m_server->requests("/api/organizations/administrators/adm-9");
    // placed decides whether exactly one PUT to the new id's placement path is expected, or none.
    QCOMPARE(placements.size(), placed ? 1 : 0);
    if (placed)
        QCOMPARE(bodyOf(placements.first()).value("organizationId").toString(), organisation);
    QVERIFY(form.done());
    QCOMPARE(created.size(), 1);
    QCOMPARE(form.createdName(), QStringLiteral("Ann Lee"));
    // The server's answer always says Administrator, so the expected label comes from the role
    // chosen in the row, not from the answer.
    QCOMPARE(form.createdRoleLabel(), admin_rules::roleLabel(role).text);
    QVERIFY(form.placementError().isEmpty());
}

void TestAdminControllers::failedPlacementAfterCreating()
{
    m_server->setHandler("/api/administrators", [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(201, R"({"id": "adm-9", "role": "Administrator"})");
        return CannedResponse::json(200, administrators);
    });
    m_server->setResponse("/api/organizations/administrators/adm-9",
                          CannedResponse::json(404, R"({"message": "Organisation not found."})"));
    AddAdministratorForm form;
    form.setServices(m_services.get());
    form.reset();
    QTRY_COMPARE(form.organizations().size(), 3);
    form.setName(QStringLiteral("Ann Lee"));
    form.setEmail(QStringLiteral("ann@example.com"));
    form.setPassword(QStringLiteral("Temp-1234"));
    form.setRole(QStringLiteral("Administrator"));
    form.setOrganizationId(QStringLiteral("org-2"));
    testsupport::waitFor(form.submitNow());
    QVERIFY(form.done()); // created all the same
    // The failed placement does not set errorText. It gets its own text, which names the
    // organisation by the name that org-2 has in the organisation list.
    QVERIFY(form.errorText().isEmpty());
    QCOMPARE(form.placementError(),
             QStringLiteral("The administrator was created but could not be placed in Globex: "
                            "Organisation not found. Use the Access action to place them."));
}

void TestAdminControllers::failedCreateKeepsTheForm()
{
    AddAdministratorForm form;
    form.setServices(m_services.get());
    form.reset();
    // Checked all at once, nothing sent.
    form.setName(QStringLiteral("   "));
    // An address without an @ fails the e-mail check.
    form.setEmail(QStringLiteral("ann.example.com"));
    // The password was never set, so all three messages appear together.
    testsupport::waitFor(form.submitNow());
    QCOMPARE(form.nameError(), QStringLiteral("Full name is required"));
    QCOMPARE(form.emailError(), QStringLiteral("Valid email is required"));
    QCOMPARE(form.passwordError(), QStringLiteral("Min 8 characters"));
    // No POST may reach the server while any check fails.
    for (const RecordedRequest &r : m_server->requests("/api/administrators"))
        QVERIFY(r.method != "POST");

    // From here the checks pass and the server refuses the create.
    m_server->setHandler("/api/administrators", [](const RecordedRequest &request) {
        if (request.method == "POST")
            return CannedResponse::json(409, R"({"message": "That e-mail is taken."})");
        return CannedResponse::json(200, administrators);
    });
    form.setName(QStringLiteral("Ann"));
    form.setEmail(QStringLiteral("ann@example.com"));
    form.setPassword(QStringLiteral("Temp-1234"));
    testsupport::waitFor(form.submitNow());
    // A check that now passes clears its earlier message.
    QVERIFY(form.nameError().isEmpty());
    QCOMPARE(form.errorText(), QStringLiteral("That e-mail is taken."));
    QVERIFY(!form.done());
    // After the refusal the form stays open and is no longer saving, and it keeps what was typed.
    QVERIFY(!form.saving());
    QCOMPARE(form.name(), QStringLiteral("Ann"));
}

void TestAdminControllers::tabLevels()
{
    // A GET returns three records. A PUT for Settings is refused, and a PUT for any other tab is
    // accepted.
    m_server->setHandler(
        "/api/tab-permissions/administrator/adm-2", [](const RecordedRequest &request) {
            if (request.method == "PUT") {
                if (bodyOf(request).value("tab").toString() == "Settings")
                    return CannedResponse::json(403, R"({"message": "Read-only here."})");
                return CannedResponse::json(200, "{}");
            }
            return CannedResponse::json(200, R"([
                {"tab": "LiveMonitoring", "level": "ReadWrite"},
                {"tab": "Recordings", "level": "ReadOnly"},
                {"tab": "Settings", "level": "None"}])");
        });
    AdministratorAccess access;
    access.setServices(m_services.get());
    // The initial organisation comes from the caller, not from the tab-level load.
    access.setInitialOrganizationId(QStringLiteral("org-1"));
    // Setting the id starts the load that loaded waits for.
    access.setAdministratorId(QStringLiteral("adm-2"));
    QVERIFY(loaded(*m_server, access));
    // Ten rows although the server sent three, so rows exist for tabs without records, and those
    // read as None.
    QCOMPARE(access.levels().size(), 10);
    QCOMPARE(access.levelOf("LiveMonitoring"), QStringLiteral("ReadWrite"));
    QCOMPARE(access.levelOf("Analytics"), QStringLiteral("None")); // no record
    // The unassigned entry plus the two organisations.
    QCOMPARE(access.organizations().size(), 3);
    QCOMPARE(access.organizationId(), QStringLiteral("org-1"));
    QSignalSpy changed(&access, &AdministratorAccess::changed);

    // The level shown already: nothing sent.
    QVERIFY(!testsupport::waitFor(access.setLevelNow("Recordings", "ReadOnly")));
    QVERIFY(!testsupport::waitFor(access.setLevelNow("Analytics", "None")));
    // Counts only PUTs, because this path also records the GET of the load.
    const auto puts = [&] {
        int n = 0;
        for (const RecordedRequest &r :
             m_server->requests("/api/tab-permissions/administrator/adm-2"))
            n += r.method == "PUT" ? 1 : 0;
        return n;
    };
    QCOMPARE(puts(), 0);

    // A change: sent, kept, the page told.
    QVERIFY(testsupport::waitFor(access.setLevelNow("Recordings", "ReadWrite")));
    // The body holds exactly the tab and the level.
    QCOMPARE(bodyOf(m_server->requests("/api/tab-permissions/administrator/adm-2").last()),
             (QJsonObject{{"tab", "Recordings"}, {"level", "ReadWrite"}}));
    QCOMPARE(access.levelOf("Recordings"), QStringLiteral("ReadWrite"));
    // changed fires once for this accepted change.
    QCOMPARE(changed.size(), 1);
    // A tab without a record takes its level at once.
    QVERIFY(testsupport::waitFor(access.setLevelNow("Analytics", "ReadOnly")));
    QCOMPARE(access.levelOf("Analytics"), QStringLiteral("ReadOnly"));

    // A refused change puts back every level as shown before it.
    const QVariantList before = access.levels();
    QVERIFY(!testsupport::waitFor(access.setLevelNow("Settings", "ReadWrite")));
    QCOMPARE(access.errorText(), QStringLiteral("Read-only here."));
    // The refusal restores every row to the snapshot, not only the Settings row.
    QCOMPARE(access.levels(), before);
    // After two accepted changes and one refusal, the spy stands at two.
    QCOMPARE(changed.size(), 2);
    // Nothing is marked as saving and the controls are enabled again.
    QVERIFY(access.savingTab().isEmpty());
    QVERIFY(access.levelsEnabled());
}

void TestAdminControllers::secondLevelChangeWhileOneIsSaved()
{
    // Every PUT is answered 500 but held until released, so the save stays in flight. The load
    // sees Logs as ReadOnly and Security as None.
    m_server->setHandler("/api/tab-permissions/administrator/adm-2",
                         [](const RecordedRequest &request) {
                             if (request.method == "PUT")
                                 return CannedResponse::json(500, "{}", true);
                             return CannedResponse::json(200, R"([
                {"tab": "Logs", "level": "ReadOnly"}, {"tab": "Security", "level": "None"}])");
                         });
    AdministratorAccess access;
    access.setServices(m_services.get());
    access.setAdministratorId(QStringLiteral("adm-2"));
    QVERIFY(loaded(*m_server, access));

    // setLevel starts the save and returns without waiting.
    access.setLevel(QStringLiteral("Logs"), QStringLiteral("ReadWrite"));
    // Waits until the server is holding the PUT, which shows it was sent.
    QTRY_COMPARE(m_server->heldCount("/api/tab-permissions/administrator/adm-2"), 1);
    // Shown at once, with the spinner on its row and every control disabled.
    QCOMPARE(access.levelOf("Logs"), QStringLiteral("ReadWrite"));
    QCOMPARE(access.savingTab(), QStringLiteral("Logs"));
    QVERIFY(!access.levelsEnabled());
    // A second change meanwhile is refused and not sent.
    QVERIFY(!testsupport::waitFor(access.setLevelNow("Security", "ReadOnly")));
    QCOMPARE(access.levelOf("Security"), QStringLiteral("None"));

    // Releasing lets the held 500 through.
    m_server->release("/api/tab-permissions/administrator/adm-2");
    QTRY_VERIFY(access.savingTab().isEmpty());
    // A body without a message gives the fixed text.
    QCOMPARE(access.errorText(), QStringLiteral("Failed to update access."));
    // Logs goes back to its loaded ReadOnly, and Security, never sent, stays None.
    QCOMPARE(access.levelOf("Logs"), QStringLiteral("ReadOnly"));
    QCOMPARE(access.levelOf("Security"), QStringLiteral("None"));
    int puts = 0;
    for (const RecordedRequest &r : m_server->requests("/api/tab-permissions/administrator/adm-2"))
        puts += r.method == "PUT" ? 1 : 0;
    // Only the first change reached the server.
    QCOMPARE(puts, 1);
}

void TestAdminControllers::accessPlacementReturnsOnFailure()
{
    // An empty level list; only the placement matters in this test.
    m_server->setResponse("/api/tab-permissions/administrator/adm-2",
                          CannedResponse::json(200, "[]"));
    // The placement fails with a 500 and is held, so its in-flight state can be observed.
    m_server->setResponse("/api/organizations/administrators/adm-2",
                          CannedResponse::json(500, "{}", true));
    AdministratorAccess access;
    access.setServices(m_services.get());
    access.setInitialOrganizationId(QStringLiteral("org-1"));
    access.setAdministratorId(QStringLiteral("adm-2"));
    QVERIFY(loaded(*m_server, access));
    QSignalSpy changed(&access, &AdministratorAccess::changed);

    // placeIn shows the new organisation before the answer arrives.
    access.placeIn(QStringLiteral("org-2"));
    QTRY_COMPARE(m_server->heldCount("/api/organizations/administrators/adm-2"), 1);
    QCOMPARE(access.organizationId(), QStringLiteral("org-2")); // shown at once
    QVERIFY(access.placing());
    m_server->release("/api/organizations/administrators/adm-2");
    QTRY_VERIFY(!access.placing());
    // The failure restores the initial organisation and emits no changed.
    QCOMPARE(access.organizationId(), QStringLiteral("org-1"));
    QCOMPARE(access.errorText(), QStringLiteral("Failed to assign organisation."));
    QCOMPARE(changed.size(), 0);

    m_server->setResponse("/api/organizations/administrators/adm-2", CannedResponse::json(204, ""));
    // An empty string unassigns. On success the empty id is kept, the error clears, and changed
    // fires once.
    testsupport::waitFor(access.placeInNow(QString()));
    QVERIFY(access.organizationId().isEmpty());
    QVERIFY(access.errorText().isEmpty());
    QCOMPARE(changed.size(), 1);
}

void TestAdminControllers::superAdministratorAccessIsFixed()
{
    // The server records Logs as None, yet a Super Administrator is expected to show ReadWrite on
    // every tab.
    m_server->setResponse("/api/tab-permissions/administrator/adm-1",
                          CannedResponse::json(200, R"([{"tab": "Logs", "level": "None"}])"));
    AdministratorAccess access;
    access.setServices(m_services.get());
    // Set before the id, whose setting starts the load.
    access.setSuperAdministrator(true);
    access.setAdministratorId(QStringLiteral("adm-1"));
    QVERIFY(loaded(*m_server, access));
    for (const QVariant &row : access.levels())
        QCOMPARE(row.toMap().value("level").toString(), QStringLiteral("ReadWrite"));
    QVERIFY(!access.levelsEnabled());
    // Level changes are refused for this account.
    QVERIFY(!testsupport::waitFor(access.setLevelNow("Logs", "None")));
    testsupport::waitFor(access.placeInNow(QStringLiteral("org-1")));
    // Placement sends no request for a Super Administrator.
    QCOMPARE(m_server->requestCount("/api/organizations/administrators/adm-1"), 0);
    // Only the load's GETs ever reached the tab-level path.
    for (const RecordedRequest &r : m_server->requests("/api/tab-permissions/administrator/adm-1"))
        QCOMPARE(r.method, QByteArray("GET"));
}

void TestAdminControllers::grants()
{
    // Counts every request on the grants path, so the test can show that a revoke triggers exactly
    // one reload.
    int lists = 0;
    // Four grants: a workstation in the fleet, a workstation id not in the fleet, a department,
    // and one with revokedUtc set.
    m_server->setHandler("/api/administrators/adm-2/permissions", [&](const RecordedRequest &) {
        ++lists;
        return CannedResponse::json(200, R"([
          {"id": "g1", "virtualMachineId": "vm-1", "department": null, "canView": true,
           "canExportLogs": false, "validToUtc": null, "revokedUtc": null},
          {"id": "g2", "virtualMachineId": "9f8e7d6c-5b4a-4000-8000-000000000000",
           "department": null, "canView": true, "canExportLogs": true, "revokedUtc": null},
          {"id": "g3", "virtualMachineId": null, "department": "Finance", "canView": false,
           "canExportLogs": true, "revokedUtc": null},
          {"id": "g4", "virtualMachineId": "vm-1", "department": null, "canView": true,
           "canExportLogs": true, "revokedUtc": "2026-03-01T08:00:00Z"}])");
    });
    // The fleet comes wrapped in items, with a totalCount.
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes", "vmCode": "VM-1"},
        {"id": "vm-2", "name": "ENG-WS-02", "employeeName": "Ola Berg", "vmCode": "VM-2"}],
        "totalCount": 2})"));
    // Only g3's revoke succeeds.
    m_server->setResponse("/api/administrators/permissions/g3", CannedResponse::json(204, ""));

    WorkstationAccess access;
    access.setServices(m_services.get());
    access.setAdministratorId(QStringLiteral("adm-2"));
    QVERIFY(loaded(*m_server, access));
    QVERIFY(access.errorText().isEmpty());
    const QVariantList rows = access.grants();
    QCOMPARE(rows.size(), 3); // the revoked one is not listed
    // A workstation in the fleet is titled by its name.
    QCOMPARE(rows.at(0).toMap().value("title").toString(), QStringLiteral("FIN-WS-01"));
    QCOMPARE(rows.at(0).toMap().value("rights").toString(), QStringLiteral("View"));
    // An id not in the fleet is titled by its first eight characters.
    QCOMPARE(rows.at(1).toMap().value("title").toString(), QStringLiteral("9f8e7d6c"));
    // Rights are joined with a middle dot, View first.
    QCOMPARE(rows.at(1).toMap().value("rights").toString(), QStringLiteral("View · Export logs"));
    QCOMPARE(rows.at(2).toMap().value("title").toString(), QStringLiteral("Department: Finance"));
    // A machine choice reads as the name with the employee in parentheses.
    QCOMPARE(access.machines().first().toMap().value("text").toString(),
             QStringLiteral("FIN-WS-01 (Dana Reyes)"));
    // The first workstation chosen; the department starts at Engineering.
    QCOMPARE(access.machineId(), QStringLiteral("vm-1"));
    QCOMPARE(access.department(), QStringLiteral("Engineering"));
    QVERIFY(access.canView());
    QVERIFY(!access.canExportLogs());

    QSignalSpy changed(&access, &WorkstationAccess::changed);
    const int before = lists;
    // revokeNow sends a DELETE on the grant's own path and then reloads the grants once.
    testsupport::waitFor(access.revokeNow(QStringLiteral("g3")));
    QCOMPARE(m_server->requests("/api/administrators/permissions/g3").first().method,
             QByteArray("DELETE"));
    QCOMPARE(lists, before + 1);
    QCOMPARE(changed.size(), 1);

    // Failures show their text, or the fallback.
    m_server->setResponse("/api/administrators/permissions/g1", CannedResponse::json(500, "{}"));
    testsupport::waitFor(access.revokeNow(QStringLiteral("g1")));
    // A 500 without a message gives the fixed revoke text.
    QCOMPARE(access.errorText(), QStringLiteral("Failed to revoke permission."));
    m_server->setResponse("/api/vms", CannedResponse::json(500, "{}"));
    // A reload while the fleet request fails: the error names the fleet, and the grant list still
    // has three rows.
    testsupport::waitFor(access.load());
    QCOMPARE(access.errorText(), QStringLiteral("Failed to load virtual machines."));
    QCOMPARE(access.grants().size(), 3);
    // Without a workstation, "Specific VM" cannot be granted.
    QVERIFY(access.machineId().isEmpty());
    QVERIFY(!access.canGrant());
    access.setTarget(QStringLiteral("department"));
    QVERIFY(access.canGrant());
}

void TestAdminControllers::grantBody_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("canExport");
    QTest::addColumn<QJsonObject>("body");
    // The vm target sends the chosen machine with a null department, and the department target
    // sends the department with a null machine. Both rows expect canView true and a null
    // validToUtc.
    QTest::newRow("workstation") << "vm" << false
                                 << QJsonObject{{"virtualMachineId", "vm-2"},
                                                {"department", QJsonValue::Null},
                                                {"canView", true},
                                                {"canExportLogs", false},
                                                {"validToUtc", QJsonValue::Null}};
    QTest::newRow("department") << "department" << true
                                << QJsonObject{{"virtualMachineId", QJsonValue::Null},
                                               {"department", "Finance"},
                                               {"canView", true},
                                               {"canExportLogs", true},
                                               {"validToUtc", QJsonValue::Null}};
}

void TestAdminControllers::grantBody()
{
    QFETCH(QString, target);
    QFETCH(bool, canExport);
    QFETCH(QJsonObject, body);
    // A POST is answered 201, and a GET gets an empty list so the load finds no grants.
    m_server->setHandler(
        "/api/administrators/adm-2/permissions", [](const RecordedRequest &request) {
            if (request.method == "POST")
                return CannedResponse::json(201, R"({"id": "g9", "department": "Finance"})");
            return CannedResponse::json(200, "[]");
        });
    m_server->setResponse("/api/vms", CannedResponse::json(200, R"({"items": [
        {"id": "vm-1", "name": "FIN-WS-01", "employeeName": "Dana Reyes"},
        {"id": "vm-2", "name": "ENG-WS-02", "employeeName": "Ola Berg"}], "totalCount": 2})"));
    WorkstationAccess access;
    access.setServices(m_services.get());
    access.setAdministratorId(QStringLiteral("adm-2"));
    QVERIFY(loaded(*m_server, access));
    // Both a machine and a department are set in every row, so the body shows which one the target
    // keeps.
    access.setTarget(target);
    access.setMachineId(QStringLiteral("vm-2"));
    access.setDepartment(QStringLiteral("Finance"));
    access.setCanExportLogs(canExport);
    QSignalSpy changed(&access, &WorkstationAccess::changed);
    testsupport::waitFor(access.grantNow());
    QList<RecordedRequest> posts;
    for (const RecordedRequest &r : m_server->requests("/api/administrators/adm-2/permissions"))
        if (r.method == "POST")
            posts.append(r);
    QCOMPARE(posts.size(), 1);
    // The body is compared as a whole, so no extra field may be sent.
    QCOMPARE(bodyOf(posts.first()), body);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!access.granting());
    QVERIFY(access.errorText().isEmpty());
}

// Builds a QCoreApplication without a GUI; the controllers still need its event loop for the
// network replies.
QTEST_GUILESS_MAIN(TestAdminControllers)
#include "tst_admin_controllers.moc"
