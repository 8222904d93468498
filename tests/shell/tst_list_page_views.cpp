/*
 * Loads one QML scene from the design module, holding a page navigator, two notice banners and a
 * bulk-deletion dialog. The tests drive it with mouse and keyboard events and check what is drawn
 * and which choices are taken. Each test builds a fresh View, which loads the scene into a
 * ViewHarness at 900×700 and finds objects by objectName. The helpers below walk the item tree to
 * read the navigator's page entries as actually shown. The navigator and dialog tests run in both
 * light and dark themes and save snapshots.
 */
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Imports the statically linked design plugin so the scene's import of the module resolves.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// The navigator starts on page 10 of 2,000 items and sets page only from its own pageChosen, so
// page moves only when the component emits a choice. Both banners ask for dismissal after 300 ms
// and clear their text when dismissed. The dialog's text to type comes from the same ListPage rule
// the rules tests cover, and confirmations counts confirmed clicks.
const char *const viewSource = R"(
import QtQuick
import VeltraTeam.Design

Item {
    width: 900
    height: 700
    property int confirmations: 0

    PageNavigator {
        objectName: "navigator"
        x: 20; y: 20; width: 860
        page: 10
        total: 2000
        noun: "recordings"
        onPageChosen: p => page = p
    }
    NoticeBanner {
        objectName: "successNotice"
        x: 20; y: 80; width: 420
        tone: "success"
        text: "Deleted 3 recordings · 12 MB freed."
        autoDismissMs: 300
        onDismissed: text = ""
    }
    NoticeBanner {
        objectName: "errorNotice"
        x: 460; y: 80; width: 420
        tone: "error"
        text: "Could not count the recordings."
        autoDismissMs: 300
        onDismissed: text = ""
    }
    DeletionConfirmDialog {
        objectName: "bulkDialog"
        title: "Delete all recordings for Dana"
        facts: [{ label: "Recordings", value: "25" }, { label: "Employee", value: "Dana" }]
        text: "All 25 recordings and their video files are permanently deleted."
        confirmText: "Delete 25 recordings"
        typedConfirmation: ListPage.confirmationText(25)
        onConfirmed: confirmations++
    }
}
)";

// Loads the scene on construction and only warns on failure; root() then returns null, which each
// test checks first.
struct View
{
    ViewHarness harness;

    View()
    {
        if (!harness.loadData(viewSource, QUrl(QStringLiteral("qrc:/tst_list_page_views.qml")), {},
                              {900, 700}))
            qWarning() << harness.errors();
    }

    QQuickItem *root() const { return harness.rootObject() ? harness.root() : nullptr; }
    QQuickWindow *window() const { return harness.window(); }
    // Dereferences root() unchecked, so call it only after root() has been verified.
    QObject *find(const char *name) const { return root()->findChild<QObject *>(name); }
};

// An item counts as drawn only if it and every ancestor are visible with positive opacity; walking
// the ancestors catches a parent faded to zero, which isVisible does not reflect.
bool drawn(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    }
    return true;
}

// The navigator's page entries as drawn, in order: numbers and "…".
void collectPages(QQuickItem *under, QStringList &out)
{
    // Depth-first in child order, so entries come out left to right as declared. A matching entry
    // is not searched further, so nothing inside it is collected twice.
    for (QQuickItem *child : under->childItems()) {
        const QString name = child->objectName();
        if ((name == u"pageButton" || name == u"pageGap") && drawn(child)) {
            out << child->property("text").toString();
            continue;
        }
        collectPages(child, out);
    }
}

QString drawnPages(QQuickItem *navigator)
{
    QStringList pages;
    collectPages(navigator, pages);
    return pages.join(QLatin1Char(' '));
}

// Breadth-first search for the drawn page button whose number property equals number; returns null
// when that page is not listed.
QQuickItem *pageButton(QQuickItem *navigator, int number)
{
    QList<QQuickItem *> stack{navigator};
    while (!stack.isEmpty()) {
        QQuickItem *item = stack.takeFirst();
        if (item->objectName() == u"pageButton" && drawn(item) &&
            item->property("number").toInt() == number)
            return item;
        stack << item->childItems();
    }
    return nullptr;
}

} // namespace

class TestListPageViews : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. Reduced motion is turned on, and the default US English locale
    // makes the comma grouping in the expected range text hold.
    void initTestCase()
    {
        Theme::instance()->setReducedMotion(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void navigatorListsPagesAndTakesChoices_data();
    void navigatorListsPagesAndTakesChoices();
    void deletionNeedsTheTypedCountAndHoldsWhileBusy_data();
    void deletionNeedsTheTypedCountAndHoldsWhileBusy();
    void successNoticeGoesErrorStays();
};

void TestListPageViews::navigatorListsPagesAndTakesChoices_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Checks the listing around page 10, a click on the current page (ignored), and a click on page 20
// (taken, with the listing shifting to the last four). Then it checks the disabled Next, clicks
// ignored while busy, Enter on a focused Previous, and a total that fits on one page, which hides
// the navigator.
void TestListPageViews::navigatorListsPagesAndTakesChoices()
{
    QFETCH(bool, dark);
    View view;
    QVERIFY(view.root());
    view.harness.setDark(dark);
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    auto *navigator = qobject_cast<QQuickItem *>(view.find("navigator"));
    QVERIFY(navigator && drawn(navigator));

    QCOMPARE(drawnPages(navigator), QStringLiteral("1 … 9 10 11 … 20"));
    QCOMPARE(view.harness.text("pageRange"),
             QStringLiteral("901–1,000 of 2,000 recordings · page 10 of 20"));

    // The current page is no choice; another one is.
    view.harness.click(pageButton(navigator, 10));
    QCOMPARE(navigator->property("page").toInt(), 10);
    view.harness.click(pageButton(navigator, 20));
    QCOMPARE(navigator->property("page").toInt(), 20);
    QCOMPARE(drawnPages(navigator), QStringLiteral("1 … 17 18 19 20"));
    QVERIFY(!view.harness.find("pageNext")->isEnabled());

    // While busy nothing is taken.
    navigator->setProperty("busy", true);
    view.harness.click(pageButton(navigator, 1));
    // Previous is clicked by objectName; neither this click nor the one above may leave page 20.
    view.harness.click("pagePrevious");
    QCOMPARE(navigator->property("page").toInt(), 20);
    navigator->setProperty("busy", false);

    // Keyboard: the focused "Previous" answers Enter.
    view.harness.find("pagePrevious")->forceActiveFocus();
    // Enter on the focused Previous moves back one page, from 20 to 19.
    QTest::keyClick(view.window(), Qt::Key_Return);
    QCOMPARE(navigator->property("page").toInt(), 19);

    // All on one page: no navigator.
    navigator->setProperty("total", 100);
    QVERIFY(!drawn(navigator));
    view.harness.snapshot(QStringLiteral("list_page_navigator"));
}

void TestListPageViews::deletionNeedsTheTypedCountAndHoldsWhileBusy_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Confirm stays disabled until the input, trimmed, equals 25. A confirmed click puts the button on
// a busy label. While busy, Escape and an outside click leave the dialog open and Cancel is
// disabled. fail() with no message shows the dialog's default error and returns it to idle, after
// which Escape closes it.
void TestListPageViews::deletionNeedsTheTypedCountAndHoldsWhileBusy()
{
    QFETCH(bool, dark);
    View view;
    QVERIFY(view.root());
    view.harness.setDark(dark);
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QObject *dialog = view.find("bulkDialog");
    QMetaObject::invokeMethod(dialog, "open");
    // open is invoked through the meta-object, and opened is polled since it need not turn true at
    // once.
    QTRY_VERIFY(dialog->property("opened").toBool());

    QQuickItem *confirm = view.harness.findShown("dialogConfirm");
    QQuickItem *input = view.harness.findShown("dialogTypedInput");
    QVERIFY(confirm && input);
    QCOMPARE(view.harness.text("dialogTypePrompt"), QStringLiteral("Type 25 to confirm"));
    QVERIFY(!confirm->isEnabled());
    // The input has the focus: typing goes there.
    QTest::keyClick(view.window(), '2');
    QVERIFY(!confirm->isEnabled());
    QTest::keyClick(view.window(), '5');
    QTest::keyClick(view.window(), ' ');
    QVERIFY(confirm->isEnabled()); // trimmed
    view.harness.snapshot(QStringLiteral("list_page_deletion_dialog"));

    view.harness.click(confirm);
    QCOMPARE(view.root()->property("confirmations").toInt(), 1);
    QQuickItem *label = confirm->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), QStringLiteral("Deleting…"));
    QTest::keyClick(view.window(), Qt::Key_Escape);
    // A press near the window's bottom-left corner, then a short wait, gives any dismissal time to
    // start before opened is checked.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(5, 690));
    QTest::qWait(50);
    QVERIFY(dialog->property("opened").toBool());
    QVERIFY(!view.harness.findShown("dialogCancel")->isEnabled());

    // A failure without a message: the dialog's own sentence, idle again, still open.
    QMetaObject::invokeMethod(dialog, "fail", Q_ARG(QVariant, QVariant()));
    QCOMPARE(view.harness.text("dialogError"), QStringLiteral("The deletion did not complete."));
    QCOMPARE(label->property("text").toString(), QStringLiteral("Delete 25 recordings"));
    QVERIFY(confirm->isEnabled());

    // Idle: Escape closes it.
    QTest::keyClick(view.window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

// Both banners ask for dismissal after 300 ms, yet only the success one is expected to go. After a
// further 400 ms the error banner is still shown with its text.
void TestListPageViews::successNoticeGoesErrorStays()
{
    View view;
    QVERIFY(view.root());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QVERIFY(view.harness.shown("successNotice"));
    QVERIFY(view.harness.shown("errorNotice"));
    QTRY_VERIFY(!view.harness.shown("successNotice"));
    QTest::qWait(400);
    QVERIFY(view.harness.shown("errorNotice"));
    // findShown yields the error banner's text here because the success banner is no longer shown.
    QCOMPARE(view.harness.findShown("noticeText")->property("text").toString(),
             QStringLiteral("Could not count the recordings."));
}

// The views need a real window, so a full GUI application runs the tests.
QTEST_MAIN(TestListPageViews)
#include "tst_list_page_views.moc"
