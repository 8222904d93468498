// The Activity Logs page's Audit Trail and the monitoring-history drawer drawn offscreen, light
// and dark, against a scripted service: the texts, a result chip filled in its colour, the
// footer, the rows and the red error row; the drawer's loading, failed and empty states and its
// cards.
#include "core/api_client.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "test_tokens.h"
#include "view_harness.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// Drives two Activity QML views through ViewHarness, with a FakeHttpServer standing in for the
// service behind ApiClient and Services. The plugin imports link the QML modules in statically so
// the views' types resolve inside the test binary. init starts a fresh server with canned answers
// for the administrator and VM endpoints. Each test then installs its own audit-events handler or
// script and loads its view once in light and once in dark mode, reading texts, visibility and
// colours by object name, clicking and typing to move between states, and taking a snapshot of
// each state.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ActivityPlugin)

namespace {

// Path both tests serve audit events on; the trail's handler reads the query out of the request
// target itself.
const QByteArray eventsPath = "/api/audit-events";

QByteArray pageJson(int count, qint64 total, const QString &result = QStringLiteral("Success"))
{
    QJsonArray items;
    // A fixed UTC start keeps the timestamps independent of the clock and the machine's zone.
    const QDateTime start(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        QJsonObject o{{"id", QStringLiteral("e%1").arg(i)},
                      {"utcTimestamp", start.addSecs(-600 * i).toString(Qt::ISODate)},
                      {"result", i == 1 ? QStringLiteral("Denied") : result},
                      {"sourceAddress", QStringLiteral("10.0.0.%1").arg(i + 1)}};
        // Index 3's type is not a known one and contains tags; both views expect it among the
        // visible texts exactly as sent.
        if (i != 2) // one without a type
            o.insert("eventType", i == 3 ? QStringLiteral("Brand<b>New</b>Type")
                                         : QStringLiteral("StreamAuthorized"));
        // A sixteen-digit actor id; the trail expects only its first eight digits, 01234567, on
        // screen.
        if (i % 2 == 0)
            o.insert("actorId", QStringLiteral("0123456789abcdef"));
        o.insert("vmId", QStringLiteral("vm-1"));
        items.append(o);
    }
    return QJsonDocument(QJsonObject{{"items", items}, {"totalCount", total}})
        .toJson(QJsonDocument::Compact);
}

// A null item gives an invalid QColor instead of a dereference, so a lookup that found nothing
// makes the colour comparisons fail rather than crash.
QColor colorOf(QQuickItem *item)
{
    return item ? item->property("color").value<QColor>() : QColor();
}

} // namespace

// init rebuilds the fake server, the API client and the service bundle before each test slot, so
// no handler, script or recorded request leaks from one slot into the next.
class TestLogsView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void auditTrailDrawn();
    void historyDrawerStates();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    // Services is given the raw ApiClient pointer, so the client must outlive it; cleanup's order
    // keeps that.
    std::unique_ptr<Services> m_services;
};

void TestLogsView::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // baseAddress is only usable once listen has succeeded.
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    // The token's role matches what /me answers below, so the views draw that role's controls,
    // such as Export shown and its refusal note hidden.
    m_api->setAccessToken(testsupport::tokenFor(QStringLiteral("SuperAdministrator")));
    m_services = std::make_unique<Services>(m_api.get());
    m_server->setResponse("/api/administrators/me",
                          CannedResponse::json(200, R"({"role":"SuperAdministrator"})"));
    m_server->setResponse("/api/administrators",
                          CannedResponse::json(200, R"([{"id":"a-1","displayName":"Avery"}])"));
    // The VM list fails on purpose: the trail then has no workstation names and has to show raw VM
    // identifiers with its amber note.
    m_server->setResponse("/api/vms", CannedResponse::json(500, R"({"message":"down"})"));
}

void TestLogsView::cleanup()
{
    // Reverse of construction: Services holds the client's pointer and the client talks to the
    // server's address.
    m_services.reset();
    m_api.reset();
    m_server.reset();
}

void TestLogsView::auditTrailDrawn()
{
    // The answer follows the query: a chip's search finds nothing, others find 30 events.
    m_server->setHandler(eventsPath, [](const RecordedRequest &request) {
        // Everything after the first '?' is parsed. Without a '?', indexOf gives -1 and mid(0)
        // parses the whole target, which holds no search or page item, so the default page comes
        // back.
        const QUrlQuery query(
            QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1)));
        // The term the Abandoned chip searches for; an empty page with total 0.
        if (query.queryItemValue("search") == u"abandoned")
            return CannedResponse::json(200, pageJson(0, 0));
        // A 500 whose message the trail must show verbatim in its error row.
        if (query.queryItemValue("search") == u"broken")
            return CannedResponse::json(500, R"({"message":"The trail is being rebuilt."})");
        // Page 2 gets 5 items and any other page 25, both with total 30, so the footer reads two
        // pages and the second holds the remaining 5.
        return CannedResponse::json(200,
                                    pageJson(query.queryItemValue("page") == u"2" ? 5 : 25, 30));
    });
    // Each pass builds a fresh harness, so the dark pass starts from the same state as the light
    // one; the handler serves both.
    for (const bool dark : {false, true}) {
        ViewHarness view;
        view.setDark(dark);
        // Attached before load, so the services are there when the page's components are created.
        Services::attach(&view.engine(), m_services.get());
        // The tab property opens the audit tab directly; on failure the QML errors are printed.
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/LogsPage"),
                           {{"tab", "audit"}}, {1280, 900}),
                 qPrintable(view.errors()));
        QCOMPARE(view.text("logsTitle"), QStringLiteral("Activity & Audit Logs"));
        // QTRY, because rows appear only after the first request has been answered.
        QTRY_COMPARE(view.findAll("auditRow").size(), 25);
        QCOMPARE(view.text("auditFooter"), QStringLiteral("Page 1 of 2 · 30 total"));
        QVERIFY(view.shown("auditExport"));
        QVERIFY(!view.shown("auditExportRefused"));
        QVERIFY(!view.shown("auditClear"));
        QCOMPARE(view.find("auditSearch")->property("placeholderText").toString(),
                 QStringLiteral("Search result, IP, metadata…"));
        // Read once, after the rows arrived. A known type is expected split into words,
        // StreamAuthorized shown as Stream Authorized, while the unknown type stays as sent.
        const QStringList texts = view.visibleTexts();
        // The headers are drawn in capitals by their font (AllUppercase).
        for (const char *expected :
             {"Stream Authorized", "—", "01234567", "Denied", "Success", "Brand<b>New</b>Type",
              "Timestamp (UTC)", "Event", "Administrator", "VM", "Source IP", "Result",
              "Export CSV", "Abandoned"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        // The workstation names failed: the amber note, identifiers in the VM column.
        QTRY_VERIFY(view.shown("auditNamesNote"));
        QVERIFY(texts.contains(QStringLiteral("vm-1")));
        // Alternate rows are shaded.
        const QList<QQuickItem *> rows = view.findAll("auditRow");
        // Neighbouring rows must not share one colour.
        QVERIFY(colorOf(rows.at(0)) != colorOf(rows.at(1)));
        view.snapshot(QStringLiteral("audit-trail"));

        // Next page, then back.
        view.click("auditNext");
        // The footer moves once the page-2 answer arrives, and the list shrinks to that page's 5
        // rows.
        QTRY_COMPARE(view.text("auditFooter"), QStringLiteral("Page 2 of 2 · 30 total"));
        QTRY_COMPARE(view.findAll("auditRow").size(), 5);
        view.click("auditPrevious");
        // Previous asks for page 1 again and the footer returns to it.
        QTRY_COMPARE(view.text("auditFooter"), QStringLiteral("Page 1 of 2 · 30 total"));

        // The "Abandoned" chip: drawn filled in amber, nothing matches.
        QQuickItem *chip = view.find("chip_abandoned");
        // Taken before the click, so the check below proves the click changed the fill.
        const QColor before = colorOf(view.find("chipFill", chip));
        // The click puts the chip's term into the search field and queries with it, which the
        // handler answers with nothing.
        view.click(chip);
        QTRY_VERIFY(view.shown("auditEmpty"));
        QCOMPARE(view.text("auditEmpty"), QStringLiteral("No audit events match this filter"));
        // A zero total still counts as one page, and on that single page both pager buttons are
        // disabled.
        QCOMPARE(view.text("auditFooter"), QStringLiteral("Page 1 of 1 · 0 total"));
        QVERIFY(!view.find("auditPrevious")->isEnabled());
        QVERIFY(!view.find("auditNext")->isEnabled());
        // Clear was hidden while no filter was set and shows once the chip applies one.
        QVERIFY(view.shown("auditClear"));
        const QColor filled = colorOf(view.find("chipFill", chip));
        QVERIFY(filled != before);
        // A loose amber check: more red than blue; the colour's name is printed on failure.
        QVERIFY2(filled.red() > filled.blue(), qPrintable(filled.name())); // amber
        QCOMPARE(view.find("auditSearch")->property("text").toString(),
                 QStringLiteral("abandoned"));
        view.snapshot(QStringLiteral("audit-trail-empty"));

        // A failed load: one red row with the service's text.
        QQuickItem *search = view.find("auditSearch");
        // Setting the property alone does not emit textEdited, so it is emitted by hand as typing
        // would; Return then submits the new term.
        search->setProperty("text", QStringLiteral("broken"));
        QMetaObject::invokeMethod(search, "textEdited");
        // The key press reaches the field only if it holds active focus.
        search->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_VERIFY(view.shown("auditError"));
        QCOMPARE(view.text("auditError"), QStringLiteral("The trail is being rebuilt."));
        // The error row replaces the rows instead of showing beneath them.
        QVERIFY(view.findAll("auditRow").isEmpty());
        const QColor red = colorOf(view.find("auditError"));
        // Red must lead both the green and the blue channel.
        QVERIFY2(red.red() > red.green() && red.red() > red.blue(), qPrintable(red.name()));

        // Clear: back to everything.
        view.click("auditClear");
        // Clearing drops the search, so the handler's default page of 25 comes back.
        QTRY_COMPARE(view.findAll("auditRow").size(), 25);
        QVERIFY(!view.shown("auditClear"));

        // Narrow: the table scrolls sideways.
        view.resize(760, 900);
        QQuickItem *sideways = view.find("auditSideways");
        // Sideways scrolling shows as content wider than the view itself once the window is 760
        // wide.
        QTRY_VERIFY(sideways->property("contentWidth").toReal() > sideways->width());
    }
}

void TestLogsView::historyDrawerStates()
{
    // The row the drawer opens for: its id is the VM id the drawer must send as virtualMachineId,
    // and its lastSeen is shown as given even before any answer.
    const QVariantMap entry{{"id", "vm-1"},
                            {"employee", "Dana Reyes"},
                            {"initials", "DR"},
                            {"dept", "Finance"},
                            {"email", "dana@company.com"},
                            {"vm", "FIN-WS-01"},
                            {"statusLabel", "Connected"},
                            {"statusTone", "success"},
                            {"lastSeen", "2m ago"}};
    // Held: the server keeps this answer back until release is called, so the loading state stays
    // on screen long enough to check.
    CannedResponse held = CannedResponse::json(200, pageJson(0, 0), true);
    // Answers go out in order, one per request: the held empty page for the first load, then a
    // failure, an empty page and four events for the three reloads below.
    m_server->script(eventsPath,
                     {held, CannedResponse::json(503, R"({"message":"Audit store offline."})"),
                      CannedResponse::json(200, pageJson(0, 0)),
                      CannedResponse::json(200, pageJson(4, 4))});
    for (const bool dark : {false, true}) {
        // The light pass used up the first script, so the dark pass scripts again; its failure
        // body has no message, which makes the drawer fall back to its own text.
        if (dark) {
            m_server->script(eventsPath, {held, CannedResponse::json(503, R"({})"),
                                          CannedResponse::json(200, pageJson(0, 0)),
                                          CannedResponse::json(200, pageJson(4, 4))});
        }
        ViewHarness view;
        view.setDark(dark);
        Services::attach(&view.engine(), m_services.get());
        // The drawer is loaded on its own, with only the entry passed in.
        QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Activity/MonitoringHistoryDrawer"),
                           {{"entry", entry}}, {1280, 860}),
                 qPrintable(view.errors()));
        QCOMPARE(view.text("historyEmployee"), QStringLiteral("Dana Reyes"));
        QCOMPARE(view.text("historyDeptEmail"), QStringLiteral("Finance · dana@company.com"));
        QCOMPARE(view.text("historyMachine"), QStringLiteral("FIN-WS-01"));
        QCOMPARE(view.text("historyFooter"),
                 QStringLiteral("All monitoring sessions are logged and audited"));
        // The drawer reaches its 460 width only after opening, so QTRY waits for it.
        QTRY_COMPARE(view.find("historyDrawer")->width(), 460.0);

        // Loading: the figures read "…".
        QTRY_VERIFY(view.shown("historyLoading"));
        // The requests of earlier rounds are recorded too: wait for this round's, held.
        QTRY_COMPARE(m_server->heldCount(eventsPath), 1);
        // While loading, the figures show the ellipsis, but last seen comes straight from the
        // entry.
        QCOMPARE(view.text("historySessions"), QStringLiteral("…"));
        QCOMPARE(view.text("historyDenied"), QStringLiteral("…"));
        QCOMPARE(view.text("historyLastSeen"), QStringLiteral("2m ago"));
        const QList<RecordedRequest> asked = m_server->requests(eventsPath);
        QVERIFY(!asked.isEmpty());
        // The request filters by the entry's id with a page size of 25 and sends no page item;
        // pageSize=25 does not contain page=, so the check below rejects only a separate page
        // parameter.
        QVERIFY(asked.last().target.contains("virtualMachineId=vm-1"));
        QVERIFY(asked.last().target.contains("pageSize=25"));
        QVERIFY(!asked.last().target.contains("page="));
        view.snapshot(QStringLiteral("history-loading"));
        // Releasing sends the held empty page, so the drawer settles on its empty state before the
        // reloads start.
        m_server->release(eventsPath);
        QTRY_VERIFY(view.shown("historyEmpty"));

        // Failed: its own state, not "no sessions".
        QObject *controller = view.rootObject()->property("controller").value<QObject *>();
        QVERIFY(controller);
        QMetaObject::invokeMethod(controller, "reload");
        QTRY_VERIFY(view.shown("historyFailure"));
        QVERIFY(!view.shown("historyEmpty"));
        QCOMPARE(view.text("historyFailureTitle"), QStringLiteral("Could not load activity"));
        // The light pass shows the service's message; the dark pass's body had none, so the
        // drawer's own text appears.
        QCOMPARE(view.text("historyFailureMessage"),
                 dark ? QStringLiteral("Failed to load activity.")
                      : QStringLiteral("Audit store offline."));
        QVERIFY(view.visibleTexts().contains(
            QStringLiteral("This is not the same as \"no sessions recorded\".")));
        // A failure leaves the count unknown, drawn as a dash, unlike the 0 of an empty answer.
        QCOMPARE(view.text("historySessions"), QStringLiteral("—"));
        view.snapshot(QStringLiteral("history-failed"));

        // Empty.
        QMetaObject::invokeMethod(controller, "reload");
        QTRY_VERIFY(view.shown("historyEmpty"));
        QCOMPARE(view.text("historyEmptyTitle"), QStringLiteral("No monitoring sessions recorded"));
        QVERIFY(view.visibleTexts().contains(
            QStringLiteral("Activity will appear here once a session is started")));
        // An empty answer counts as zero sessions.
        QCOMPARE(view.text("historySessions"), QStringLiteral("0"));

        // Loaded: one card per event; figures over them.
        QMetaObject::invokeMethod(controller, "reload");
        // The fourth scripted answer holds four events, one card each.
        QTRY_COMPARE(view.findAll("historyCard").size(), 4);
        // Events 0 and 3 are StreamAuthorized ("Success"), 1 is Denied, 2 has no type.
        QCOMPARE(view.text("historySessions"), QStringLiteral("2"));
        // Only event 1 is Denied.
        QCOMPARE(view.text("historyDenied"), QStringLiteral("1"));
        const QStringList texts = view.visibleTexts();
        // Each expected text passes as written, all lowercase, or capitalised with the rest
        // lowercase; TIME matches TIME, time or Time.
        for (const char *expected : {"Stream Authorized", "Event", "Brand<b>New</b>Type", "TIME",
                                     "DATE", "SOURCE", "10.0.0.2", "Denied"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)) ||
                         texts.contains(QString::fromUtf8(expected).toLower()) ||
                         texts.contains(QString::fromUtf8(expected).at(0) +
                                        QString::fromUtf8(expected).mid(1).toLower()),
                     expected);
        const QList<QQuickItem *> cards = view.findAll("historyCard");
        QVERIFY(colorOf(cards.at(0)) != colorOf(cards.at(1))); // the denied one is tinted
        view.snapshot(QStringLiteral("history-loaded"));

        // Escape closes.
        QSignalSpy closed(view.rootObject(), SIGNAL(closeRequested()));
        // Escape is sent to the window, and closeRequested must be emitted exactly once.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
    }
}

QTEST_MAIN(TestLogsView)
#include "tst_logs_view.moc"
