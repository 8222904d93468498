/*
 * Loads the live banners view in a QML harness, gives it a list of banner maps through its banners
 * property, and checks three things: the notices it builds, the signal it re-emits when a notice's
 * button is pressed, and that an empty list hides the view.
 */
#include "view_harness.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// The QML modules are linked in statically, so each plugin has to be imported here before the
// view's module URL can resolve.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

// The banners view shows one notice per banner, with the texts and the button given, and
// reports the button with the banner's kind.
class TestLiveBanners : public QObject
{
    Q_OBJECT

private slots:
    void showsBannersAndReportsActions();
};

void TestLiveBanners::showsBannersAndReportsActions()
{
    ViewHarness view;
    // Any QML error fails the load, and the harness's collected errors become the failure message.
    // The view is sized 720 by 300.
    QVERIFY2(view.load(ViewHarness::moduleUrl(QStringLiteral("VeltraTeam.Live/LiveBanners")), {},
                       {720, 300}),
             qPrintable(view.errors()));
    QObject *root = view.rootObject();
    const QVariantList banners{
        QVariantMap{{"kind", "down"},
                    {"tone", "error"},
                    {"title", "Live status updates are not connected"},
                    {"text", "The states below…"},
                    {"actionText", "Reconnect"},
                    {"actionBusy", false}},
        QVariantMap{{"kind", "passwordChange"},
                    {"tone", "info"},
                    {"title", "Password change required"},
                    {"text", "x"},
                    {"actionText", ""},
                    {"actionBusy", false}},
    };
    root->setProperty("banners", banners);
    // Each notice is found by an object name made of liveBanner_ and its banner's kind.
    QQuickItem *down = view.find("liveBanner_down");
    QQuickItem *password = view.find("liveBanner_passwordChange");
    QVERIFY(down);
    QVERIFY(password);
    QCOMPARE(down->property("title").toString(),
             QStringLiteral("Live status updates are not connected"));
    QCOMPARE(down->property("actionText").toString(), QStringLiteral("Reconnect"));
    QCOMPARE(password->property("actionText").toString(), QString());
    QCOMPARE(password->property("dismissible").toBool(), false);
    QSignalSpy triggered(root, SIGNAL(actionTriggered(QString)));
    // Emitting the notice's own signal stands in for a button press. The view re-emits it once,
    // carrying that banner's kind.
    QMetaObject::invokeMethod(down, "actionTriggered");
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.first().first().toString(), QStringLiteral("down"));

    // With an empty list there is nothing to show, and the view hides itself.
    root->setProperty("banners", QVariantList{});
    QCOMPARE(root->property("visible").toBool(), false);
}

QTEST_MAIN(TestLiveBanners)
#include "tst_live_banners.moc"
