/*
 * Drives FleetModel against a local fake HTTP server that answers /api/vms with pages of
 * workstation records, either scripted or built by a handler. init gives each test a fresh server,
 * API client, model and item model tester, and cleanup tears them down in reverse. The tests cover
 * how load walks the pages and when it stops, and that a failed load keeps the current rows and
 * reports an error. They also check that clear drops an answer still on its way, that a reload
 * replaces the list with one reset, and that a pushed status change updates a single row in place.
 */
#include "core/api_client.h"
#include "core/paged_reader.h"
#include "fake_http_server.h"
#include "live/fleet_model.h"
#include "task_wait.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// Record n has id vm-n, name PC-n and employee Employee n, so row checks can be computed from n.
// The status defaults to Online, which maps to connected.
QJsonObject record(int n, const QString &status = QStringLiteral("Online"))
{
    return {{QStringLiteral("id"), QStringLiteral("vm-%1").arg(n)},
            {QStringLiteral("name"), QStringLiteral("PC-%1").arg(n)},
            {QStringLiteral("employeeName"), QStringLiteral("Employee %1").arg(n)},
            {QStringLiteral("status"), status}};
}

// A page answer holding records first…first+count-1.
CannedResponse page(int first, int count, qint64 total, std::optional<int> pageSize = 200)
{
    QJsonArray items;
    for (int n = first; n < first + count; ++n)
        items.append(record(n));
    QJsonObject body{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), total}};
    // Leaving pageSize out shows what the model uses when the service does not report it.
    if (pageSize)
        body.insert(QStringLiteral("pageSize"), *pageSize);
    return CannedResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A page answer holding the records with the numbers given, in that order.
CannedResponse pageOf(const QList<int> &numbers)
{
    QJsonArray items;
    for (int n : numbers)
        items.append(record(n));
    // totalCount equals the number of records given, so a repeated id is counted twice.
    const QJsonObject body{{QStringLiteral("items"), items},
                           {QStringLiteral("totalCount"), numbers.size()},
                           {QStringLiteral("pageSize"), 200}};
    return CannedResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QList<int> range(int first, int count)
{
    QList<int> numbers;
    for (int n = first; n < first + count; ++n)
        numbers.append(n);
    return numbers;
}

// Returns the page and pageSize query values of every /api/vms request, in arrival order, to
// compare with an expected page list. A missing value reads as 0.
QList<QPair<int, int>> pagesAsked(const FakeHttpServer &server)
{
    QList<QPair<int, int>> pages;
    for (const RecordedRequest &r : server.requests("/api/vms")) {
        const QUrlQuery query(QUrl(QString::fromUtf8(r.target)).query());
        pages.append({query.queryItemValue(QStringLiteral("page")).toInt(),
                      query.queryItemValue(QStringLiteral("pageSize")).toInt()});
    }
    return pages;
}

} // namespace

using PageList = QList<QPair<int, int>>;
using Numbers = QList<int>;
// Lets addColumn and QFETCH carry a CannedResponse and lists of them.
Q_DECLARE_METATYPE(CannedResponse)

class TestFleetModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paging_data();
    void paging();
    void endlessPaging_data();
    void endlessPaging();
    void failureKeepsTheList_data();
    void failureKeepsTheList();
    void clearDropsALateAnswer();
    void reloadReplacesTheList_data();
    void reloadReplacesTheList();
    void statusChange_data();
    void statusChange();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<FleetModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestFleetModel::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    m_api->setAccessToken(QStringLiteral("token"));
    m_model = std::make_unique<FleetModel>(m_api.get());
    // The tester checks the model's signals and data throughout each test and reports any
    // inconsistency as a QtTest failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestFleetModel::cleanup()
{
    // Teardown runs in reverse order of creation: the tester watches the model, the model uses the
    // API client, and the client talks to the server.
    m_tester.reset();
    m_model.reset();
    m_api.reset();
    m_server.reset();
}

void TestFleetModel::paging_data()
{
    QTest::addColumn<QList<CannedResponse>>("answers");
    QTest::addColumn<int>("count");
    QTest::addColumn<PageList>("asked");

    // Even an empty fleet costs one request. Pages are numbered from 1, and the first request asks
    // for 200 entries.
    QTest::newRow("empty fleet: one request")
        << QList<CannedResponse>{page(0, 0, 0)} << 0 << PageList{{1, 200}};
    QTest::newRow("one page") << QList<CannedResponse>{page(0, 5, 5)} << 5 << PageList{{1, 200}};
    QTest::newRow("450 in three pages")
        << QList<CannedResponse>{page(0, 200, 450), page(200, 200, 450), page(400, 50, 450)} << 450
        << PageList{{1, 200}, {2, 200}, {3, 200}};
    // After the first page, the model asks with the page size the service reported. Here it asked
    // for 200, got 100 per page, and asked for 100 from then on, so 250 entries took three pages.
    QTest::newRow("service applies a smaller page size")
        << QList<CannedResponse>{page(0, 100, 250, 100), page(100, 100, 250, 100),
                                 page(200, 50, 250, 100)}
        << 250 << PageList{{1, 200}, {2, 100}, {3, 100}};
    // Without a reported page size, 200 is kept, so 201 entries take one full page plus a page of
    // one.
    QTest::newRow("page size absent: 200")
        << QList<CannedResponse>{page(0, 200, 201, std::nullopt), page(200, 1, 201, std::nullopt)}
        << 201 << PageList{{1, 200}, {2, 200}};
    // An empty page ends the load even though totalCount claims 1000, and the 200 rows read so far
    // are kept.
    QTest::newRow("more reported than delivered: stops at the empty page")
        << QList<CannedResponse>{page(0, 200, 1000), page(200, 0, 1000)} << 200
        << PageList{{1, 200}, {2, 200}};
}

void TestFleetModel::paging()
{
    QFETCH(QList<CannedResponse>, answers);
    m_server->script("/api/vms", answers);
    QSignalSpy finished(m_model.get(), &FleetModel::loadFinished);
    testsupport::waitFor(m_model->load());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QTEST(m_model->rowCount(), "count");
    QTEST(pagesAsked(*m_server), "asked");
    QVERIFY(!m_model->loading());
    QVERIFY(m_model->loadError().isNull());
    // The id index is built along with the rows, so the first record, vm-0, is at row 0.
    if (m_model->rowCount() > 0)
        QCOMPARE(m_model->indexOfId(QStringLiteral("vm-0")), 0);
}

void TestFleetModel::endlessPaging_data()
{
    QTest::addColumn<bool>("freshIds"); // each page brings new ids, else page 1's again
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("count");
    // A service that claims a billion workstations and always answers a full page.
    const paging::Caps caps;
    // When every page brings new ids, the load stops at the reader's entry cap. That takes the cap
    // divided by the page size in requests.
    QTest::newRow("new ids forever: the entry cap")
        << true << int(caps.entries / FleetModel::pageSize) << int(caps.entries);
    // When page 2 brings only ids already read, the load stops after two requests with a single
    // page of rows.
    QTest::newRow("the same page forever") << false << 2 << FleetModel::pageSize;
}

void TestFleetModel::endlessPaging()
{
    QFETCH(bool, freshIds);
    m_server->setHandler("/api/vms", [freshIds](const RecordedRequest &request) {
        const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
        // The handler ignores its own totalCount. Every request gets a full page, numbered either
        // from the asked page or always from page 1.
        const int asked = freshIds ? query.queryItemValue(QStringLiteral("page")).toInt() : 1;
        return page(FleetModel::pageSize * (asked - 1), FleetModel::pageSize, 1'000'000'000);
    });
    QSignalSpy finished(m_model.get(), &FleetModel::loadFinished);
    testsupport::waitFor(m_model->load());
    QCOMPARE(finished.size(), 1);
    QTEST(m_server->requestCount("/api/vms"), "requests");
    QTEST(m_model->rowCount(), "count");
    QVERIFY(m_model->loadError().isNull());
}

void TestFleetModel::failureKeepsTheList_data()
{
    QTest::addColumn<CannedResponse>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("hasCode");
    QTest::newRow("password change")
        << CannedResponse::json(403, R"({"message":"You must change your password.",)"
                                     R"("code":"password_change_required"})")
        << "You must change your password."
        << "password_change_required" << true;
    QTest::newRow("no message") << CannedResponse::json(500, "{}")
                                << "Failed to load virtual machines."
                                << "" << false;
    QTest::newRow("not JSON") << CannedResponse{502, {}, "<html>Bad gateway</html>"}
                              << "Failed to load virtual machines."
                              << "" << false;
}

void TestFleetModel::failureKeepsTheList()
{
    QFETCH(CannedResponse, failure);
    // The script answers three loads in turn: three rows, then the failure under test, then four
    // rows.
    m_server->script("/api/vms", {page(0, 3, 3), failure, page(0, 4, 4)});
    testsupport::waitFor(m_model->load());
    QCOMPARE(m_model->rowCount(), 3);

    QSignalSpy errors(m_model.get(), &FleetModel::loadErrorChanged);
    testsupport::waitFor(m_model->load());
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(errors.size(), 1);
    const QVariantMap error = m_model->loadError().toMap();
    QFETCH(QString, message);
    // An empty expected message would only require some text. Every row here names the exact
    // message, taken either from the body or from the fallback used when the body has none or is
    // not JSON.
    if (!message.isEmpty())
        QCOMPARE(error.value("message").toString(), message);
    else
        QVERIFY(!error.value("message").toString().isEmpty());
    QFETCH(bool, hasCode);
    // When the body has no code, the error map's code is null rather than an empty string, while
    // loadErrorCode gives an empty string.
    QCOMPARE(!error.value("code").isNull(), hasCode);
    QTEST(m_model->loadErrorCode(), "code");

    // The next good load clears the error.
    testsupport::waitFor(m_model->load());
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(m_model->loadError().isNull());
}

void TestFleetModel::clearDropsALateAnswer()
{
    // The server holds this answer until it is released, so the clear below happens while the
    // request is still open.
    m_server->script("/api/vms", {CannedResponse::json(200, page(0, 3, 3).body, true)});
    QSignalSpy received(m_server.get(), &FakeHttpServer::requestReceived);
    m_model->reload();
    QVERIFY(m_model->loading());
    // Waiting until the server holds the request ensures it was sent before the clear.
    QTRY_COMPARE(m_server->heldCount("/api/vms"), 1);
    // clear ends loading at once and empties the model, so the answer that arrives afterwards must
    // add nothing.
    m_model->clear();
    QVERIFY(!m_model->loading());
    QSignalSpy answered(m_server.get(), &FakeHttpServer::answered);
    m_server->release("/api/vms");
    QTRY_COMPARE(answered.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(!m_model->loading());
}

void TestFleetModel::reloadReplacesTheList_data()
{
    QTest::addColumn<QList<CannedResponse>>("answers");
    QTest::addColumn<Numbers>("rows"); // the record number in each row
    QTest::newRow("more rows, three pages")
        << QList<CannedResponse>{page(0, 200, 450), page(200, 200, 450), page(400, 50, 450)}
        << range(0, 450);
    // Rows are replaced, not merged, so none of the first list's 300 remain.
    QTest::newRow("fewer rows, other workstations")
        << QList<CannedResponse>{page(1000, 5, 5)} << range(1000, 5);
    // The paged reader keeps the first record of an id that comes twice.
    QTest::newRow("an id twice: kept once")
        << QList<CannedResponse>{pageOf({7, 8, 7, 9})} << Numbers{7, 8, 9};
    QTest::newRow("no workstations any more") << QList<CannedResponse>{page(0, 0, 0)} << Numbers{};
}

// The list a load makes (entries and id index, built away from the UI thread) replaces the
// whole previous one, and nothing of the replaced list shows once it has been freed.
void TestFleetModel::reloadReplacesTheList()
{
    // The first list has 300 rows, so each data row shows it being replaced by a list that is
    // larger, smaller, deduplicated or empty.
    m_server->script("/api/vms", {page(0, 200, 300), page(200, 100, 300)});
    testsupport::waitFor(m_model->load());
    QCOMPARE(m_model->rowCount(), 300);

    QFETCH(QList<CannedResponse>, answers);
    m_server->script("/api/vms", answers);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    testsupport::waitFor(m_model->load());
    // Every check below therefore runs against a model whose first list is already gone.
    m_model->waitForMappingThread(); // the first list is freed by now
    // The whole list is swapped with a single model reset, even when the new list is empty.
    QCOMPARE(reset.size(), 1);

    QFETCH(Numbers, rows);
    QCOMPARE(m_model->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const QModelIndex at = m_model->index(row);
        QCOMPARE(at.data(FleetModel::IdRole).toString(), QStringLiteral("vm-%1").arg(rows[row]));
        QCOMPARE(at.data(FleetModel::EmployeeRole).toString(),
                 QStringLiteral("Employee %1").arg(rows[row]));
        QCOMPARE(at.data(FleetModel::StatusLabelRole).toString(), QStringLiteral("Connected"));
        // For a number that appears once, lastIndexOf gives its row, and the id index must agree
        // with that row for every entry.
        QCOMPARE(m_model->indexOfId(QStringLiteral("vm-%1").arg(rows[row])),
                 int(rows.lastIndexOf(rows[row])));
    }
    // A workstation of the first list only is gone from the index too.
    QCOMPARE(m_model->indexOfId(QStringLiteral("vm-299")), int(rows.lastIndexOf(299)));
}

void TestFleetModel::statusChange_data()
{
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("lastSeenChanged");
    QTest::newRow("status and time") << QJsonObject{{"id", "vm-1"},
                                                    {"status", "Offline"},
                                                    {"lastSeenUtc", "2026-03-01T10:00:00.000Z"}}
                                     << true << "offline" << true;
    QTest::newRow("without time keeps last seen")
        << QJsonObject{{"id", "vm-1"}, {"status", "Reconnecting"}} << true << "reconnecting"
        << false;
    QTest::newRow("unknown status")
        << QJsonObject{{"id", "vm-1"}, {"status", "Asleep"}} << true << "offline" << false;
    QTest::newRow("unknown id") << QJsonObject{{"id", "vm-99"}, {"status", "Offline"}} << false
                                << "connected" << false;
}

void TestFleetModel::statusChange()
{
    QFETCH(QJsonObject, change);
    // Records vm-0 to vm-2 carry no last-seen time, so each row's lastSeen starts as Never.
    m_server->setResponse("/api/vms", page(0, 3, 3));
    testsupport::waitFor(m_model->load());
    const QString before = m_model->get(1).value("lastSeen").toString();
    QCOMPARE(before, QStringLiteral("Never"));

    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    // applyStatusChange returns whether the id was found. It edits the one row in place and does
    // not reset the model.
    QTEST(m_model->applyStatusChange(change), "known");
    QCOMPARE(reset.size(), 0);
    QCOMPARE(m_model->rowCount(), 3);
    QTEST(m_model->get(1).value("status").toString(), "status");
    QFETCH(bool, known);
    // A known id gives exactly one dataChanged. An unknown one gives none, and row 1 keeps
    // connected.
    QCOMPARE(changed.size(), known ? 1 : 0);
    if (known) {
        const QModelIndex at = changed.first().at(0).toModelIndex();
        QCOMPARE(at.row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        // The roles list always names the status, and names last seen only when the change carried
        // a time.
        const auto roles = changed.first().at(2).value<QList<int>>();
        QVERIFY(roles.contains(FleetModel::StatusRole));
        QFETCH(bool, lastSeenChanged);
        QCOMPARE(roles.contains(FleetModel::LastSeenRole), lastSeenChanged);
        QCOMPARE(m_model->get(1).value("lastSeen").toString() != before, lastSeenChanged);
    }
    // Rows other than the changed one are untouched.
    QCOMPARE(m_model->get(0).value("status").toString(), QStringLiteral("connected"));
}

QTEST_GUILESS_MAIN(TestFleetModel)
#include "tst_live_fleet_model.moc"
