/*
 * Tests the in-app link parser in applinks. appLinkAddress turns a custom-scheme link into an
 * in-app address of the form /employee?reset=<token>, or refuses it and writes a reason.
 * isAppLinkAddress re-checks an address that is handed over later. linkAddressFrom searches a
 * command line that follows the program path, and addressForLog masks query values before logging.
 * Each _data function feeds rows to the slot of the same name, and the refused rows check both the
 * reason text and that the reason never repeats the token text.
 */
#include "host/app_links.h"

#include <QRegularExpression>
#include <QTest>

class TestAppLinks : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void handedOverAddress_data();
    void handedOverAddress();
    void linkAmongArguments_data();
    void linkAmongArguments();
    void addressForLog_data();
    void addressForLog();
};

void TestAppLinks::accepted_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    // A token of exactly maxTokenLength characters is the longest accepted; refused_data adds one
    // character to reach the first refused length.
    const QString longToken(applinks::maxTokenLength, u'k');
    QTest::newRow("plain") << "veltrateam://app/employee?reset=abc123"
                           << "/employee?reset=abc123";
    // Trailing slashes after the page name are dropped, so one slash or three give the same
    // address; handedOverAddress shows that isAppLinkAddress refuses an address that still holds
    // the slash.
    QTest::newRow("trailing slash") << "veltrateam://app/employee/?reset=abc"
                                    << "/employee?reset=abc";
    QTest::newRow("trailing slashes") << "veltrateam://app/employee///?reset=abc"
                                      << "/employee?reset=abc";
    // Scheme and host compare without case, but the path does not, as the "path in capitals" row
    // in refused_data shows.
    QTest::newRow("scheme and host in capitals") << "VeltraTeam://APP/employee?reset=abc"
                                                 << "/employee?reset=abc";
    // Escapes pass through as sent, lower-case hex included, rather than being decoded and
    // re-encoded.
    QTest::newRow("percent-encoding kept") << "veltrateam://app/employee?reset=a%2Bb%2fc%3D%3D"
                                           << "/employee?reset=a%2Bb%2fc%3D%3D";
    QTest::newRow("unreserved and sub-delimiters") << "veltrateam://app/employee?reset=AbC-_.~x+y=="
                                                   << "/employee?reset=AbC-_.~x+y==";
    // Escaped bytes that form valid UTF-8 are accepted; the "broken UTF-8" row in refused_data is
    // refused.
    QTest::newRow("encoded UTF-8") << "veltrateam://app/employee?reset=%C3%A9t%C3%A9"
                                   << "/employee?reset=%C3%A9t%C3%A9";
    QTest::newRow("longest token")
        << "veltrateam://app/employee?reset=" + longToken << "/employee?reset=" + longToken;
}

void TestAppLinks::accepted()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    QString why;
    // The reason is only needed on refusal, so here it is printed only when a good link is wrongly
    // refused.
    const std::optional<QString> opened = applinks::appLinkAddress(link, &why);
    QVERIFY2(opened, qPrintable(why));
    QCOMPARE(*opened, address);
    // Every address appLinkAddress returns must also pass isAppLinkAddress, which keeps the two
    // checks in step on these rows.
    QVERIFY(applinks::isAppLinkAddress(*opened));
}

void TestAppLinks::refused_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("why");
    // Most refused rows append to this base, so they differ from an accepted link only in what
    // follows reset=.
    const QString base = QStringLiteral("veltrateam://app/employee?reset=");
    QTest::newRow("other scheme") << "https://app/employee?reset=SECRET"
                                  << "not an address";
    QTest::newRow("no authority") << "veltrateam:app/employee?reset=SECRET"
                                  << "not an address";
    QTest::newRow("other host") << "veltrateam://evil.example/employee?reset=SECRET"
                                << "another host";
    QTest::newRow("empty host") << "veltrateam:///employee?reset=SECRET"
                                << "another host";
    QTest::newRow("user information") << "veltrateam://user@app/employee?reset=SECRET"
                                      << "user information";
    // An @ in the authority is refused even when the part before it is the expected host, so
    // app@evil cannot pass as host app.
    QTest::newRow("host as user") << "veltrateam://app@evil/employee?reset=SECRET"
                                  << "user information";
    QTest::newRow("port") << "veltrateam://app:8080/employee?reset=SECRET"
                          << "port";
    QTest::newRow("console root") << "veltrateam://app/?reset=SECRET"
                                  << "another page";
    QTest::newRow("no path") << "veltrateam://app?reset=SECRET"
                             << "another page";
    QTest::newRow("deeper path") << "veltrateam://app/employee/profile?reset=SECRET"
                                 << "another page";
    QTest::newRow("prefixed path") << "veltrateam://app/admins/employee?reset=SECRET"
                                   << "another page";
    QTest::newRow("path in capitals") << "veltrateam://app/Employee?reset=SECRET"
                                      << "another page";
    // An escaped letter is not decoded into the page name, so this path counts as another page.
    QTest::newRow("encoded path") << "veltrateam://app/%65mployee?reset=SECRET"
                                  << "another page";
    // Dot segments are not resolved into the page name either.
    QTest::newRow("path with dot segments") << "veltrateam://app/x/../employee?reset=SECRET"
                                            << "another page";
    QTest::newRow("fragment") << base + "SECRET#top"
                              << "fragment";
    // A fragment is refused even when the reset key appears only inside it.
    QTest::newRow("query in fragment") << "veltrateam://app/employee#?reset=SECRET"
                                       << "fragment";
    QTest::newRow("viewer root") << base + "SECRET&view=stream"
                                 << "another root";
    // A view key is refused wherever it sits among the query items, with its own reason rather
    // than the one for other extra keys.
    QTest::newRow("view before the token") << "veltrateam://app/employee?view=employee&reset=SECRET"
                                           << "another root";
    QTest::newRow("other key") << base + "SECRET&next=/admins"
                               << "more than a reset token";
    QTest::newRow("empty item") << base + "SECRET&"
                                << "more than a reset token";
    QTest::newRow("two tokens") << base + "SECRET&reset=OTHER"
                                << "more than one";
    QTest::newRow("no query") << "veltrateam://app/employee"
                              << "no reset token";
    // The base alone ends in reset= with nothing after it, which gives the same reason as a key
    // with no = at all.
    QTest::newRow("empty token") << base << "empty";
    QTest::newRow("key without value") << "veltrateam://app/employee?reset"
                                       << "empty";
    QTest::newRow("over-long token")
        << base + QString(applinks::maxTokenLength + 1, u'k') << "too long";
    // Here both the link and its token are over their limits; only "too long" is checked, and
    // either limit would produce it.
    QTest::newRow("over-long link") << base + QString(applinks::maxLinkLength, u'k') << "too long";
    QTest::newRow("tab") << base + "SEC\tRET"
                         << "control";
    QTest::newRow("line feed") << base + "SECRET\n"
                               << "control";
    QTest::newRow("space") << base + "SEC RET"
                           << "spaces";
    QTest::newRow("non-ASCII") << base + QStringLiteral("SECRÉT") << "non-ASCII";
    // Escapes that decode to control bytes are refused like raw controls, with a reason that names
    // control characters.
    QTest::newRow("encoded line feed") << base + "SECRET%0A"
                                       << "control characters";
    QTest::newRow("encoded nul") << base + "SEC%00RET"
                                 << "control characters";
    QTest::newRow("encoded delete") << base + "SECRET%7f"
                                    << "control characters";
    QTest::newRow("bad escape") << base + "SECRET%zz"
                                << "not encoded properly";
    QTest::newRow("short escape") << base + "SECRET%4"
                                  << "not encoded properly";
    QTest::newRow("lone percent") << base + "SECRET%"
                                  << "not encoded properly";
    QTest::newRow("broken UTF-8") << base + "SECRET%C3%28"
                                  << "not encoded properly";
    QTest::newRow("quote") << base + "SEC\"RET"
                           << "characters an address cannot";
    QTest::newRow("angle bracket") << base + "SECRET<b>"
                                   << "characters an address cannot";
    QTest::newRow("backslash") << base + "SECRET\\x"
                               << "characters an address cannot";
}

void TestAppLinks::refused()
{
    QFETCH(QString, link);
    QFETCH(QString, why);
    QString reason;
    const std::optional<QString> opened = applinks::appLinkAddress(link, &reason);
    // On a wrong acceptance, the failure message shows the address that was produced.
    QVERIFY2(!opened, qPrintable(opened.value_or(QString())));
    QVERIFY2(reason.contains(why), qPrintable(reason));
    // The reason is logged: it never carries the token.
    QVERIFY(!reason.contains(QLatin1String("SECRET")));
}

void TestAppLinks::handedOverAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("reset address") << "/employee?reset=abc%2B" << true;
    // isAppLinkAddress does no trimming; only appLinkAddress removes trailing slashes.
    QTest::newRow("trailing slash left as sent") << "/employee/?reset=abc" << false;
    QTest::newRow("viewer") << "/employee?reset=abc&view=stream" << false;
    QTest::newRow("console") << "/" << false;
    QTest::newRow("no leading slash") << "employee?reset=abc" << false;
    // The address must start with a single slash followed by the page, so a second slash that
    // would begin an authority is refused.
    QTest::newRow("another authority") << "//evil/employee?reset=abc" << false;
    QTest::newRow("user information") << "@evil/employee?reset=abc" << false;
    QTest::newRow("empty token") << "/employee?reset=" << false;
}

void TestAppLinks::handedOverAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(applinks::isAppLinkAddress(address), accepted);
}

void TestAppLinks::linkAmongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    QTest::newRow("link as the system passes it")
        << QStringList{"/opt/veltrateam/veltrateam", "veltrateam://app/employee?reset=t1"}
        << "/employee?reset=t1";
    QTest::newRow("link after an option")
        << QStringList{"veltrateam", "--minimized", "veltrateam://app/employee?reset=t1"}
        << "/employee?reset=t1";
    QTest::newRow("no link") << QStringList{"veltrateam", "--open", "/employee"} << QString();
    QTest::newRow("refused link") << QStringList{"veltrateam", "veltrateam://app/?reset=t1"}
                                  << QString();
    // The first argument is taken as the program path and is never parsed, even when it holds a
    // valid link.
    QTest::newRow("program path is not read")
        << QStringList{"veltrateam://app/employee?reset=t1"} << QString();
}

void TestAppLinks::linkAmongArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    // A refused link argument logs a warning containing "refused the link". That warning is
    // expected only when no address is expected and the second argument looks like a link; the
    // single-argument row logs nothing.
    if (address.isEmpty() && arguments.size() > 1 && applinks::isLinkArgument(arguments.at(1)))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused the link"));
    QCOMPARE(applinks::linkAddressFrom(arguments).value_or(QString()), address);
}

// Each query value is replaced by its length in characters, keys and valueless items are kept, and
// an address without a query is logged unchanged.
void TestAppLinks::addressForLog_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logged");
    QTest::newRow("reset token") << "/employee?reset=abcdef"
                                 << "/employee?reset=(6 characters)";
    QTest::newRow("several keys") << "/?sso=xyz&flag"
                                  << "/?sso=(3 characters)&flag";
    QTest::newRow("no query") << "/veltradns"
                              << "/veltradns";
}

void TestAppLinks::addressForLog()
{
    QFETCH(QString, address);
    QFETCH(QString, logged);
    QCOMPARE(applinks::addressForLog(address), logged);
}

QTEST_GUILESS_MAIN(TestAppLinks)
#include "tst_app_links.moc"
