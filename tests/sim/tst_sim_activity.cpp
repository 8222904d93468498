#include "core/sim_server.h"
#include "sim_client.h"

#include <QLoggingCategory>
#include <QTest>
#include <QUrlQuery>

using namespace sim;

namespace {

QString period(const QDateTime &from, const QDateTime &to)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fromUtc"), QString::fromUtf8(QUrl::toPercentEncoding(
                                                      from.toString(Qt::ISODateWithMs))));
    query.addQueryItem(QStringLiteral("toUtc"),
                       QString::fromUtf8(QUrl::toPercentEncoding(to.toString(Qt::ISODateWithMs))));
    return QStringLiteral("/api/activity/summary?") + query.toString();
}

} // namespace

// The stand-in's tracked time: the last week of the demo fleet, summed by category, scoped to
// the administrator's organisation.
class TestSimActivity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void summary();

private:
    QString token(SimClient &client, const QString &email, const QString &password);
};

void TestSimActivity::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

QString TestSimActivity::token(SimClient &client, const QString &email, const QString &password)
{
    return client
        .post(QStringLiteral("/api/auth/login"),
              {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
        .json.value(QStringLiteral("accessToken"))
        .toString();
}

void TestSimActivity::summary()
{
    SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto super = bearer(token(client, QStringLiteral("avery.stone@northwind.example"),
                                    QStringLiteral("SuperDemo-1")));
    const auto northwind = bearer(token(client, QStringLiteral("blake.rivera@northwind.example"),
                                        QStringLiteral("AdminDemo-1")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString week = period(now.addSecs(-7 * 24 * 3600), now);

    QCOMPARE(client.get(week).status, 401);
    QCOMPARE(client.get(QStringLiteral("/api/activity/summary"), super).status, 400);
    QCOMPARE(client.get(period(now, now.addSecs(-60)), super).status, 400);

    const SimReply all = client.get(week, super);
    QCOMPARE(all.status, 200);
    const qint64 total = all.json.value("totalSeconds").toInteger();
    QVERIFY(total > 0);
    QCOMPARE(all.json.value("productiveSeconds").toInteger() +
                 all.json.value("neutralSeconds").toInteger() +
                 all.json.value("unproductiveSeconds").toInteger() +
                 all.json.value("unknownSeconds").toInteger(),
             total);
    QVERIFY(all.json.value("productiveSeconds").toInteger() > 0);

    const SimReply scoped = client.get(week, northwind);
    QCOMPARE(scoped.status, 200);
    QVERIFY(scoped.json.value("totalSeconds").toInteger() > 0);
    QVERIFY(scoped.json.value("totalSeconds").toInteger() < total);

    const SimReply future = client.get(period(now.addDays(1), now.addDays(2)), super);
    QCOMPARE(future.status, 200);
    QCOMPARE(future.json.value("totalSeconds").toInteger(), 0);
}

QTEST_GUILESS_MAIN(TestSimActivity)
#include "tst_sim_activity.moc"
