/*
 * Loads one QML scene into a ViewHarness window: the design plugin's confirm dialog, its delete
 * dialog and a tab strip. The tests drive that scene with clicks, keys and invokeMethod calls.
 * Each test makes its own View, opens a dialog through its open method, and finds the buttons and
 * error text by object name inside that dialog. The checks cover the busy state that blocks
 * closing and repeat confirms, the fallback texts when fail gets no usable message, a rejected
 * action promise, and tab badges shown only above zero. Reduced motion is turned on once for the
 * whole run.
 */
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The design module's plugin is imported statically, so that the scene's "import
// VeltraTeam.Design" resolves.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)

namespace {

// The root item counts confirmed and deleted signals in two properties that the tests read back.
// The delete dialog's action always rejects with an empty message, and that dialog sets no
// busyText of its own.
const char *const viewSource = R"(
import QtQuick
import VeltraTeam.Design

Item {
    width: 800
    height: 600
    property int confirmations: 0
    property int deletions: 0

    ActionConfirmDialog {
        objectName: "confirmDialog"
        title: "Remove from the catalog"
        subject: "Example"
        text: "Its rules are removed with it."
        confirmText: "Remove"
        busyText: "Removing…"
        onConfirmed: confirmations++
    }
    DeleteDialog {
        objectName: "deleteDialog"
        title: "Delete machine"
        subject: "Example"
        confirmText: "Yes, delete permanently"
        action: () => Promise.reject(new Error(""))
        onDeleted: deletions++
    }
    TabStrip {
        objectName: "tabs"
        y: 500
        model: [{ key: "overview", label: "Overview", count: 0 },
                { key: "denylist", label: "Denylist", count: 3 }]
    }
}
)";

// The view in a window of its own, as the console shows it.
struct View
{
    ViewHarness harness;

    View()
    {
        // Load errors are only logged; the tests then fail on a null root.
        if (!harness.loadData(viewSource, QUrl(QStringLiteral("qrc:/tst_design_views.qml")), {},
                              {800, 600}))
            qWarning() << harness.errors();
    }

    // Returns null when nothing was loaded, so QVERIFY(view.root()) can fail cleanly.
    QQuickItem *root() const { return harness.rootObject() ? harness.root() : nullptr; }
    QQuickWindow *window() const { return harness.window(); }

    // Looks up an object by objectName among QObject children, under the root unless another
    // object is given. T narrows the type, so a match of the wrong type also gives null.
    template<class T = QObject> T *find(const char *name, QObject *under = nullptr) const
    {
        return (under ? under : static_cast<QObject *>(root()))
            ->findChild<T *>(QLatin1String(name));
    }

    void click(QQuickItem *item) { harness.click(item); }
};

// Items made by a Repeater have no QObject parent: search the item tree.
QQuickItem *findItem(QQuickItem *under, const QString &name)
{
    // Depth first: a child's whole subtree is searched before its next sibling, and the first
    // match wins.
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

bool isOpen(QObject *dialog)
{
    // Dialogs report whether they are open through their opened property.
    return dialog->property("opened").toBool();
}

} // namespace

class TestDesignViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void busyConfirmationCannotBeClosed();
    void failureTexts_data();
    void failureTexts();
    void rejectedActionFailsTheDeletion();
    void tabBadgeOnlyAboveZero();
};

void TestDesignViews::initTestCase()
{
    // Set once on the shared theme, before any view exists, so every test's view starts with it.
    Theme::instance()->setReducedMotion(true);
}

void TestDesignViews::busyConfirmationCannotBeClosed()
{
    View view;
    QVERIFY(view.root());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QObject *dialog = view.find("confirmDialog");
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(isOpen(dialog));

    auto *confirm = view.find<QQuickItem>("dialogConfirm", dialog);
    auto *cancel = view.find<QQuickItem>("dialogCancel", dialog);
    auto *close = view.find<QQuickItem>("dialogClose", dialog);
    QVERIFY(confirm && cancel && close);
    // The confirmed signal fires once and the dialog turns busy. The confirm button holds both its
    // normal and busy texts as properties.
    view.click(confirm);
    QCOMPARE(view.root()->property("confirmations").toInt(), 1);
    QVERIFY(dialog->property("busy").toBool());
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("Remove"));
    QCOMPARE(confirm->property("busyText").toString(), QStringLiteral("Removing…"));

    // Every way of closing does nothing while it runs, and a second confirm is not taken.
    QTest::keyClick(view.window(), Qt::Key_Escape);
    view.click(cancel);
    view.click(close);
    // A click near the window's top-left corner.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(5, 5));
    view.click(confirm);
    // A short wait gives any close or confirm that was wrongly accepted time to take effect before
    // the checks.
    QTest::qWait(50);
    QVERIFY(isOpen(dialog));
    QVERIFY(dialog->property("busy").toBool());
    QCOMPARE(view.root()->property("confirmations").toInt(), 1);

    // A failure without a message falls back to the dialog's sentence and frees the buttons.
    QMetaObject::invokeMethod(dialog, "fail", Q_ARG(QVariant, QVariant()));
    QVERIFY(!dialog->property("busy").toBool());
    QCOMPARE(view.find("dialogError", dialog)->property("text").toString(),
             QStringLiteral("Action failed."));
    QVERIFY(cancel->isEnabled() && confirm->isEnabled());

    // Idle again: Escape closes it.
    QTest::keyClick(view.window(), Qt::Key_Escape);
    // QTRY, because the dialog may finish closing a little after the key press.
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

void TestDesignViews::failureTexts_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<QString>("shown");

    // Blank or missing messages fall back to the dialog's own sentence: "Action failed." for the
    // confirmation, "Delete failed." for the deletion. The dialog stays open either way.
    QTest::newRow("confirmation, message")
        << "confirmDialog" << QVariant("Not allowed.") << "Not allowed.";
    QTest::newRow("confirmation, blank") << "confirmDialog" << QVariant("  ") << "Action failed.";
    QTest::newRow("deletion, message")
        << "deleteDialog" << QVariant("Still in use.") << "Still in use.";
    QTest::newRow("deletion, none") << "deleteDialog" << QVariant() << "Delete failed.";
}

void TestDesignViews::failureTexts()
{
    QFETCH(QString, dialog);
    QFETCH(QVariant, message);
    QFETCH(QString, shown);

    View view;
    QVERIFY(view.root());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QObject *d = view.find(qPrintable(dialog));
    QMetaObject::invokeMethod(d, "open");
    QTRY_VERIFY(isOpen(d));
    // The failure is answered by the caller, not by the dialog's own action.
    d->setProperty("action", QVariant());
    // With no action set, confirming only makes the dialog busy until fail is called.
    view.click(view.find<QQuickItem>("dialogConfirm", d));
    QVERIFY(d->property("busy").toBool());
    QMetaObject::invokeMethod(d, "fail", Q_ARG(QVariant, message));
    QCOMPARE(view.find("dialogError", d)->property("text").toString(), shown);
    QVERIFY(isOpen(d));
}

void TestDesignViews::rejectedActionFailsTheDeletion()
{
    View view;
    QVERIFY(view.root());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QObject *d = view.find("deleteDialog");
    QMetaObject::invokeMethod(d, "open");
    QTRY_VERIFY(isOpen(d));
    auto *confirm = view.find<QQuickItem>("dialogConfirm", d);
    view.click(confirm);
    // The rejection's empty message falls back to the dialog's sentence. QTRY is used because the
    // promise settles later.
    QTRY_COMPARE(view.find("dialogError", d)->property("text").toString(),
                 QStringLiteral("Delete failed."));
    QVERIFY(!d->property("busy").toBool());
    // A failed action is never counted as a deletion.
    QCOMPARE(view.root()->property("deletions").toInt(), 0);
    // The scene sets no busyText here, so the delete dialog's default is used.
    QCOMPARE(confirm->property("busyText").toString(), QStringLiteral("Deleting…"));
}

void TestDesignViews::tabBadgeOnlyAboveZero()
{
    View view;
    QVERIFY(view.root());
    auto *tabs = view.find<QQuickItem>("tabs");
    // The badges come from a Repeater, so they are found in the item tree by names built from each
    // tab's key.
    QQuickItem *zero = findItem(tabs, QStringLiteral("tabBadge_overview"));
    QQuickItem *three = findItem(tabs, QStringLiteral("tabBadge_denylist"));
    QVERIFY(zero && three);
    // The overview tab's count is 0, so its badge is hidden. The count of 3 shows the other badge.
    QVERIFY(!zero->isVisible());
    QVERIFY(three->isVisible());
}

QTEST_MAIN(TestDesignViews)
#include "tst_design_views.moc"
