/*
 * Tests the shell's page table: which pages a role may see, how tab access records narrow them,
 * how paths map to pages and back, where a user is sent when the current page is not allowed, and
 * the labels for tabs and access levels. Both the role and the tab list are optional. Rows write
 * "-" for no role and a default-constructed TabList for no tab records.
 */
#include "shell/navigation.h"

#include <QTest>

using Navigation::TabAccess;
using TabList = std::optional<QList<TabAccess>>;
// Registers the optional list so QTest can use it as a data column type.
Q_DECLARE_METATYPE(TabList)

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void allowedPages_data();
    void allowedPages();
    void pageForPath_data();
    void pageForPath();
    void addresses();
    void guard_data();
    void guard();
    void labels();
};

// A missing or unknown role sees nothing, and each known role has a fixed page list in a fixed
// order. An empty tab list behaves like none. Tab records only remove pages: a tab at None hides
// its page and ReadOnly keeps it. Records for tabs the role lacks change nothing, and no record
// adds a page. The dashboard, messages, screenshots and one further page have no tab key, so they
// survive every None.
void TestNavigation::allowedPages_data()
{
    QTest::addColumn<QString>("role"); // "-" for no role
    QTest::addColumn<TabList>("tabs");
    QTest::addColumn<QStringList>("pages");

    const QStringList all = {"dashboard",  "live",        "vms",       "employees", "messages",
                             "recordings", "screenshots", "security",  "logs",      "analytics",
                             "admins",     "policies",    "veltradns", "settings"};
    const QStringList admin = {"dashboard", "live", "employees", "recordings", "screenshots",
                               "analytics", "logs", "policies",  "veltradns"};
    const QStringList monitor = {"employees", "recordings", "screenshots", "analytics", "logs"};

    QTest::newRow("no role") << "-" << TabList() << QStringList();
    QTest::newRow("unknown role") << "Auditor" << TabList() << QStringList();
    QTest::newRow("super, no tab access") << "SuperAdministrator" << TabList() << all;
    QTest::newRow("admin, empty tab access")
        << "Administrator" << TabList(QList<TabAccess>{}) << admin;
    QTest::newRow("monitor") << "ReadOnlyMonitor" << TabList() << monitor;

    QStringList adminNoRecordings = admin;
    adminNoRecordings.removeAll("recordings");
    QTest::newRow("admin, recordings None")
        << "Administrator" << TabList(QList<TabAccess>{{"Recordings", "None"}})
        << adminNoRecordings;
    QTest::newRow("admin, recordings ReadOnly")
        << "Administrator" << TabList(QList<TabAccess>{{"Recordings", "ReadOnly"}}) << admin;
    QTest::newRow("admin, other tab's record only")
        << "Administrator" << TabList(QList<TabAccess>{{"Settings", "None"}}) << admin;
    QTest::newRow("pages without a tab key are kept")
        << "SuperAdministrator"
        << TabList(QList<TabAccess>{{"LiveMonitoring", "None"},
                                    {"VirtualMachines", "None"},
                                    {"Employees", "None"},
                                    {"Recordings", "None"},
                                    {"Security", "None"},
                                    {"Logs", "None"},
                                    {"Analytics", "None"},
                                    {"Administrators", "None"},
                                    {"Policies", "None"},
                                    {"Settings", "None"}})
        << QStringList{"dashboard", "messages", "screenshots", "veltradns"};
    QTest::newRow("tab access cannot add pages")
        << "ReadOnlyMonitor" << TabList(QList<TabAccess>{{"Settings", "ReadWrite"}}) << monitor;
}

void TestNavigation::allowedPages()
{
    QFETCH(QString, role);
    QFETCH(TabList, tabs);
    QFETCH(QStringList, pages);
    // Turns the "-" marker into std::nullopt, the no-role case.
    const std::optional<QString> r = role == "-" ? std::nullopt : std::optional<QString>(role);
    QCOMPARE(Navigation::allowedPages(r, tabs), pages);
}

// Only the first non-empty path segment counts, matched case-sensitively against page ids; empty,
// root and unknown paths fall back to the dashboard.
void TestNavigation::pageForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("page");
    QTest::newRow("root") << "/"
                          << "dashboard";
    QTest::newRow("empty") << ""
                           << "dashboard";
    QTest::newRow("page") << "/live"
                          << "live";
    QTest::newRow("extra slashes") << "//veltradns/"
                                   << "veltradns";
    QTest::newRow("deeper path") << "/vms/abc"
                                 << "vms";
    QTest::newRow("unknown") << "/nowhere"
                             << "dashboard";
    QTest::newRow("case matters") << "/Live"
                                  << "dashboard";
}

void TestNavigation::pageForPath()
{
    QFETCH(QString, path);
    QFETCH(QString, page);
    QCOMPARE(Navigation::pageForPath(path), page);
}

// The dashboard lives at the root and live at /live; the loop checks that every page's address
// maps back to that page.
void TestNavigation::addresses()
{
    QCOMPARE(Navigation::addressForPage("dashboard"), QStringLiteral("/"));
    QCOMPARE(Navigation::addressForPage("live"), QStringLiteral("/live"));
    for (const Navigation::Page &p : Navigation::pages())
        QCOMPARE(Navigation::pageForPath(Navigation::addressForPage(p.id)), p.id);
}

// An empty target means guardedPage returns nothing, either because the current page is allowed or
// because nothing is allowed at all. Otherwise it names an allowed page, here employees, the first
// page the monitor may see.
void TestNavigation::guard_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QString>("target"); // empty: stay
    QTest::newRow("read-only monitor on the dashboard")
        << "dashboard" << Navigation::allowedPages(QStringLiteral("ReadOnlyMonitor"), {})
        << "employees";
    QTest::newRow("allowed page stays") << "logs" << QStringList{"employees", "logs"} << "";
    QTest::newRow("nothing allowed: stay") << "dashboard" << QStringList() << "";
}

void TestNavigation::guard()
{
    QFETCH(QString, current);
    QFETCH(QStringList, allowed);
    QFETCH(QString, target);
    // value_or turns "no redirect" into the empty string the rows use for staying.
    QCOMPARE(Navigation::guardedPage(current, allowed).value_or(QString()), target);
}

// Exactly ten tab keys are expected. Labels are display names that differ from the keys, and
// ReadOnly is shown as Read.
void TestNavigation::labels()
{
    QCOMPARE(Navigation::tabKeys().size(), 10);
    QCOMPARE(Navigation::tabLabel("Logs"), QStringLiteral("Activity Logs"));
    QCOMPARE(Navigation::tabLabel("Security"), QStringLiteral("Security Center"));
    QCOMPARE(Navigation::tabLabel("VirtualMachines"), QStringLiteral("Virtual Machines"));
    QCOMPARE(Navigation::accessLevelLabel("ReadOnly"), QStringLiteral("Read"));
    QCOMPARE(Navigation::accessLevelLabel("ReadWrite"), QStringLiteral("Read/Write"));
    QCOMPARE(Navigation::accessLevelLabel("None"), QStringLiteral("None"));
}

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
