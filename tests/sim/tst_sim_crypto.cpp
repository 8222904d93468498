/*
 * Checks the authentication primitives against fixed vectors and crafted inputs. These cover TOTP
 * codes and the window in which they are accepted, base32 for typed keys, salted password hashes
 * with their stored format, and the outcomes of JWT verification. The groups are independent and
 * no server is started. The JWT data slot signs real tokens and then tampers with them, and
 * jwtChecks verifies each one with the first key at one fixed time.
 */
#include "core/auth/crypto.h"
#include "core/auth/jwt.h"
#include "core/auth/passwords.h"
#include "core/auth/totp.h"

#include <QJsonDocument>
#include <QTest>

using namespace sim;

class TestSimCrypto : public QObject
{
    Q_OBJECT

private slots:
    void totpMatchesReferenceCodes_data();
    void totpMatchesReferenceCodes();
    void totpAcceptsOneStepEitherSide();
    void base32_data();
    void base32();
    void passwordHashes();
    void jwtChecks_data();
    void jwtChecks();
};

// The SHA-1 reference values of RFC 6238, appendix B (eight digits).
void TestSimCrypto::totpMatchesReferenceCodes_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    QTest::newRow("59") << qint64(59) << QStringLiteral("94287082");
    QTest::newRow("1111111109") << qint64(1111111109) << QStringLiteral("07081804");
    QTest::newRow("1111111111") << qint64(1111111111) << QStringLiteral("14050471");
    QTest::newRow("1234567890") << qint64(1234567890) << QStringLiteral("89005924");
    QTest::newRow("2000000000") << qint64(2000000000) << QStringLiteral("69279037");
    QTest::newRow("20000000000") << qint64(20000000000) << QStringLiteral("65353130");
}

void TestSimCrypto::totpMatchesReferenceCodes()
{
    QFETCH(qint64, time);
    QFETCH(QString, code);
    const QByteArray key = "12345678901234567890";
    // stepAt turns Unix seconds into a step counter, and code derives the eight-digit code for
    // that step. At time 59, for example, the code is "94287082".
    QCOMPARE(totp::code(key, totp::stepAt(time), 8), code);
    // Six digits are the last six of the same number.
    QCOMPARE(totp::code(key, totp::stepAt(time)), code.right(6));
}

void TestSimCrypto::totpAcceptsOneStepEitherSide()
{
    const QByteArray key = "12345678901234567890";
    const qint64 now = 1234567890;
    const qint64 step = totp::stepAt(now);
    // matchStep returns the step whose code matches at `now`, accepting the step just before or
    // just after the current one.
    QCOMPARE(totp::matchStep(key, totp::code(key, step - 1), now), step - 1);
    QCOMPARE(totp::matchStep(key, totp::code(key, step + 1), now), step + 1);
    // Two steps back lies outside the window, so nothing matches.
    QCOMPARE(totp::matchStep(key, totp::code(key, step - 2), now), std::nullopt);
    // An eight-digit code fails even for the current step, so matchStep compares codes of the
    // default length only.
    QCOMPARE(totp::matchStep(key, totp::code(key, step, 8), now), std::nullopt);
}

// RFC 4648 test vectors.
void TestSimCrypto::base32_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("f") << QByteArray("f") << QStringLiteral("MY");
    QTest::newRow("fo") << QByteArray("fo") << QStringLiteral("MZXQ");
    QTest::newRow("foo") << QByteArray("foo") << QStringLiteral("MZXW6");
    QTest::newRow("foob") << QByteArray("foob") << QStringLiteral("MZXW6YQ");
    QTest::newRow("fooba") << QByteArray("fooba") << QStringLiteral("MZXW6YTB");
    QTest::newRow("foobar") << QByteArray("foobar") << QStringLiteral("MZXW6YTBOI");
}

void TestSimCrypto::base32()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QCOMPARE(totp::base32Encode(data), text);
    // Decoding must invert encoding for every vector, and empty data maps to empty text in both
    // directions.
    QCOMPARE(totp::base32Decode(text), data);
    // As people type keys: lower case, grouped, padded.
    QCOMPARE(totp::base32Decode(text.toLower() + QStringLiteral(" ==")), data);
    // '1' is not a base32 letter, so decoding text that holds it gives nullopt instead of partial
    // data.
    QCOMPARE(totp::base32Decode(QStringLiteral("MZ1W")), std::nullopt);
}

void TestSimCrypto::passwordHashes()
{
    const QString stored = passwords::hash(QStringLiteral("Correct-horse-1"), 50);
    // The stored value opens with the algorithm and the iteration count, here 50, each closed by
    // '$'; the salted part follows.
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$50$")));
    QVERIFY(passwords::verify(QStringLiteral("Correct-horse-1"), stored));
    // Verification is case-sensitive: lower-casing only the first letter fails. An empty password
    // fails as well.
    QVERIFY(!passwords::verify(QStringLiteral("correct-horse-1"), stored));
    QVERIFY(!passwords::verify(QString(), stored));
    // Salted: the same password never hashes the same way twice.
    QVERIFY(passwords::hash(QStringLiteral("Correct-horse-1"), 50) != stored);
    // Unreadable stored values never verify.
    QVERIFY(!passwords::verify(QStringLiteral("x"), QStringLiteral("x")));
    // With the stored iteration count rewritten to 0, verification must fail rather than accept.
    QVERIFY(
        !passwords::verify(QStringLiteral("Correct-horse-1"),
                           QString(stored).replace(QStringLiteral("$50$"), QStringLiteral("$0$"))));
}

void TestSimCrypto::jwtChecks_data()
{
    const qint64 now = 1700000000;
    // Both keys are at least 32 bytes long. Only the first is known to the verifying codec in
    // jwtChecks, so tokens from the second must fail on their signature.
    const JwtCodec codec("a-signing-key-of-at-least-32-bytes!!");
    const JwtCodec otherCodec("another-signing-key-of-32-bytes-or-more");
    const QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("a1")},
                             {QStringLiteral("exp"), now + 60}};
    const QString good = codec.sign(claims);
    const QStringList parts = good.split(QLatin1Char('.'));

    QJsonObject longer = claims;
    longer.insert(QStringLiteral("exp"), now + 99999);
    // Keeps the real header and signature but swaps in a payload whose exp is later. Only the
    // signature check can catch this.
    const QString forgedPayload =
        parts[0] + QLatin1Char('.') +
        QString::fromLatin1(crypto::base64Url(QJsonDocument(longer).toJson())) + QLatin1Char('.') +
        parts[2];
    // This header names no algorithm. Joined with the real payload and an empty signature it must
    // come out Malformed, never Valid.
    const QString noneHeader = QString::fromLatin1(crypto::base64Url(R"({"alg":"none"})"));

    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("check");
    QTest::newRow("valid") << good << int(JwtCodec::Check::Valid);
    QTest::newRow("payload changed") << forgedPayload << int(JwtCodec::Check::BadSignature);
    QTest::newRow("other key") << otherCodec.sign(claims) << int(JwtCodec::Check::BadSignature);
    QTest::newRow("alg none") << noneHeader + QLatin1Char('.') + parts[1] + QLatin1Char('.')
                              << int(JwtCodec::Check::Malformed);
    QTest::newRow("two parts") << parts[0] + QLatin1Char('.') + parts[1]
                               << int(JwtCodec::Check::Malformed);
    // An exp equal to now counts as expired, so a token is valid only while now is below its exp;
    // the valid row uses now + 60.
    QTest::newRow("expired") << codec.sign({{QStringLiteral("exp"), now}})
                             << int(JwtCodec::Check::Expired);
    // A token without exp is Malformed rather than valid without end.
    QTest::newRow("no expiry") << codec.sign({{QStringLiteral("sub"), QStringLiteral("a1")}})
                               << int(JwtCodec::Check::Malformed);
}

void TestSimCrypto::jwtChecks()
{
    QFETCH(QString, token);
    QFETCH(int, check);
    const JwtCodec codec("a-signing-key-of-at-least-32-bytes!!");
    // 1700000000 must match `now` in jwtChecks_data; otherwise the valid and expired rows would
    // change outcome.
    const JwtCodec::Verified verified = codec.verify(token, 1700000000);
    QCOMPARE(int(verified.check), check);
    // Claims are compared only for a Valid result, and the other outcomes check nothing but the
    // code.
    if (verified.check == JwtCodec::Check::Valid)
        QCOMPARE(verified.claims.value(QStringLiteral("sub")).toString(), QStringLiteral("a1"));
}

QTEST_GUILESS_MAIN(TestSimCrypto)
#include "tst_sim_crypto.moc"
