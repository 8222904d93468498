#include "areas/audit/audit_csv.h"
#include "core/sim_server.h"
#include "sim_client.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace sim;

// The stand-in's audit trail: the paged, filtered list, the CSV export and its cells, and a
// slowed answer overtaken by a newer one.
class TestSimAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csvCells_data();
    void csvCells();
    void trailPagingSearchAndType();
    void export_();
    void exportRefused();
    void exportGrantAndAdministrators();
    void slowAnswerOvertaken();

private:
    QString token(const QString &email, const QString &password);
    SimReply addEvents(const QJsonObject &body)
    {
        return m_client->post(QStringLiteral("/api/test-hooks/audit/events"), body);
    }

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    HeaderList m_super;
};

void TestSimAudit::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimAudit::init()
{
    SimConfig config = quickSimConfig();
    config.testHooks = true;
    m_server = std::make_unique<SimServer>(config);
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    m_super = bearer(
        token(QStringLiteral("avery.stone@northwind.example"), QStringLiteral("SuperDemo-1")));
}

void TestSimAudit::cleanup()
{
    m_client.reset();
    m_server.reset();
}

QString TestSimAudit::token(const QString &email, const QString &password)
{
    return m_client
        ->post(QStringLiteral("/api/auth/login"),
               {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
        .json.value(QStringLiteral("accessToken"))
        .toString();
}

void TestSimAudit::csvCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("plain") << "Success" << QByteArray("Success");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("comma") << "quality Balanced, display 1"
                           << QByteArray("\"quality Balanced, display 1\"");
    QTest::newRow("quote") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("newline") << "two\nlines" << QByteArray("\"two\nlines\"");
    QTest::newRow("leading =") << "=1+1" << QByteArray("'=1+1");
    QTest::newRow("leading +") << "+SUM(A1)" << QByteArray("'+SUM(A1)");
    QTest::newRow("leading -") << "-2" << QByteArray("'-2");
    QTest::newRow("leading @") << "@cmd" << QByteArray("'@cmd");
    QTest::newRow("leading tab") << "\tx" << QByteArray("'\tx");
    QTest::newRow("leading CR, quoted") << "\rx" << QByteArray("\"'\rx\"");
    QTest::newRow("formula with comma and quotes")
        << "=HYPERLINK(\"http://x\",\"y\")"
        << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
    QTest::newRow("= inside is fine") << "a=b" << QByteArray("a=b");
    QTest::newRow("non-ASCII") << QStringLiteral("Jürgen Müller — 東京")
                               << QStringLiteral("Jürgen Müller — 東京").toUtf8();
}

void TestSimAudit::csvCells()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    QCOMPARE(csv::cell(text), cell);
}

void TestSimAudit::trailPagingSearchAndType()
{
    QCOMPARE(addEvents({{"count", 60},
                        {"eventType", "ConfigurationChanged"},
                        {"metadata", "Needle.Setting: 1 -> 2"}})
                 .status,
             200);
    QCOMPARE(addEvents({{"count", 7}, {"eventType", "AgentStopped"}, {"result", "Failed"}}).status,
             200);

    const auto get = [this](const QString &query) {
        return m_client->get(QStringLiteral("/api/audit-events?") + query, m_super);
    };
    // Search reads the metadata in any letter case; pages of 25 with the real total.
    SimReply page = get(QStringLiteral("search=needle.SETTING&page=3"));
    QCOMPARE(page.status, 200);
    QCOMPARE(page.json.value("totalCount").toInt(), 60);
    QCOMPARE(page.json.value("items").toArray().size(), 10);
    page = get(QStringLiteral("search=needle.setting&page=4"));
    QCOMPARE(page.json.value("totalCount").toInt(), 60);
    QCOMPARE(page.json.value("items").toArray().size(), 0);

    // Type filter, and search by result.
    page = get(QStringLiteral("eventType=AgentStopped&pageSize=5"));
    QCOMPARE(page.json.value("totalCount").toInt(), 7);
    QCOMPARE(page.json.value("items").toArray().size(), 5);
    QCOMPARE(page.json.value("items")[0]["result"].toString(), QStringLiteral("Failed"));
    page = get(QStringLiteral("eventType=AgentStopped&search=success"));
    QCOMPARE(page.json.value("totalCount").toInt(), 0);
    // A LIKE wildcard is searched for literally.
    QCOMPARE(get(QStringLiteral("search=%25")).json.value("totalCount").toInt(), 0);

    // Newest first.
    page = get(QStringLiteral("pageSize=200"));
    const QJsonArray items = page.json.value("items").toArray();
    for (qsizetype i = 1; i < items.size(); ++i)
        QVERIFY(items.at(i - 1)["utcTimestamp"].toString() >=
                items.at(i)["utcTimestamp"].toString());

    QCOMPARE(get(QStringLiteral("page=0")).status, 400);
    QCOMPARE(get(QStringLiteral("pageSize=201")).status, 400);
    QCOMPARE(get(QStringLiteral("fromUtc=yesterday")).status, 400);
}

void TestSimAudit::export_()
{
    QCOMPARE(addEvents({{"count", 2500},
                        {"eventType", "ConfigurationChanged"},
                        {"metadata", "=cmd|' /C calc'!A0, \"quoted\""}})
                 .status,
             200);
    QCOMPARE(addEvents({{"count", 3}, {"eventType", "AgentStarted"}}).status, 200);

    const SimReply all = m_client->get(QStringLiteral("/api/audit-events/export"), m_super);
    QCOMPARE(all.status, 200);
    QCOMPARE(all.header("content-type"), QByteArray("text/csv; charset=utf-8"));
    QVERIFY(all.header("content-disposition").contains("veltrapro-audit-logs-"));
    QVERIFY(all.body.startsWith("\xEF\xBB\xBFid,utcTimestamp,eventType,"));
    const qsizetype total = m_client->get(QStringLiteral("/api/audit-events?pageSize=1"), m_super)
                                .json.value("totalCount")
                                .toInt();
    // One header line and one line per event (no cell here holds a line break).
    QCOMPARE(all.body.count("\r\n"), total + 1);

    const SimReply filtered = m_client->get(
        QStringLiteral("/api/audit-events/export?eventType=ConfigurationChanged&search=calc"),
        m_super);
    QCOMPARE(filtered.status, 200);
    const QList<QByteArray> lines = filtered.body.split('\n');
    QCOMPARE(lines.size(), 2500 + 2); // header, events, the empty rest after the last CRLF
    QVERIFY(lines.at(1).contains(",ConfigurationChanged,"));
    QVERIFY(lines.at(1).endsWith(",Success,\"'=cmd|' /C calc'!A0, \"\"quoted\"\"\"\r"));

    // The export itself is in the trail.
    const SimReply trail = m_client->get(
        QStringLiteral("/api/audit-events?eventType=ExportAction&pageSize=5"), m_super);
    QCOMPARE(trail.json.value("totalCount").toInt(), 2);
    QVERIFY(trail.json.value("items")[0]["metadata"].toString().contains(QStringLiteral("calc")));
}

void TestSimAudit::exportRefused()
{
    QCOMPARE(m_client->get(QStringLiteral("/api/audit-events/export")).status, 401);
    const auto blake = bearer(
        token(QStringLiteral("blake.rivera@northwind.example"), QStringLiteral("AdminDemo-1")));
    const SimReply refused = m_client->get(QStringLiteral("/api/audit-events/export"), blake);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.code(), QStringLiteral("export_not_allowed"));
    QCOMPARE(refused.message(), QStringLiteral("Only Super Administrators can export audit logs."));
    const SimReply trail =
        m_client->get(QStringLiteral("/api/audit-events?eventType=ExportAction"), m_super);
    QCOMPARE(trail.json.value("totalCount").toInt(), 1);
    QCOMPARE(trail.json.value("items")[0]["result"].toString(), QStringLiteral("Denied"));
}

// canExportLogs lets an administrator who is no Super Administrator export; the administrator
// list is the Super Administrator's alone.
void TestSimAudit::exportGrantAndAdministrators()
{
    const auto casey = bearer(
        token(QStringLiteral("casey.lin@northwind.example"), QStringLiteral("MonitorDemo-1")));
    QCOMPARE(m_client->get(QStringLiteral("/api/administrators/me"), casey)
                 .json.value("canExportLogs")
                 .toBool(),
             true);
    QCOMPARE(m_client->get(QStringLiteral("/api/audit-events/export"), casey).status, 200);

    const auto blake = bearer(
        token(QStringLiteral("blake.rivera@northwind.example"), QStringLiteral("AdminDemo-1")));
    QCOMPARE(m_client->get(QStringLiteral("/api/audit-events/export"), blake).status, 403);
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/administrators/export-grant"),
                        {{"email", "blake.rivera@northwind.example"}, {"canExportLogs", true}})
                 .status,
             200);
    QCOMPARE(m_client->get(QStringLiteral("/api/audit-events/export"), blake).status, 200);

    QCOMPARE(m_client->get(QStringLiteral("/api/administrators"), blake).status, 403);
    const SimReply admins = m_client->get(QStringLiteral("/api/administrators"), m_super);
    QCOMPARE(admins.status, 200);
    QStringList names;
    for (const QJsonValue &a : admins.array)
        names << a["displayName"].toString();
    QVERIFY2(names.contains(QStringLiteral("Casey Lin")), qPrintable(names.join(", ")));
}

void TestSimAudit::slowAnswerOvertaken()
{
    QCOMPARE(m_client
                 ->post(QStringLiteral("/api/test-hooks/audit/slow-answers"),
                        {{"path", "/api/audit-events"}, {"delayMs", 700}, {"count", 1}})
                 .status,
             200);
    QNetworkAccessManager nam;
    const auto request = [&](const QString &query) {
        QUrl url = m_server->baseUrl();
        url.setPath(QStringLiteral("/api/audit-events"));
        url.setQuery(query);
        QNetworkRequest r(url);
        r.setRawHeader("Authorization", m_super.first().second);
        return nam.get(r);
    };
    QNetworkReply *older = request(QStringLiteral("search=old"));
    QTest::qWait(100);
    QNetworkReply *newer = request(QStringLiteral("search=new"));
    QList<QNetworkReply *> finished;
    for (QNetworkReply *reply : {older, newer})
        connect(reply, &QNetworkReply::finished, this,
                [&finished, reply] { finished.append(reply); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(finished.first(), newer);
    QCOMPARE(older->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(newer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete older;
    delete newer;
}

QTEST_GUILESS_MAIN(TestSimAudit)
#include "tst_sim_audit.moc"
