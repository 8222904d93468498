/*
 * Exercises the activity endpoints of SimServer over HTTP through SimClient: the period summary,
 * rule-based classification, rule management across organisations, daily reports and the agents'
 * periodic reporting. Each test builds its own server on a free port and signs in with demo
 * accounts, so no state passes between tests. Tests that need exact numbers switch test hooks on
 * and inject samples into a quiet past stretch. They then read those samples back through the
 * list, summary and report endpoints, and a rule change shows on the very next read. agentsReport
 * skips HTTP and drives ActivityArea directly against the server's simulated clock and database.
 */
#include "areas/activity/activity_area.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/sim_server.h"
#include "sim_client.h"

#include <QLoggingCategory>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace sim;

namespace {

// Percent-encodes the ISO time with milliseconds so that every reserved character of the timestamp
// reaches the server verbatim as part of one query value.
QString encoded(const QDateTime &time)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(time.toString(Qt::ISODateWithMs)));
}

// Builds the summary query for the period from..to. The workstation filter is added only when vmId
// is non-empty, so the default covers every workstation the caller may see.
QString period(const QDateTime &from, const QDateTime &to, const QString &vmId = {})
{
    QString path =
        QStringLiteral("/api/activity/summary?fromUtc=%1&toUtc=%2").arg(encoded(from), encoded(to));
    if (!vmId.isEmpty())
        path += QStringLiteral("&vmId=") + vmId;
    return path;
}

// Reads a workstation's id straight from the database by its vm code, bypassing the API and its
// organisation scope. The row is dereferenced unchecked, so the code must exist in the demo data.
QString vmOf(SimServer &server, const char *code)
{
    return server.database()
        .one(QStringLiteral("SELECT id FROM virtual_machines WHERE vm_code = ?"),
             {QLatin1String(code)})
        ->value(0)
        .toString();
}

// Quick configuration with test hooks on, which the tests that post to
// /api/test-hooks/activity/samples require.
SimConfig hookedConfig()
{
    SimConfig config = quickSimConfig();
    config.testHooks = true;
    return config;
}

// A quiet stretch of the past where the demo recorded nothing.
const QDateTime quiet(QDate(2020, 3, 2), QTime(9, 0), QTimeZone::utc());

// Builds one injected sample. The title and url keys are left out entirely when empty, which is
// how the classifier rows produce a sample that has no url at all.
QJsonObject sample(const QString &vmId, const QDateTime &at, int seconds, const QString &app,
                   const QString &title = {}, const QString &url = {})
{
    QJsonObject s{{QStringLiteral("vmId"), vmId},
                  {QStringLiteral("capturedUtc"), at.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("durationSeconds"), seconds},
                  {QStringLiteral("applicationName"), app}};
    if (!title.isEmpty())
        s.insert(QStringLiteral("windowTitle"), title);
    if (!url.isEmpty())
        s.insert(QStringLiteral("url"), url);
    return s;
}

} // namespace

// The stand-in's activity record: samples classified by the rules when read, the summary the
// dashboard and the analytics read, the rules, and the daily reports.
class TestSimActivity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void summary();
    void classifier_data();
    void classifier();
    void rules();
    void ruleRecoloursSummaryAndList();
    void reportDayIsUtc();
    void reportRefusals();
    void agentsReport();

private:
    // Signs in with e-mail and password only and returns the access token, or an empty string when
    // the reply carries none.
    QString token(SimClient &client, const QString &email, const QString &password);
    // Token of the demo super administrator, whose view spans every organisation, as summary and
    // rules show.
    QString avery(SimClient &client)
    {
        return token(client, QStringLiteral("avery.stone@northwind.example"),
                     QStringLiteral("SuperDemo-1"));
    }
    // Dana Okafor (Contoso) signs in with her second factor.
    QString dana(SimServer &server, SimClient &client);
    // Deletes every rule the demo starts with.
    void clearRules(SimClient &client, const HeaderList &auth);
};

// Hides info-level logging of the sim categories so the test output keeps only warnings and
// failures.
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

QString TestSimActivity::dana(SimServer &server, SimClient &client)
{
    // The second factor is computed from the server's own clock rather than the wall clock, so the
    // code falls in the time step the server checks.
    const QString code =
        totp::code(*totp::base32Decode(QStringLiteral("T6L4TEK2HT3RX3772QNM5NI5AOP34UOQ")),
                   totp::stepAt(server.clock().nowSeconds()));
    return client
        .post(QStringLiteral("/api/auth/login"),
              {{QStringLiteral("email"), QStringLiteral("dana.okafor@contoso.example")},
               {QStringLiteral("password"), QStringLiteral("MfaDemo-1")},
               {QStringLiteral("totpCode"), code}})
        .json.value(QStringLiteral("accessToken"))
        .toString();
}

// Lists the rules visible to auth and deletes each one, each delete expecting 204, so a classifier
// row is judged against its own rules alone.
void TestSimActivity::clearRules(SimClient &client, const HeaderList &auth)
{
    for (const QJsonValue &rule :
         client.get(QStringLiteral("/api/activity-category-rules"), auth).array)
        QCOMPARE(client
                     .send("DELETE",
                           QStringLiteral("/api/activity-category-rules/") +
                               rule.toObject().value("id").toString(),
                           {}, auth)
                     .status,
                 204);
}

void TestSimActivity::summary()
{
    SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto super = bearer(avery(client));
    const auto northwind = bearer(token(client, QStringLiteral("blake.rivera@northwind.example"),
                                        QStringLiteral("AdminDemo-1")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString week = period(now.addSecs(-7 * 24 * 3600), now);

    // Refusals come first: no token gives 401, and a missing period, a period ending before it
    // starts or a non-numeric topApplications each give 400.
    QCOMPARE(client.get(week).status, 401);
    QCOMPARE(client.get(QStringLiteral("/api/activity/summary"), super).status, 400);
    QCOMPARE(client.get(period(now, now.addSecs(-60)), super).status, 400);
    QCOMPARE(client.get(week + QStringLiteral("&topApplications=x"), super).status, 400);

    const SimReply all = client.get(week, super);
    QCOMPARE(all.status, 200);
    const qint64 total = all.json.value("totalSeconds").toInteger();
    QVERIFY(total > 0);
    // Every second falls into exactly one of the four categories, so the four parts must add up to
    // the total.
    QCOMPARE(all.json.value("productiveSeconds").toInteger() +
                 all.json.value("neutralSeconds").toInteger() +
                 all.json.value("unproductiveSeconds").toInteger() +
                 all.json.value("unknownSeconds").toInteger(),
             total);
    QVERIFY(all.json.value("productiveSeconds").toInteger() > 0);
    // The demo's rules leave some applications uncategorised.
    QVERIFY(all.json.value("unknownSeconds").toInteger() > 0);
    const QJsonArray apps = all.json.value("topApplications").toArray();
    // Exactly ten top applications come back, and each entry's seconds are no larger than the one
    // before it.
    QCOMPARE(apps.size(), 10);
    for (qsizetype i = 1; i < apps.size(); ++i)
        QVERIFY(apps.at(i - 1).toObject().value("totalSeconds").toInteger() >=
                apps.at(i).toObject().value("totalSeconds").toInteger());

    // The single-organisation administrator sees some time, but less than the super
    // administrator's total over the same week.
    const SimReply scoped = client.get(week, northwind);
    QCOMPARE(scoped.status, 200);
    QVERIFY(scoped.json.value("totalSeconds").toInteger() > 0);
    QVERIFY(scoped.json.value("totalSeconds").toInteger() < total);

    // One workstation; another organisation's is unknown to the caller.
    const SimReply one = client.get(period(now.addDays(-7), now, vmOf(server, "VM-0041")), super);
    QCOMPARE(one.status, 200);
    QVERIFY(one.json.value("totalSeconds").toInteger() > 0);
    QVERIFY(one.json.value("totalSeconds").toInteger() <
            scoped.json.value("totalSeconds").toInteger());
    // The other organisation's workstation answers 404 to this caller, the same as a workstation
    // that does not exist.
    QCOMPARE(client.get(period(now.addDays(-7), now, vmOf(server, "VM-0045")), northwind).status,
             404);

    // A period lying wholly in the future is accepted and yields a zero total and an empty
    // application list.
    const SimReply future = client.get(period(now.addDays(1), now.addDays(2)), super);
    QCOMPARE(future.status, 200);
    QCOMPARE(future.json.value("totalSeconds").toInteger(), 0);
    QCOMPARE(future.json.value("topApplications").toArray().size(), 0);
}

void TestSimActivity::classifier_data()
{
    // Rules as "field|pattern|category|priority" lines; the sample's application, title, url.
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("category");

    // Each row is run by classifier on a freshly cleared rule set: rules are posted in the listed
    // order, then one 90 s sample is classified.
    QTest::newRow("no rule matches")
        << QStringList{"Application|excel|Productive|0"} << "Google Chrome"
        << "Inbox"
        << ""
        << "Unknown";
    // Priority is compared first, the smaller number winning, even though the losing rule also
    // matches and its pattern is longer.
    QTest::newRow("lower priority number wins over a longer pattern")
        << QStringList{"Application|google chrome|Unproductive|10",
                       "Application|chrome|Productive|5"}
        << "Google Chrome"
        << ""
        << ""
        << "Productive";
    // At equal priority the longer matching pattern decides, even across fields: 'youtube.com' (11
    // characters) beats 'chrome' (6).
    QTest::newRow("equal priority: the longer pattern wins")
        << QStringList{"Application|chrome|Neutral|10", "Url|youtube.com|Unproductive|10"}
        << "Google Chrome"
        << "YouTube"
        << "https://www.youtube.com/watch?v=1"
        << "Unproductive";
    // 'jira' and 'JIRA' both match the title and tie on priority 1 and length 4, so the first
    // posted wins. 'ji ra' is longer but does not match, so it never competes.
    QTest::newRow("equal priority and length: the older rule")
        << QStringList{"WindowTitle|jira|Productive|1", "WindowTitle|ji ra|Neutral|1",
                       "WindowTitle|JIRA|Unproductive|1"}
        << "Google Chrome"
        << "VT-1 - Jira"
        << ""
        << "Productive";
    // Priority -3 sorts before 0, so the url rule wins although both rules match.
    QTest::newRow("negative priority")
        << QStringList{"Application|chrome|Neutral|0", "Url|example|Productive|-3"}
        << "Google Chrome"
        << ""
        << "https://example.com"
        << "Productive";
    // Case is ignored beyond ASCII as well: 'ÜBERSICHT' matches 'übersicht' inside the title.
    QTest::newRow("any letter case, beyond ASCII")
        << QStringList{"WindowTitle|ÜBERSICHT|Productive|0"} << "Explorer"
        << "Projekt-übersicht"
        << ""
        << "Productive";
    // A rule looks only at its own field: 'excel' in the application name does not satisfy a
    // WindowTitle rule.
    QTest::newRow("only the rule's field")
        << QStringList{"WindowTitle|excel|Productive|0"} << "Microsoft Excel"
        << "Budget.pdf"
        << ""
        << "Unknown";
    // A Url rule needs a url. The sample has none, so 'chrome' in its application and title does
    // not count.
    QTest::newRow("url rule, sample without url")
        << QStringList{"Url|chrome|Unproductive|0"} << "Google Chrome"
        << "chrome"
        << ""
        << "Unknown";
}

void TestSimActivity::classifier()
{
    QFETCH(QStringList, rules);
    QFETCH(QString, application);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, category);

    // Test hooks are required to inject the sample below.
    SimServer server(hookedConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto auth = bearer(avery(client));
    // The demo's rules are removed first so that only the row's rules take part.
    clearRules(client, auth);
    for (const QString &line : rules) {
        const QStringList r = line.split(QLatin1Char('|'));
        QCOMPARE(client
                     .post(QStringLiteral("/api/activity-category-rules"),
                           {{"field", r.at(0)},
                            {"pattern", r.at(1)},
                            {"category", r.at(2)},
                            {"priority", r.at(3).toInt()}},
                           auth)
                     .status,
                 201);
    }
    const QString vm = vmOf(server, "VM-0044");
    // The 90 s sample starts at the quiet instant, so the one-minute window read below holds it
    // alone (totalCount 1).
    QCOMPARE(client
                 .post(QStringLiteral("/api/test-hooks/activity/samples"),
                       {{"samples", QJsonArray{sample(vm, quiet, 90, application, title, url)}}})
                 .status,
             200);
    // The same window is read twice, through the list with its per-sample category and through the
    // summary with its per-category seconds.
    const SimReply list = client.get(QStringLiteral("/api/activity?vmId=%1&fromUtc=%2&toUtc=%3")
                                         .arg(vm, encoded(quiet), encoded(quiet.addSecs(60))),
                                     auth);
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json.value("totalCount").toInt(), 1);
    QCOMPARE(list.json.value("items")[0].toObject().value("category").toString(), category);
    const SimReply summary = client.get(period(quiet, quiet.addSecs(60), vm), auth);
    // Category names map to summary keys by lower-casing, e.g. 'Unproductive' gives
    // 'unproductiveSeconds', which must hold the whole 90 s.
    const QString member = category.toLower() + QStringLiteral("Seconds");
    QCOMPARE(summary.json.value(member).toInt(), 90);
}

void TestSimActivity::rules()
{
    SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto super = bearer(avery(client));
    const auto readOnly = bearer(token(client, QStringLiteral("casey.lin@northwind.example"),
                                       QStringLiteral("MonitorDemo-1")));
    const auto contoso = bearer(dana(server, client));
    const QString path = QStringLiteral("/api/activity-category-rules");
    // Number of starting rules as the super administrator sees them. The visibility counts below
    // are relative to it.
    const qsizetype seeded = client.get(path, super).array.size();
    QVERIFY(seeded > 0);

    // Posts a Productive rule at priority 3 with the given pattern, token and field, Application
    // by default.
    const auto add = [&](const QString &pattern, const HeaderList &auth,
                         const QString &field = QStringLiteral("Application")) {
        return client.post(
            path,
            {{"field", field}, {"pattern", pattern}, {"category", "Productive"}, {"priority", 3}},
            auth);
    };
    // The pattern is trimmed first; one character is refused.
    const SimReply tooShort = add(QStringLiteral("  a  "), super);
    QCOMPARE(tooShort.status, 400);
    QCOMPARE(tooShort.message(), QStringLiteral("A pattern must be at least 2 characters."));
    QCOMPARE(add(QStringLiteral("ab"), readOnly).status, 403);
    // 'Title' is not an accepted field name, so even the super administrator is refused.
    QCOMPARE(add(QStringLiteral("ab"), super, QStringLiteral("Title")).status, 400);
    // Surrounding spaces are trimmed before storing: ' ab ' is kept as 'ab', and the priority
    // comes back as sent.
    const SimReply added = add(QStringLiteral(" ab "), super);
    QCOMPARE(added.status, 201);
    QCOMPARE(added.json.value("pattern").toString(), QStringLiteral("ab"));
    QCOMPARE(added.json.value("priority").toInt(), 3);
    // A rule posted by an organisation's administrator belongs to that organisation.
    const SimReply own = add(QStringLiteral("contoso tool"), contoso);
    QCOMPARE(own.status, 201);

    // Shared rules and an organisation's own; another organisation's stay unseen.
    QCOMPARE(client.get(path, super).array.size(), seeded + 2);
    // The super administrator's 'ab' is shared. The super administrator and the other organisation
    // each see seeded + 2, while the first organisation's monitor sees seeded + 1 and misses the
    // other organisation's rule.
    QCOMPARE(client.get(path, contoso).array.size(), seeded + 2);
    QCOMPARE(client.get(path, readOnly).array.size(), seeded + 1);
    const QString ownPath = path + QLatin1Char('/') + own.json.value("id").toString();
    const QString sharedPath = path + QLatin1Char('/') + added.json.value("id").toString();
    // The monitor and a non-owning organisation get 403. The owner deletes once, a second delete
    // finds nothing (404), and the super administrator removes the shared rule, restoring the
    // seeded count.
    QCOMPARE(client.send("DELETE", ownPath, {}, readOnly).status, 403);
    QCOMPARE(client.send("DELETE", sharedPath, {}, contoso).status, 403);
    QCOMPARE(client.send("DELETE", ownPath, {}, contoso).status, 204);
    QCOMPARE(client.send("DELETE", ownPath, {}, contoso).status, 404);
    QCOMPARE(client.send("DELETE", sharedPath, {}, super).status, 204);
    QCOMPARE(client.get(path, super).array.size(), seeded);
}

void TestSimActivity::ruleRecoloursSummaryAndList()
{
    SimServer server(hookedConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto auth = bearer(avery(client));
    const QString vm = vmOf(server, "VM-0043");
    QJsonArray samples;
    // 30 samples of 100 s, two minutes apart, all within the first hour. Every third one (i = 0,
    // 3, …, 27) is 'Zebra Tool', giving 10 × 100 = 1000 s, and the other 20 are 'Notes', giving
    // 2000 s.
    for (int i = 0; i < 30; ++i)
        samples.append(sample(vm, quiet.addSecs(i * 120), 100,
                              i % 3 == 0 ? QStringLiteral("Zebra Tool") : QStringLiteral("Notes"),
                              QStringLiteral("Window %1").arg(i)));
    QCOMPARE(client.post(QStringLiteral("/api/test-hooks/activity/samples"), {{"samples", samples}})
                 .status,
             200);
    const QString summaryPath = period(quiet, quiet.addSecs(3600), vm);
    const QString listPath =
        QStringLiteral("/api/activity?vmId=%1&fromUtc=%2&toUtc=%3&category=Unproductive")
            .arg(vm, encoded(quiet), encoded(quiet.addSecs(3600)));

    // No demo rule names either application, so all 3000 s are unknown, 'Notes' leads, and the
    // second entry holds Zebra's 1000 s. The Unproductive list is empty.
    SimReply before = client.get(summaryPath, auth);
    QCOMPARE(before.json.value("totalSeconds").toInt(), 3000);
    QCOMPARE(before.json.value("unknownSeconds").toInt(), 3000);
    QCOMPARE(before.json.value("topApplications")[0]["applicationName"].toString(),
             QStringLiteral("Notes"));
    QCOMPARE(before.json.value("topApplications")[1]["totalSeconds"].toInt(), 1000);
    QCOMPARE(client.get(listPath, auth).json.value("totalCount").toInt(), 0);

    const SimReply rule = client.post(QStringLiteral("/api/activity-category-rules"),
                                      {{"field", "Application"},
                                       {"pattern", "zebra"},
                                       {"category", "Unproductive"},
                                       {"priority", 0}},
                                      auth);
    QCOMPARE(rule.status, 201);
    // The new rule changes how the already stored samples read on the next request: 1000 s move to
    // unproductive and 2000 s stay unknown.
    const SimReply after = client.get(summaryPath, auth);
    QCOMPARE(after.json.value("unproductiveSeconds").toInt(), 1000);
    QCOMPARE(after.json.value("unknownSeconds").toInt(), 2000);
    // The 10 Zebra samples match the Unproductive filter. Page 2 of size 4 holds items 5 to 8, a
    // full page.
    const SimReply page = client.get(listPath + QStringLiteral("&page=2&pageSize=4"), auth);
    QCOMPARE(page.json.value("totalCount").toInt(), 10);
    QCOMPARE(page.json.value("items").toArray().size(), 4);
    QCOMPARE(page.json.value("items")[0]["applicationName"].toString(),
             QStringLiteral("Zebra Tool"));
    QCOMPARE(page.json.value("items")[0]["category"].toString(), QStringLiteral("Unproductive"));
    // pageSize 0, an unknown category and a list call without vmId are each refused with 400.
    QCOMPARE(client.get(listPath + QStringLiteral("&pageSize=0"), auth).status, 400);
    QCOMPARE(client.get(QStringLiteral("/api/activity?vmId=%1&category=Bad").arg(vm), auth).status,
             400);
    QCOMPARE(client.get(QStringLiteral("/api/activity"), auth).status, 400);

    QCOMPARE(client
                 .send("DELETE",
                       QStringLiteral("/api/activity-category-rules/") +
                           rule.json.value("id").toString(),
                       {}, auth)
                 .status,
             204);
    // Deleting the rule returns all 3000 s to unknown.
    QCOMPARE(client.get(summaryPath, auth).json.value("unknownSeconds").toInt(), 3000);
}

void TestSimActivity::reportDayIsUtc()
{
    SimServer server(hookedConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto auth = bearer(avery(client));
    const QString vm = vmOf(server, "VM-0044");
    const QDate day(2020, 3, 4);
    // Day boundaries are taken at UTC midnight, whatever the local zone.
    const QDateTime midnight(day, QTime(0, 0), QTimeZone::utc());
    // Only what starts within [00:00, 24:00) UTC belongs to the day.
    const QJsonArray samples{
        sample(vm, midnight.addSecs(-30), 60, QStringLiteral("Before")),
        sample(vm, midnight, 120, QStringLiteral("Editor"), QStringLiteral("main.cpp")),
        sample(vm, midnight.addSecs(3600), 3540, QStringLiteral("Browser"), QStringLiteral("Docs"),
               QStringLiteral("https://docs.example.com/page")),
        sample(vm, midnight.addSecs(86399), 30, QStringLiteral("Editor")),
        sample(vm, midnight.addDays(1), 60, QStringLiteral("After")),
    };
    // The report day's sample set is injected through the test hook before any report exists.
    QCOMPARE(client.post(QStringLiteral("/api/test-hooks/activity/samples"), {{"samples", samples}})
                 .status,
             200);
    const QString stored = QStringLiteral("/api/vms/%1/reports/2020-03-04").arg(vm);
    // Nothing is stored for the day until a report is generated.
    QCOMPARE(client.get(stored, auth).status, 404);

    const SimReply generated = client.post(QStringLiteral("/api/vms/%1/reports/generate").arg(vm),
                                           {{"date", "2020-03-04"}}, auth);
    QCOMPARE(generated.status, 200);
    const QJsonObject report = generated.json;
    QCOMPARE(report.value("model").toString(), QStringLiteral("template"));
    // Counted: 120 + 3540 + 30 = 3690 s. The sample starting at 23:59:59 is counted whole though
    // it runs past midnight, while the one starting 30 s before midnight and the one at the next
    // midnight are left out.
    QCOMPARE(report.value("totalSeconds").toInt(), 3690);
    QCOMPARE(report.value("productiveSeconds").toInt() + report.value("neutralSeconds").toInt() +
                 report.value("unproductiveSeconds").toInt(),
             0); // no demo rule names these applications
    // Browser leads with 3540 s, and Editor follows with 120 + 30 = 150 s. 'Before' and 'After'
    // are absent, leaving two entries.
    QCOMPARE(report.value("topApps")[0]["name"].toString(), QStringLiteral("Browser"));
    QCOMPARE(report.value("topApps")[1]["seconds"].toInt(), 150);
    QCOMPARE(report.value("topApps").toArray().size(), 2);
    QCOMPARE(report.value("topSites")[0]["host"].toString(), QStringLiteral("docs.example.com"));
    // 3690 s is 1 h 1 min 30 s, which the narrative writes as '1h 1m'. generatedUtc is written
    // with a trailing Z.
    QVERIFY(report.value("narrative").toString().contains(QStringLiteral("1h 1m")));
    QVERIFY(report.value("generatedUtc").toString().endsWith(QLatin1Char('Z')));

    // Generating also stores the report: reading the day back gives the identical object.
    const SimReply read = client.get(stored, auth);
    QCOMPARE(read.status, 200);
    QCOMPARE(read.json, report);
}

void TestSimActivity::reportRefusals()
{
    SimServer server(quickSimConfig());
    QVERIFY(server.listen(0) != 0);
    SimClient client(server.baseUrl());
    const auto super = bearer(avery(client));
    const auto contoso = bearer(dana(server, client));
    const QString vm = vmOf(server, "VM-0041");
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const QString tomorrow =
        QDateTime::currentDateTimeUtc().date().addDays(1).toString(Qt::ISODate);
    const QString generate = QStringLiteral("/api/vms/%1/reports/generate").arg(vm);

    // The other organisation's administrator gets 404 both for reading and for generating a report
    // of this workstation.
    QCOMPARE(client.get(QStringLiteral("/api/vms/%1/reports/%2").arg(vm, today), contoso).status,
             404);
    QCOMPARE(client.post(generate, {{"date", today}}, contoso).status, 404);
    // Refused dates are a non-padded month, a day that does not exist, a word and tomorrow. All
    // give 400, and reading tomorrow's report is refused the same way.
    for (const QString &bad : {QStringLiteral("2024-2-30"), QStringLiteral("2024-02-30"),
                               QStringLiteral("yesterday"), tomorrow})
        QCOMPARE(client.post(generate, {{"date", bad}}, super).status, 400);
    QCOMPARE(client.get(QStringLiteral("/api/vms/%1/reports/%2").arg(vm, tomorrow), super).status,
             400);
    // Today's report covers the demo's working hours so far, with its breaks.
    const SimReply report = client.post(generate, {{"date", today}}, super);
    QCOMPARE(report.status, 200);
    QCOMPARE(report.json.value("date").toString(), today);
}

void TestSimActivity::agentsReport()
{
    // The server never listens here. The area is driven directly and counted through the database.
    SimServer server(quickSimConfig());
    const auto count = [&server] {
        return server.database()
            .one(QStringLiteral("SELECT COUNT(*) FROM activity_records"))
            ->value(0)
            .toInt();
    };
    const int before = count();
    const int online = server.database()
                           .one(QStringLiteral("SELECT COUNT(*) FROM virtual_machines "
                                               "WHERE status = 'Online'"))
                           ->value(0)
                           .toInt();
    QVERIFY(online > 0);
    // Advancing the simulated clock by 60 s gives each reporting agent one minute to record.
    server.clock().advance(60);
    auto &area = server.area<ActivityArea>();
    const int reported = area.reportActivity(server.context());
    // Every online agent but one whose screen is locked reports the last minute.
    QVERIFY(reported > online / 2);
    QVERIFY(reported <= online);
    // Each reporting agent adds exactly one row, and the newest row by seq covers the full 60 s.
    QCOMPARE(count(), before + reported);
    const auto last = server.database().one(
        QStringLiteral("SELECT duration_seconds FROM activity_records ORDER BY seq DESC LIMIT 1"));
    QCOMPARE(last->value(0).toInt(), 60);
    // Nothing more while no time has passed.
    QCOMPARE(area.reportActivity(server.context()), 0);
}

// No GUI is needed, only the event loop that the test's HTTP calls run on.
QTEST_GUILESS_MAIN(TestSimActivity)
#include "tst_sim_activity.moc"
