#include "host/single_instance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

QString uniqueKey()
{
    return QStringLiteral("veltrateam-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondClaimHandsOver();
    void nameFreedWhenOwnerGoes();
    void secondLaunchOfTheProgram();
};

void TestSingleInstance::secondClaimHandsOver()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QSignalSpy launches(&first, &SingleInstance::secondLaunch);

    // The second claim blocks while it talks to the first, so run it on a thread.
    bool secondIsFirst = true;
    QThread *t = QThread::create([&] {
        SingleInstance second(key);
        secondIsFirst = second.claim();
    });
    t->start();
    QTRY_VERIFY(t->isFinished());
    delete t;
    QVERIFY(!secondIsFirst);
    QTRY_COMPARE(launches.size(), 1);
}

void TestSingleInstance::nameFreedWhenOwnerGoes()
{
    const QString key = uniqueKey();
    {
        SingleInstance first(key);
        QVERIFY(first.claim());
    }
    SingleInstance next(key);
    QVERIFY(next.claim());
}

void TestSingleInstance::secondLaunchOfTheProgram()
{
    const QString program = QStringLiteral(VELTRATEAM_PROGRAM);
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRATEAM_INSTANCE_KEY"), uniqueKey());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("veltrateam.host.debug=true"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program, {QStringLiteral("--minimized")});
    QVERIFY(first.waitForStarted());
    QString firstOutput;
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += QString::fromUtf8(first.readAll()))
                                 .contains(QStringLiteral("listening for later launches")),
                             20000);

    // A second launch, even with --minimized, hands over and ends.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("--minimized")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += QString::fromUtf8(first.readAll()))
                                 .contains(QStringLiteral("window brought to front")),
                             20000);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
