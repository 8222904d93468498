/*
 * Data-driven tests for the workspace's pure rule functions. They cover how the entry query and
 * token pick the first employee state, the order of the first-login password checks, palette
 * matching, badge and bell texts, page titles, quotes and long dates, and avatar initials. Each
 * rule has a `_data` slot that fills a table, and a test slot of the same name. QtTest runs that
 * slot once per row, fetching the columns with QFETCH and comparing the rule's output with
 * QCOMPARE. No state is shared between slots, and none needs a window, so the runner is GUI-less.
 */
#include "shell/app_state.h"
#include "shell/design/avatar_rules.h"
#include "workspace/workspace_rules.h"

#include <QTest>

using namespace workspace_rules;

// Slots come in pairs by QtTest's naming rule: `x_data()` builds the rows and `x()` runs once for
// each row.
class TestWorkspaceRules : public QObject
{
    Q_OBJECT

private slots:
    void entry_data();
    void entry();
    void firstLoginChecks_data();
    void firstLoginChecks();
    void palette_data();
    void palette();
    void badges_data();
    void badges();
    void messagesBell_data();
    void messagesBell();
    void breakBell_data();
    void breakBell();
    void bellLabel_data();
    void bellLabel();
    void titles_data();
    void titles();
    void initials_data();
    void initials();
};

void TestWorkspaceRules::entry_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("token");
    QTest::addColumn<AppState::EmployeeState>("state");

    using S = AppState::EmployeeState;
    // A `reset` key wins over everything. It gives Resetting with or without a token, even when
    // its value is empty. Without one, the token alone picks Loading over SignedOut. `resets=1` is
    // another key, so the key must match whole, not by prefix.
    QTest::newRow("no token") << "" << false << S::SignedOut;
    QTest::newRow("token") << "" << true << S::Loading;
    QTest::newRow("reset wins over a token") << "reset=abc" << true << S::Resetting;
    QTest::newRow("reset without a token") << "view=employee&reset=abc" << false << S::Resetting;
    QTest::newRow("empty reset still is one") << "reset=" << true << S::Resetting;
    QTest::newRow("other keys") << "view=employee&resets=1" << true << S::Loading;
}

void TestWorkspaceRules::entry()
{
    QFETCH(QString, query);
    QFETCH(bool, token);
    QFETCH(AppState::EmployeeState, state);
    QCOMPARE(AppState::employeeEntryFor(query, token), state);
}

void TestWorkspaceRules::firstLoginChecks_data()
{
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("problem");

    // The messages are compared verbatim, and the rows pin their order: a missing temporary
    // password is reported first, then a short new password, then a mismatch. Only the first
    // failing check is returned.
    const QString missing = QStringLiteral("Enter the temporary password you were given.");
    const QString shortText = QStringLiteral("Your new password must be at least 12 characters.");
    const QString differ = QStringLiteral("The two passwords do not match.");
    QTest::newRow("all wrong: the temporary password first") << ""
                                                             << "short"
                                                             << "other" << missing;
    QTest::newRow("short and different: length first") << "temp"
                                                       << "short"
                                                       << "other" << shortText;
    // Eleven characters sits one below the limit and fails. The twelve-character row below it
    // passes, so the limit is inclusive.
    QTest::newRow("eleven characters") << "temp"
                                       << "12345678901"
                                       << "12345678901" << shortText;
    QTest::newRow("different") << "temp"
                               << "123456789012"
                               << "123456789013" << differ;
    QTest::newRow("twelve characters pass") << "temp"
                                            << "123456789012"
                                            << "123456789012"
                                            << "";
    // A single space counts as a temporary password. `"  pass  word  "` is 14 characters with its
    // spaces, so it clears the 12-character limit only because nothing is trimmed.
    QTest::newRow("spaces count, never trimmed") << " "
                                                 << "  pass  word  "
                                                 << "  pass  word  "
                                                 << "";
    // The match is exact, so one trailing space on the confirmation is enough to report a
    // mismatch.
    QTest::newRow("trailing space differs") << "t"
                                            << "123456789012"
                                            << "123456789012 " << differ;
}

void TestWorkspaceRules::firstLoginChecks()
{
    QFETCH(QString, temporary);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, problem);
    // An empty string is the rule's "no problem" answer; the form may go on.
    QCOMPARE(firstLoginProblem(temporary, fresh, confirm), problem);
}

void TestWorkspaceRules::palette_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("labels");

    // With nothing to match, the palette lists the six pages in exactly this order.
    const QStringList pages{"Overview", "My Activity",       "Messages",
                            "Schedule", "Consent & Privacy", "Profile"};
    QTest::newRow("empty: the pages") << "" << pages;
    QTest::newRow("blank: the pages") << "   " << pages;
    QTest::newRow("photo") << "photo" << QStringList{"Upload photo"};
    // The query is trimmed and compared without regard to case, so `"  PHOTO "` finds the same
    // entry as `"photo"`.
    QTest::newRow("trimmed and any case") << "  PHOTO " << QStringList{"Upload photo"};
    // A query can hit an entry's hint as well as its label. `"schedule"` brings up the Schedule
    // page plus two entries whose labels lack the word.
    QTest::newRow("by hint") << "schedule"
                             << QStringList{"Schedule", "Take a break", "Work calendar"};
    QTest::newRow("password") << "password" << QStringList{"Change password"};
    // The words may fall across label and hint, but only in the order given: `"photo profile"`
    // matches, while the reversed `"profile upload"` finds nothing.
    QTest::newRow("across label and hint") << "photo profile" << QStringList{"Upload photo"};
    QTest::newRow("not in that order") << "profile upload" << QStringList{};
    // A single letter matches more entries than are shown. The expected list is the six pages and
    // then the two schedule entries, cut at eight.
    QTest::newRow("at most eight")
        << "e" << QStringList{"Overview",          "My Activity", "Messages",     "Schedule",
                              "Consent & Privacy", "Profile",     "Take a break", "Work calendar"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestWorkspaceRules::palette()
{
    QFETCH(QString, query);
    QFETCH(QStringList, labels);
    QStringList found;
    // Only the labels are compared, and QStringList equality is ordered, so the order of the
    // matches is part of the test.
    for (const PaletteEntry &entry : matchPalette(query))
        found.append(entry.label);
    QCOMPARE(found, labels);
}

void TestWorkspaceRules::badges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("name");

    // The badge is empty at 0, shows the number up to 99 and reads "99+" from 100 on. The
    // accessible name always keeps the full count, e.g. 150 becomes "Messages (150 unread)".
    QTest::newRow("none") << 0 << ""
                          << "Messages";
    QTest::newRow("one") << 1 << "1"
                         << "Messages (1 unread)";
    QTest::newRow("99") << 99 << "99"
                        << "Messages (99 unread)";
    QTest::newRow("100") << 100 << "99+"
                         << "Messages (100 unread)";
    QTest::newRow("150") << 150 << "99+"
                         << "Messages (150 unread)";
}

void TestWorkspaceRules::badges()
{
    QFETCH(int, count);
    QFETCH(QString, badge);
    QFETCH(QString, name);
    QCOMPARE(badgeText(count), badge);
    QCOMPARE(navigationName(QStringLiteral("Messages"), count), name);
}

void TestWorkspaceRules::messagesBell_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");

    // An empty title stands for "no item": zero unread replies give std::nullopt, one gives the
    // singular "reply", and more give "replies".
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "1 new reply from your administrators";
    QTest::newRow("two") << 2 << "2 new replies from your administrators";
    QTest::newRow("150") << 150 << "150 new replies from your administrators";
}

void TestWorkspaceRules::messagesBell()
{
    QFETCH(int, count);
    QFETCH(QString, title);
    const std::optional<BellItem> item = messagesItem(count);
    // The item must exist exactly when the row expects a title. The early return keeps the none
    // row from dereferencing an empty optional.
    QCOMPARE(item.has_value(), !title.isEmpty());
    if (!item)
        return;
    QCOMPARE(item->title, title);
    QCOMPARE(item->detail, QStringLiteral("Open Messages to read them."));
    QCOMPARE(item->page, QStringLiteral("messages"));
    QVERIFY(item->urgent);
}

void TestWorkspaceRules::breakBell_data()
{
    QTest::addColumn<int>("elapsedSeconds");
    QTest::addColumn<double>("planned");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("urgent");

    const QString on = QStringLiteral("You are on a break");
    const QString over = QStringLiteral("Your break is over its planned time");
    // Up to the planned time the detail reads "elapsed of N min" and is not urgent. Past it the
    // title changes and the item turns urgent. 42 s is shown as "42s" with no minutes part.
    QTest::newRow("just started") << 42 << 15.0 << on << "42s of 15 min · screen keeps recording"
                                  << false;
    // 900 s is exactly 15 min and still counts as on a break, so "over" needs strictly more than
    // planned. 960 s (16m 0s) is past the limit.
    QTest::newRow("exactly planned")
        << 900 << 15.0 << on << "15m 0s of 15 min · screen keeps recording" << false;
    QTest::newRow("16 of 15 minutes")
        << 960 << 15.0 << over << "16m 0s so far · planned 15 min. Open Schedule to end it."
        << true;
    // Planned minutes are rounded for display: 14.6 shows as 15.
    QTest::newRow("planned minutes rounded")
        << 60 << 14.6 << on << "1m 0s of 15 min · screen keeps recording" << false;
    // 3725 s is 1 h 2 min 5 s; once hours appear the seconds are dropped, giving "1h 2m".
    QTest::newRow("over an hour") << 3725 << 30.0 << over
                                  << "1h 2m so far · planned 30 min. Open Schedule to end it."
                                  << true;
    // A start 30 s after now gives a negative elapsed time, which is shown as 0s rather than a
    // negative value.
    QTest::newRow("start in the future")
        << -30 << 15.0 << on << "0s of 15 min · screen keeps recording" << false;
}

void TestWorkspaceRules::breakBell()
{
    QFETCH(int, elapsedSeconds);
    QFETCH(double, planned);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, urgent);
    // A fixed UTC instant keeps the expected texts independent of the clock. The break's start is
    // that instant minus the row's elapsed seconds.
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    const BellItem item = breakItem(now.addSecs(-elapsedSeconds), planned, now);
    QCOMPARE(item.title, title);
    QCOMPARE(item.detail, detail);
    QCOMPARE(item.urgent, urgent);
    QCOMPARE(item.page, QStringLiteral("schedule"));
}

void TestWorkspaceRules::bellLabel_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("breakMinutes"); // elapsed; 0 for no break, planned is 15
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("urgent");

    // The label counts urgent items when there are any, and otherwise the plain ones. A 5-minute
    // break is a plain update; 150 unread replies are urgent. At 16 of 15 minutes the break is
    // urgent too, giving 2.
    QTest::newRow("nothing") << 0 << 0 << "Status" << 0;
    QTest::newRow("a break") << 0 << 5 << "Status, 1 update" << 0;
    QTest::newRow("replies") << 3 << 0 << "Status, 1 needs attention" << 1;
    QTest::newRow("replies and a break") << 3 << 5 << "Status, 1 needs attention" << 1;
    QTest::newRow("both urgent") << 3 << 16 << "Status, 2 needs attention" << 2;
}

void TestWorkspaceRules::bellLabel()
{
    QFETCH(int, unread);
    QFETCH(int, breakMinutes);
    QFETCH(QString, label);
    QFETCH(int, urgent);
    QList<BellItem> items;
    if (const auto messages = messagesItem(unread))
        items.append(*messages);
    // The real clock is enough here, because each break start is derived from the same `now` that
    // is passed in.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (breakMinutes > 0)
        items.append(breakItem(now.addSecs(-60 * breakMinutes), 15, now));
    QCOMPARE(workspace_rules::bellLabel(items), label);
    QCOMPARE(urgentCount(items), urgent);

    // Two plain updates read in the plural.
    const BellItem plain = breakItem(now, 15, now);
    QCOMPARE(workspace_rules::bellLabel({plain, plain}), QStringLiteral("Status, 2 updates"));
}

void TestWorkspaceRules::titles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("quote");

    // The overview greets by the first word of the trimmed name and drops the comma when there is
    // no name. The consent page has its own quote; the other pages shown use the default one.
    const QString steps = QStringLiteral("Small consistent steps build extraordinary results.");
    QTest::newRow("overview") << "overview"
                              << "Jordan Rivera"
                              << "Hi, Jordan 👋" << steps;
    QTest::newRow("overview, spaces") << "overview"
                                      << "  Ana  Maria Lopez "
                                      << "Hi, Ana 👋" << steps;
    QTest::newRow("overview, no name") << "overview"
                                       << ""
                                       << "Hi 👋" << steps;
    QTest::newRow("consent") << "consent"
                             << "Jordan"
                             << "Consent & Privacy"
                             << "Trust creates freedom to do great work together.";
    QTest::newRow("activity") << "activity"
                              << "Jordan"
                              << "My Activity" << steps;
}

void TestWorkspaceRules::titles()
{
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, quote);
    QCOMPARE(titleFor(page, name), title);
    QCOMPARE(quoteFor(page), quote);
    // The same date is formatted under two locales. The weekday and month names follow the locale,
    // while the weekday-comma-month-day order stays fixed even in German.
    QCOMPARE(longDate(QLocale(QLocale::English, QLocale::UnitedStates), QDate(2026, 12, 17)),
             QStringLiteral("Thursday, December 17"));
    QCOMPARE(longDate(QLocale(QLocale::German, QLocale::Germany), QDate(2026, 12, 17)),
             QStringLiteral("Donnerstag, Dezember 17"));
}

void TestWorkspaceRules::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");

    // Initials take the first letter of the first and last words, uppercased, and ignore extra
    // whitespace. A blank name gives "?". The surrogate-pair row checks that letters outside the
    // Basic Multilingual Plane are kept whole, not split into half code units.
    QTest::newRow("two words") << "Jordan Rivera"
                               << "JR";
    QTest::newRow("first and last of three") << "Ana Maria Lopez"
                                             << "AL";
    QTest::newRow("one word") << "jordan"
                              << "J";
    QTest::newRow("spaces") << "  ana   lopez  "
                            << "AL";
    QTest::newRow("none") << "   "
                          << "?";
    QTest::newRow("surrogate pair") << "𝒜da 𝒵oe"
                                    << "𝒜𝒵";
}

void TestWorkspaceRules::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(AvatarRules::firstLastInitials(name), initials);
}

// QTEST_GUILESS_MAIN supplies `main` with a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWorkspaceRules)
#include "tst_workspace_rules.moc"
