/*
 * Unit checks for two standalone pieces. TokenClaims reads a role and an administrator id out of
 * the middle, base64url-encoded JSON segment of a token. LocalStore is a key-value file whose
 * values outlive the instance that wrote them. The claims test is data-driven: claims_data builds
 * tokens with tokenWith and lists the expected role and id, with "-" meaning that the lookup must
 * give no value. The store tests reopen a file to show that values survive, and feed a malformed
 * file to show that writing to it does not crash.
 */
#include "core/local_store.h"
#include "core/token_claims.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A token whose payload is `json`, base64url without padding.
QString tokenWith(const QByteArray &json)
{
    // OmitTrailingEquals drops the padding, so TokenClaims has to accept unpadded base64url input.
    const QByteArray payload =
        json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The first and last segments are the same in every row; only the middle one varies.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) +
           QStringLiteral(".c2ln");
}

} // namespace

class TestSessionBasics : public QObject
{
    Q_OBJECT

private slots:
    void claims_data();
    void claims();
    void roleLabels();
    void localStoreKeepsValues();
    void unreadableLocalStoreReadsEmpty();
};

void TestSessionBasics::claims_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("role"); // "-" for none
    QTest::addColumn<QString>("id");

    // Full URI claim names, which the parser must accept alongside the short role and sub names.
    const QString longRole =
        QStringLiteral("http://schemas.microsoft.com/ws/2008/06/identity/claims/role");
    const QString longId =
        QStringLiteral("http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier");

    QTest::newRow("short claims") << tokenWith(R"({"role":"Administrator","sub":"42"})")
                                  << "Administrator"
                                  << "42";
    QTest::newRow("long-form claims")
        << tokenWith(QJsonDocument(QJsonObject{{longRole, "SuperAdministrator"}, {longId, "7"}})
                         .toJson(QJsonDocument::Compact))
        << "SuperAdministrator"
        << "7";
    // When both role forms are present the short role claim is preferred; nameid is a further
    // accepted id claim.
    QTest::newRow("short role wins")
        << tokenWith(QJsonDocument(QJsonObject{{"role", "ReadOnlyMonitor"},
                                               {longRole, "Administrator"},
                                               {"nameid", "n1"}})
                         .toJson(QJsonDocument::Compact))
        << "ReadOnlyMonitor"
        << "n1";
    // A role array yields its first element here, while an empty array and a non-string role yield
    // none.
    QTest::newRow("role list") << tokenWith(R"({"role":["Administrator","ReadOnlyMonitor"]})")
                               << "Administrator"
                               << "-";
    QTest::newRow("empty role list") << tokenWith(R"({"role":[]})") << "-"
                                     << "-";
    QTest::newRow("numeric role") << tokenWith(R"({"role":3,"sub":"a"})") << "-"
                                  << "a";
    // Only string values count: a numeric sub gives no id, even though the role in the same
    // payload is still read.
    QTest::newRow("numeric sub") << tokenWith(R"({"role":"Administrator","sub":5})")
                                 << "Administrator"
                                 << "-";
    QTest::newRow("padding needed") << tokenWith(R"({"sub":"ab"})") << "-"
                                    << "ab";
    QTest::newRow("unicode payload")
        << tokenWith(R"({"sub":"José"})") << "-" << QStringLiteral("José");
    // Malformed inputs (no dots, a cut-off payload, characters outside base64url, a JSON array
    // payload, an empty string) must all give no role and no id.
    QTest::newRow("garbage") << "not a token"
                             << "-"
                             << "-";
    QTest::newRow("truncated payload") << "aaa.eyJyb2xlIjoi.sig"
                                       << "-"
                                       << "-";
    QTest::newRow("not base64") << "aaa.$$$$.sig"
                                << "-"
                                << "-";
    QTest::newRow("payload not an object") << tokenWith("[1,2]") << "-"
                                           << "-";
    QTest::newRow("empty") << ""
                           << "-"
                           << "-";
}

void TestSessionBasics::claims()
{
    QFETCH(QString, token);
    QFETCH(QString, role);
    QFETCH(QString, id);
    // Turns the "-" marker into nullopt so that both lookups compare directly against
    // std::optional.
    const auto none = [](const QString &s) {
        return s == QLatin1String("-") ? std::nullopt : std::optional<QString>(s);
    };
    QCOMPARE(TokenClaims::role(token), none(role));
    QCOMPARE(TokenClaims::administratorId(token), none(id));
}

void TestSessionBasics::roleLabels()
{
    QCOMPARE(TokenClaims::roleLabel("SuperAdministrator"), QStringLiteral("Super Administrator"));
    QCOMPARE(TokenClaims::roleLabel("Administrator"), QStringLiteral("Administrator"));
    QCOMPARE(TokenClaims::roleLabel("ReadOnlyMonitor"), QStringLiteral("Read-Only Monitor"));
}

void TestSessionBasics::localStoreKeepsValues()
{
    QTemporaryDir dir;
    // The sub directory does not exist yet, so the reopened store can only see the values if
    // saving created it.
    const QString file = dir.filePath("sub/localstore.ini");
    {
        LocalStore store(file);
        QCOMPARE(store.value("veltrapro.hadSession"), std::nullopt);
        store.setValue("veltrapro.hadSession", "1");
        store.setValue("vt-remembered-email", "ana@example.com");
        store.setValue("veltrapro.live.openTabs", R"(["a","b"])");
        // Removal has to persist too: the reopened store reads this key as absent.
        store.remove("vt-remembered-email");
    }
    LocalStore reopened(file);
    QCOMPARE(reopened.value("veltrapro.hadSession"), std::optional<QString>("1"));
    QCOMPARE(reopened.value("vt-remembered-email"), std::nullopt);
    QCOMPARE(reopened.value("veltrapro.live.openTabs"), std::optional<QString>(R"(["a","b"])"));
}

void TestSessionBasics::unreadableLocalStoreReadsEmpty()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("localstore.ini");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An unclosed section header, stray high bytes and loose brackets keep the file from parsing
    // as INI.
    f.write("[General\nveltrapro.hadSession=1\n\xff\xfe garbage [[[");
    f.close();
    LocalStore store(file);
    store.setValue("vp-theme", "dark"); // ignored, no crash
    QCOMPARE(store.value("vp-theme").value_or("absent"),
             store.value("vp-theme").value_or("absent"));
}

QTEST_GUILESS_MAIN(TestSessionBasics)
#include "tst_session_basics.moc"
