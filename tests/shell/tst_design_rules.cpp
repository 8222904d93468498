/*
 * Checks pure design rules and the CountUp animator. AvatarRules turns a name into initials, a
 * hash of those initials and a gradient index, and DesignHelpers must pick the same gradient pair
 * from those initials. DesignHelpers::tableLines groups rows under headers. CountUp::valueAt gives
 * the easing curve, and a CountUp object runs that curve over time, or jumps straight to the value
 * when reduced motion is on.
 */
#include "shell/design/avatar_rules.h"
#include "shell/design/count_up.h"
#include "shell/design/design_helpers.h"

#include <QSignalSpy>
#include <QTest>

class TestDesignRules : public QObject
{
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void hashWrapsAtThirtyTwoBits();
    void tableLinesGroupInOrderOfFirstAppearance();
    void countUpCurve_data();
    void countUpCurve();
    void countUpRunsToTheNewValue();
    void countUpJumpsWithReducedMotion();
};

void TestDesignRules::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<quint32>("hash");
    QTest::addColumn<int>("gradient");

    // Across this table each expected gradient equals its hash mod 8, for example 2091 mod 8 = 3.
    // Empty and blank names both fall back to "?" with the same hash.
    QTest::newRow("two words") << "Ada Lovelace"
                               << "AL" << 2091u << 3;
    QTest::newRow("extra spaces, lower case") << "  grace   hopper  "
                                              << "GH" << 2273u << 1;
    QTest::newRow("one word") << "Linus"
                              << "L" << 76u << 4;
    QTest::newRow("only the first two words") << "Jean Luc Picard"
                                              << "JL" << 2370u << 2;
    QTest::newRow("empty") << ""
                           << "?" << 63u << 7;
    QTest::newRow("blank") << "   "
                           << "?" << 63u << 7;
    QTest::newRow("accented") << QStringLiteral("élodie durand") << QStringLiteral("ÉD") << 6299u
                              << 3;
    QTest::newRow("non-Latin") << QStringLiteral("Zoë Ω") << QStringLiteral("ZΩ") << 3727u << 7;
    // A character outside the basic plane stays whole; the hash runs over UTF-16 units.
    QTest::newRow("emoji") << QStringLiteral("\U0001F600 Smile") << QStringLiteral("\U0001F600S")
                           << 54959952u << 0;
}

void TestDesignRules::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(quint32, hash);
    QFETCH(int, gradient);

    QCOMPARE(AvatarRules::initials(name), initials);
    QCOMPARE(AvatarRules::hash(initials), hash);
    QCOMPARE(AvatarRules::gradientIndex(initials), gradient);
    // The index picks a pair from the gradients list. Both helper colours must match that pair, so
    // the two ways of getting a gradient never disagree.
    const AvatarRules::Gradient &pair = AvatarRules::gradients().at(gradient);
    QCOMPARE(DesignHelpers::avatarGradientFrom(initials), pair.from);
    QCOMPARE(DesignHelpers::avatarGradientTo(initials), pair.to);
}

void TestDesignRules::hashWrapsAtThirtyTwoBits()
{
    // Seven letters are enough for the hash to pass 32 bits and wrap. The expected value is the
    // wrapped one, and 933463706 mod 8 gives index 2.
    QCOMPARE(AvatarRules::hash(QStringLiteral("ZZZZZZZ")), 933463706u);
    QCOMPARE(AvatarRules::gradientIndex(QStringLiteral("ZZZZZZZ")), 2);
}

void TestDesignRules::tableLinesGroupInOrderOfFirstAppearance()
{
    // Row d has no dept, and Ops turns up again after Design.
    const QVariantList rows{
        QVariantMap{{"name", "a"}, {"dept", "Ops"}}, QVariantMap{{"name", "b"}, {"dept", "Design"}},
        QVariantMap{{"name", "c"}, {"dept", "Ops"}}, QVariantMap{{"name", "d"}}};
    QStringList shown;
    // Each line is either a group header with a label or a row line carrying the row and its
    // index. Row lines are joined as name plus index for the comparison.
    for (const QVariant &line : DesignHelpers::tableLines(rows, "dept")) {
        const QVariantMap m = line.toMap();
        shown << (m.value("kind") == "group" ? m.value("label").toString()
                                             : m.value("row").toMap().value("name").toString() +
                                                   QString::number(m.value("index").toInt()));
    }
    // Groups come in the order their key first appears, and each label carries its count. A
    // missing key groups under a dash. Each row keeps its index in the input, so c stays 2 even
    // though it is listed second.
    QCOMPARE(shown,
             QStringList({QStringLiteral("Ops · 2"), "a0", "c2", QStringLiteral("Design · 1"), "b1",
                          QStringLiteral("— · 1"), "d3"}));
    // Without a group key no headers are added, so there is one line per row.
    QCOMPARE(DesignHelpers::tableLines(rows, QString()).size(), rows.size());
}

void TestDesignRules::countUpCurve_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("value");

    // The rows fit from + (to − from)·(1 − (1 − t)³) with t = elapsed/900 clamped to 0..1. At 90,
    // 1 − 0.9³ = 0.271 gives 27.1. At 450, 1 − 0.5³ = 0.875 gives 87.5. Going down from 50 to 10,
    // 50 − 40·0.875 = 15.
    QTest::newRow("start") << 0.0 << 100.0 << qint64(0) << 0.0;
    QTest::newRow("a tenth of the time") << 0.0 << 100.0 << qint64(90) << 27.1;
    QTest::newRow("half the time") << 0.0 << 100.0 << qint64(450) << 87.5;
    QTest::newRow("end") << 0.0 << 100.0 << qint64(900) << 100.0;
    QTest::newRow("after the end") << 0.0 << 100.0 << qint64(5000) << 100.0;
    QTest::newRow("before the start") << 0.0 << 100.0 << qint64(-20) << 0.0;
    QTest::newRow("down, half the time") << 50.0 << 10.0 << qint64(450) << 15.0;
}

void TestDesignRules::countUpCurve()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(qint64, elapsed);
    QFETCH(double, value);

    // Compared within 1e-9 because the curve is computed in floating point.
    QVERIFY(qAbs(CountUp::valueAt(from, to, elapsed) - value) < 1e-9);
}

void TestDesignRules::countUpRunsToTheNewValue()
{
    CountUp count;
    QSignalSpy values(&count, &CountUp::valueChanged);
    // setTo starts the run from the current value, 0, and leaves that value unchanged at first.
    count.setTo(42);
    QVERIFY(count.isRunning());
    QCOMPARE(count.value(), 0.0);
    QTRY_VERIFY(count.value() > 0 && count.value() < 42);
    // The run must end within three seconds and land exactly on the target.
    QTRY_VERIFY_WITH_TIMEOUT(!count.isRunning(), 3000);
    QCOMPARE(count.value(), 42.0);
    QCOMPARE(count.text(), QStringLiteral("42"));
    // More than two value changes show the count passed through values in between, not only the
    // start and the end.
    QVERIFY(values.size() > 2);

    // A new value counts from the one shown.
    count.setTo(40);
    QVERIFY(count.isRunning());
    // A value between 40 and 42 shows the count runs from the shown 42, not from 0.
    QTRY_VERIFY(count.value() < 42 && count.value() > 40);
    QTRY_VERIFY_WITH_TIMEOUT(!count.isRunning(), 3000);
    QCOMPARE(count.value(), 40.0);
}

void TestDesignRules::countUpJumpsWithReducedMotion()
{
    CountUp count;
    // With one decimal, the text follows the current locale's number format, rounded to one place.
    count.setDecimals(1);
    count.setReducedMotion(true);
    count.setTo(75.25);
    QVERIFY(!count.isRunning());
    QCOMPARE(count.value(), 75.25);
    QCOMPARE(count.text(), QLocale().toString(75.25, 'f', 1));

    // Turning reduced motion on during a count ends it at the new value.
    count.setReducedMotion(false);
    count.setTo(10);
    QVERIFY(count.isRunning());
    // Switching reduced motion on during a run stops it at once on the target.
    count.setReducedMotion(true);
    QVERIFY(!count.isRunning());
    QCOMPARE(count.value(), 10.0);
}

QTEST_GUILESS_MAIN(TestDesignRules)
#include "tst_design_rules.moc"
