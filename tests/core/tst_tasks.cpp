// Tasks nobody awaits log what escapes them; guards drop work whose owner went or moved on.

#include "core/errors.h"
#include "core/tasks.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

// Tasks report through this category, so their warnings pass through Qt's message handler, where
// ignoreMessage and failOnWarning can see them.
Q_LOGGING_CATEGORY(lcTasksTest, "veltrateam.test.tasks")

namespace {

// Yields to the event loop through a 1 ms timer before calling fail, so whatever fail throws
// escapes while nothing awaits the task.
QCoro::Task<> failLater(std::function<void()> fail)
{
    QTimer timer;
    timer.start(1);
    co_await timer;
    fail();
}

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void escapedFailureIsLogged_data();
    void escapedFailureIsLogged();
    void finishedTaskLogsNothing();
    void guardHoldsUntilOwnerGoesOrMovesOn();
};

void TestTasks::escapedFailureIsLogged_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("logged");
    QTest::newRow("user error") << std::function<void()>([] {
        throw UserError(QStringLiteral("The service could not be reached."));
    }) << "The service could not be reached.";
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("bad state"); }) << "bad state";
    QTest::newRow("anything else")
        << std::function<void()>([] { throw 42; }) << "an exception of unknown type";
}

void TestTasks::escapedFailureIsLogged()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, logged);
    // Exactly this warning must appear; QTest fails the test if an expected message never arrives.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("TestTasks: \"refresh\" ended with: ") + logged));
    tasks::start(this, failLater(fail), lcTasksTest(), "refresh");
    // The task resumes from the event loop; give it the turn it needs.
    QTest::qWait(50);
}

void TestTasks::finishedTaskLogsNothing()
{
    bool ran = false;
    // Any warning at all fails this test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    tasks::start(this, failLater([&ran] { ran = true; }), lcTasksTest(), "refresh");
    // QTRY_VERIFY runs the event loop until the timer fires and the body sets ran.
    QTRY_VERIFY(ran);
}

void TestTasks::guardHoldsUntilOwnerGoesOrMovesOn()
{
    auto owner = std::make_unique<QObject>();
    quint64 generation = 7;
    const tasks::Guard guard(owner.get(), generation);
    QVERIFY(guard.holds());
    // The guard sees generation move from 7 to 8 and stops holding.
    ++generation;
    QVERIFY(!guard.holds());

    const tasks::Guard second(owner.get(), generation);
    QVERIFY(second.holds());
    // Destroying the owner releases a guard whose generation still matches.
    owner.reset();
    QVERIFY(!second.holds());
}

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
