// The stand-in service's core: the router's route table, the schema steps of the areas, and
// the endpoint table that sim/README.md shows.

#include "core/db/database.h"
#include "core/db/migrations.h"
#include "core/http/router.h"
#include "core/sim_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace sim;

class TestSimCore : public QObject
{
    Q_OBJECT

private slots:
    void routeRegisteredTwiceIsRefused_data();
    void routeRegisteredTwiceIsRefused();
    void schemaStepsMustFollowEachOther_data();
    void schemaStepsMustFollowEachOther();
    void readmeShowsEveryRoute();
};

// Each row registers two routes and says whether the second must throw. A parameter's name and a
// trailing slash do not make a path distinct. Another method, a fixed segment beside a parameter,
// or an extra segment does make it distinct.
void TestSimCore::routeRegisteredTwiceIsRefused_data()
{
    QTest::addColumn<int>("firstMethod");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("secondMethod");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("refused");

    // The columns hold methods as int, and the test turns them back with Router::Method(int).
    const int get = int(Router::Method::Get);
    const int post = int(Router::Method::Post);
    QTest::newRow("same path") << get << "/api/vms" << get << "/api/vms" << true;
    QTest::newRow("parameter named otherwise")
        << get << "/api/vms/{id}/presence" << get << "/api/vms/{vmId}/presence" << true;
    QTest::newRow("trailing slash") << get << "/api/vms/" << get << "/api/vms" << true;
    QTest::newRow("other method") << get << "/api/vms" << post << "/api/vms" << false;
    QTest::newRow("fixed segment beside a parameter")
        << get << "/api/vms/{id}" << get << "/api/vms/summary" << false;
    QTest::newRow("longer path") << get << "/api/vms" << get << "/api/vms/{id}" << false;
}

void TestSimCore::routeRegisteredTwiceIsRefused()
{
    QFETCH(int, firstMethod);
    QFETCH(QString, first);
    QFETCH(int, secondMethod);
    QFETCH(QString, second);
    QFETCH(bool, refused);

    // An empty seed is enough here because only the server's router is exercised; iterations are
    // set to 1 as in the other tests.
    SimConfig config;
    config.seed = SeedKind::Empty;
    config.passwordIterations = 1;
    SimServer server(config);
    Router &router = server.router();
    const auto handler = [](ApiRequest &) { return QHttpServerResponse(QByteArrayLiteral("")); };
    // Both paths get a "/test" prefix. The first registration then cannot hit a route the server
    // already holds, since such a clash would throw as well and spoil the row.
    router.add(Router::Method(firstMethod), QStringLiteral("/test") + first, Router::Access::Public,
               handler);
    bool threw = false;
    try {
        router.add(Router::Method(secondMethod), QStringLiteral("/test") + second,
                   Router::Access::Public, handler);
    } catch (const std::logic_error &e) {
        threw = true;
        // The refusal must name the offending path as the row gave it, without the prefix; for
        // example the message contains "/api/vms/{vmId}/presence".
        QVERIFY(QString::fromUtf8(e.what()).contains(second));
    }
    // This also fails when a pair that should be refused is accepted, because threw then stays
    // false.
    QCOMPARE(threw, refused);
}

// The list order of the areas' versions may be anything. Together they must be exactly 1..n, with
// no repeat, no gap and no start above 1.
void TestSimCore::schemaStepsMustFollowEachOther_data()
{
    QTest::addColumn<QList<int>>("versions");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("in order") << QList<int>{1, 2, 3} << true;
    QTest::newRow("areas listed out of order") << QList<int>{3, 1, 2} << true;
    QTest::newRow("two areas claim one version") << QList<int>{1, 2, 2} << false;
    QTest::newRow("a gap") << QList<int>{1, 3} << false;
    QTest::newRow("not from 1") << QList<int>{2, 3} << false;
}

void TestSimCore::schemaStepsMustFollowEachOther()
{
    QFETCH(QList<int>, versions);
    QFETCH(bool, accepted);
    // Each step gets only a version and a text, and its third member stays empty; these rows test
    // nothing but the versions.
    QList<Migration> steps;
    for (int v : versions)
        steps.append({v, QStringLiteral("step %1").arg(v), {}});
    bool ok = true;
    QList<Migration> ordered;
    try {
        // orderedSteps is expected to throw DbError on a duplicate, a gap or a start above 1, and
        // to return the steps otherwise.
        ordered = orderedSteps(steps);
    } catch (const DbError &) {
        ok = false;
    }
    QCOMPARE(ok, accepted);
    // When accepted, the result must run 1, 2, ..., n by position, so {3, 1, 2} comes back as 1,
    // 2, 3. When refused, ordered stays empty and this loop checks nothing.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        QCOMPARE(ordered.at(i).version, i + 1);
}

// The endpoint table of sim/README.md is the output of `veltrateam-sim --list-routes`.
void TestSimCore::readmeShowsEveryRoute()
{
    SimConfig config;
    config.seed = SeedKind::Empty;
    config.passwordIterations = 1;
    // testHooks is set. The README table must equal the route table of a server built with exactly
    // this configuration.
    config.testHooks = true;
    const SimServer server(config);
    const QStringList table = server.routeTable();

    // The README path comes from a compile-time macro, so the test reads the file in the source
    // tree.
    QFile readme(QStringLiteral(VELTRATEAM_SIM_README));
    QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readme.errorString()));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype begin = text.indexOf(QStringLiteral("<!-- routes -->"));
    const qsizetype end = text.indexOf(QStringLiteral("<!-- /routes -->"));
    QVERIFY2(begin >= 0 && end > begin, "sim/README.md lacks the <!-- routes --> markers");
    // Only lines that begin with "|" between the two markers count, header and separator rows
    // included. They must equal routeTable() line for line and in the same order.
    const QStringList documented =
        text.mid(begin, end - begin).split(QLatin1Char('\n')).filter(QRegularExpression("^\\|"));
    // On a mismatch, the whole expected table is printed before the comparison fails, ready to
    // paste into the README section.
    if (documented != table) {
        qWarning().noquote() << "sim/README.md's endpoint table is out of date; replace it with "
                                "the output of veltrateam-sim --list-routes:\n"
                             << table.join(QLatin1Char('\n'));
    }
    QCOMPARE(documented, table);
}

QTEST_GUILESS_MAIN(TestSimCore)
#include "tst_sim_core.moc"
