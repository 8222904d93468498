/*
 * Checks how the release publishing endpoint of a simulated service validates, stores and lists
 * agent releases, driving a fresh server over HTTP for each test. init starts a SimServer on a
 * free port, points a SimClient at it and signs in to get the bearer token that publish and
 * releases use; cleanup tears both down. releaseBody builds each request by substituting raw JSON
 * text into a default set of members, so the data-driven tests change a single member per row.
 * Refusal rows check status, message, error code and that the list did not grow; the last test
 * covers ordering, trimming, duplicates, permissions and the audit entry.
 */
#include "sim_client.h"

#include "core/sim_server.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>

using namespace sim;

namespace {

const QString blakeEmail = QStringLiteral("blake.rivera@northwind.example");
const QByteArray emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A release body as raw JSON members, so that numbers reach the service exactly as written
// (twenty digits, 1e6, 10.0). A null value leaves the member out.
QByteArray releaseBody(const QList<QPair<QByteArray, QByteArray>> &changes = {})
{
    // The defaults on their own form a body the service accepts: the final unchanged releaseBody()
    // call expects 201.
    QList<QPair<QByteArray, QByteArray>> members = {
        {"version", R"("2.0.0")"},
        {"channel", R"("Pilot")"},
        {"hash", '"' + emptyDigest + '"'},
        {"signature", R"("MEUCIQDsignature")"},
        {"minimumSupportedVersion", "null"},
        {"downloadUrl", R"("https://updates.example.com/agent/2.0.0/agent.msi")"},
        {"sizeBytes", "52428800"},
    };
    // A change only replaces a member already in this list; an unknown key is ignored rather than
    // appended, and when a key is given twice the later value wins.
    for (const auto &[key, value] : changes) {
        for (auto &member : members) {
            if (member.first == key)
                member.second = value;
        }
    }
    QByteArrayList parts;
    for (const auto &[key, value] : std::as_const(members)) {
        // Only a default-constructed QByteArray drops the member; the text "null" is kept, so
        // {"sizeBytes", "null"} sends an explicit JSON null.
        if (!value.isNull())
            parts.append('"' + key + "\":" + value);
    }
    // Values are pasted in without escaping, so callers must pass valid JSON text; for example,
    // {"version", QByteArray()} yields an object that starts at "channel".
    return '{' + parts.join(',') + '}';
}

} // namespace

// Publishing agent releases: the service checks every field itself, whatever the console did.
class TestSimReleases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void publishRefusesBadReleases_data();
    void publishRefusesBadReleases();
    void publishAcceptsWholeNumbers_data();
    void publishAcceptsWholeNumbers();
    void publishedReleasesAreListedNewestFirst();

private:
    // Takes the token as a parameter so the permission check can publish as a second signed-in
    // account.
    SimReply publish(const QByteArray &body, const QString &token);
    QJsonArray releases();

    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<SimClient> m_client;
    QString m_avery;
};

void TestSimReleases::initTestCase()
{
    // Silences info-level output from every logging category matching veltrateam.sim*.
    QLoggingCategory::setFilterRules(QStringLiteral("veltrateam.sim*.info=false"));
}

void TestSimReleases::init()
{
    SimConfig config = quickSimConfig();
    m_server = std::make_unique<SimServer>(config);
    // Port 0 asks for any free port; a zero result is treated as a failed listen.
    QVERIFY(m_server->listen(0) != 0);
    m_client = std::make_unique<SimClient>(m_server->baseUrl());
    // The default sign-in is allowed to publish, as the 201 results below rely on.
    m_avery = signInAs(*m_client);
}

void TestSimReleases::cleanup()
{
    // The client is destroyed before the server it talks to.
    m_client.reset();
    m_server.reset();
}

SimReply TestSimReleases::publish(const QByteArray &body, const QString &token)
{
    HeaderList headers = bearer(token);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return m_client->send("POST", QStringLiteral("/api/software-releases"), body, headers);
}

QJsonArray TestSimReleases::releases()
{
    return m_client->get(QStringLiteral("/api/software-releases"), bearer(m_avery)).array;
}

void TestSimReleases::publishRefusesBadReleases_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value"); // raw JSON; null: left out
    QTest::addColumn<QString>("message");

    // Several rows share one message: "hash not text" sends the number 64 and is reported as
    // missing, so a wrongly typed field counts as absent.
    const QString required = QStringLiteral("Version, hash, and signature are required.");
    const QString badUrl =
        QStringLiteral("The download URL must be an absolute https:// URL with a host.");
    const QString badHash = QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters.");
    const QString badSize =
        QStringLiteral("Size (bytes) must be a positive whole number of at most 64 bits.");

    QTest::newRow("no version") << QByteArray("version") << QByteArray() << required;
    QTest::newRow("blank signature")
        << QByteArray("signature") << QByteArray(R"("  ")") << required;
    QTest::newRow("hash not text") << QByteArray("hash") << QByteArray("64") << required;
    QTest::newRow("unknown channel")
        << QByteArray("channel") << QByteArray(R"("Beta")")
        << QStringLiteral("Channel must be Development, Pilot or Production.");
    // A missing URL gets its own message, separate from the one for a malformed URL.
    QTest::newRow("no address")
        << QByteArray("downloadUrl") << QByteArray()
        << QStringLiteral("A download URL is required -- a release an agent cannot fetch is not "
                          "a release.");
    QTest::newRow("http") << QByteArray("downloadUrl")
                          << QByteArray(R"("http://updates.example.com/agent.msi")") << badUrl;
    QTest::newRow("https without a host")
        << QByteArray("downloadUrl") << QByteArray(R"("https:///agent.msi")") << badUrl;
    QTest::newRow("https and nothing else")
        << QByteArray("downloadUrl") << QByteArray(R"("https://")") << badUrl;
    QTest::newRow("file") << QByteArray("downloadUrl")
                          << QByteArray(R"("file:///C:/installers/agent.msi")") << badUrl;
    QTest::newRow("relative") << QByteArray("downloadUrl") << QByteArray(R"("/agent/agent.msi")")
                              << badUrl;
    // The 0x row has 2 + 62 = 64 characters, so a correct length alone is not enough; the "not
    // hex" row has a g as its 64th character.
    QTest::newRow("63 hex digits")
        << QByteArray("hash") << QByteArray('"' + emptyDigest.left(63) + '"') << badHash;
    QTest::newRow("65 hex digits")
        << QByteArray("hash") << QByteArray('"' + emptyDigest + "0\"") << badHash;
    QTest::newRow("0x prefix") << QByteArray("hash")
                               << QByteArray("\"0x" + emptyDigest.left(62) + '"') << badHash;
    QTest::newRow("not hex") << QByteArray("hash") << QByteArray('"' + emptyDigest.left(63) + "g\"")
                             << badHash;
    // Quoted numbers are refused even when the same digits unquoted are accepted, so the JSON type
    // is checked and not just the text.
    QTest::newRow("size 1e6 as text")
        << QByteArray("sizeBytes") << QByteArray(R"("1e6")") << badSize;
    QTest::newRow("size 10.0 as text")
        << QByteArray("sizeBytes") << QByteArray(R"("10.0")") << badSize;
    QTest::newRow("size in digits as text")
        << QByteArray("sizeBytes") << QByteArray(R"("52428800")") << badSize;
    QTest::newRow("negative size") << QByteArray("sizeBytes") << QByteArray("-1") << badSize;
    QTest::newRow("zero size") << QByteArray("sizeBytes") << QByteArray("0") << badSize;
    QTest::newRow("fraction") << QByteArray("sizeBytes") << QByteArray("10.5") << badSize;
    QTest::newRow("20 digits") << QByteArray("sizeBytes") << QByteArray("99999999999999999999")
                               << badSize;
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, so the limit is
    // inclusive of 2^63 - 1.
    QTest::newRow("just past 64 bits")
        << QByteArray("sizeBytes") << QByteArray("9223372036854775808") << badSize;
    QTest::newRow("minimum version not text")
        << QByteArray("minimumSupportedVersion") << QByteArray("1")
        << QStringLiteral("minimumSupportedVersion must be a version or null.");
}

void TestSimReleases::publishRefusesBadReleases()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);

    // The list is read first so the test can prove a refused publish stored nothing.
    const qsizetype before = releases().size();
    const SimReply reply = publish(releaseBody({{key, value}}), m_avery);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.message(), message);
    QCOMPARE(reply.code(), QStringLiteral("validation_failed"));
    QCOMPARE(releases().size(), before);
}

void TestSimReleases::publishAcceptsWholeNumbers_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QJsonValue>("stored");

    // Stored sizes come back as JSON numbers, which QJsonValue holds as doubles; 1e6 and 10.0
    // arrive as 1000000 and 10.
    QTest::newRow("digits") << QByteArray("52428800") << QJsonValue(52428800.0);
    // JSON numbers: the same whole number however it is written.
    QTest::newRow("exponent") << QByteArray("1e6") << QJsonValue(1000000.0);
    QTest::newRow("point zero") << QByteArray("10.0") << QJsonValue(10.0);
    // Both rows expect a member explicitly set to null, since QJsonObject::value returns
    // Undefined, not Null, for a missing key.
    QTest::newRow("null") << QByteArray("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("left out") << QByteArray() << QJsonValue(QJsonValue::Null);
}

void TestSimReleases::publishAcceptsWholeNumbers()
{
    QFETCH(QByteArray, size);
    QFETCH(QJsonValue, stored);

    const SimReply reply = publish(releaseBody({{"sizeBytes", size}}), m_avery);
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.json.value(QStringLiteral("sizeBytes")), stored);
}

void TestSimReleases::publishedReleasesAreListedNewestFirst()
{
    // The simulated config seeds three releases, with 1.1.52 listed first.
    const QJsonArray seeded = releases();
    QCOMPARE(seeded.size(), 3);
    QCOMPARE(seeded.at(0).toObject().value(QStringLiteral("version")).toString(),
             QStringLiteral("1.1.52"));

    // Moves the simulated clock forward so the new release is published strictly later than the
    // seeded ones.
    m_server->clock().advance(1);
    // Uppercase hex and whitespace-padded version and URL are sent; the checks below expect the
    // stored values to be trimmed.
    const QByteArray body =
        releaseBody({{"channel", R"("Production")"},
                     {"hash", '"' + emptyDigest.toUpper() + '"'},
                     {"minimumSupportedVersion", R"(" 1.1.48 ")"},
                     {"downloadUrl", R"("  https://updates.example.com/agent/2.0.0/agent.msi ")"}});
    const SimReply created = publish(body, m_avery);
    QCOMPARE(created.status, 201);

    const QJsonArray list = releases();
    QCOMPARE(list.size(), 4);
    const QJsonObject newest = list.at(0).toObject();
    QCOMPARE(newest.value(QStringLiteral("id")), created.json.value(QStringLiteral("id")));
    QCOMPARE(newest.value(QStringLiteral("version")).toString(), QStringLiteral("2.0.0"));
    QCOMPARE(newest.value(QStringLiteral("channel")).toString(), QStringLiteral("Production"));
    QCOMPARE(newest.value(QStringLiteral("minimumSupportedVersion")).toString(),
             QStringLiteral("1.1.48"));
    QCOMPARE(newest.value(QStringLiteral("downloadUrl")).toString(),
             QStringLiteral("https://updates.example.com/agent/2.0.0/agent.msi"));
    // The size is the default 52428800, which this body did not change.
    QCOMPARE(newest.value(QStringLiteral("sizeBytes")).toDouble(), 52428800.0);
    QVERIFY(QDateTime::fromString(newest.value(QStringLiteral("publishedUtc")).toString(),
                                  Qt::ISODateWithMs)
                .isValid());
    // Without a minimum version the member is absent.
    QVERIFY(!publish(releaseBody({{"version", R"("2.0.1")"}}), m_avery)
                 .json.contains(QStringLiteral("minimumSupportedVersion")));

    // One release per version and channel; another channel is another release.
    const SimReply again = publish(body, m_avery);
    // Same version and channel as the first publish, so it is a conflict rather than a validation
    // error.
    QCOMPARE(again.status, 409);
    QCOMPARE(again.message(), QStringLiteral("Version 2.0.0 is already published to Production."));
    // The default body is 2.0.0 on Pilot, which differs from the Production release only by
    // channel and is accepted.
    QCOMPARE(publish(releaseBody(), m_avery).status, 201);

    // Only Super Administrators publish; every administrator reads.
    const QString blake = signInAs(*m_client, blakeEmail, QStringLiteral("AdminDemo-1"));
    const SimReply refused = publish(releaseBody({{"version", R"("2.0.2")"}}), blake);
    // The refused publish adds nothing, so the count read below still reflects only the earlier
    // publishes.
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.message(), QStringLiteral("Only Super Administrators can publish releases."));
    // Six = three seeded + 2.0.0 Production + 2.0.1 Pilot + 2.0.0 Pilot.
    QCOMPARE(m_client->get(QStringLiteral("/api/software-releases"), bearer(blake)).array.size(),
             6);

    // Three publishes succeeded after the Production one was created, so with pageSize=3 its entry
    // is expected last, which holds if events are listed newest first and each successful publish
    // logs one such event.
    const SimReply audit =
        m_client->get(QStringLiteral("/api/audit-events?eventType=ConfigurationChanged&pageSize=3"),
                      bearer(m_avery));
    QCOMPARE(audit.json.value(QStringLiteral("items"))
                 .toArray()
                 .last()
                 .toObject()
                 .value(QStringLiteral("metadata"))
                 .toString(),
             QStringLiteral("Published agent release 2.0.0 to Production (minimum supported "
                            "1.1.48)"));
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestSimReleases)
#include "tst_sim_releases.moc"
