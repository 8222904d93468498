/*
 * Drives the viewer window's QML against a fake service and fake viewing links, checking what the
 * user sees at each stage: requesting, denied, negotiating, live, view only, chat, control and
 * stop. Each case builds a Viewers fixture, whose service answers with canned or held responses
 * and whose FakeLinks record every link the viewer opens. A case usually opens vm-1, waits for its
 * link, calls connectMedia to move the link to connected, and then reads the visible texts, the
 * input and chat the link was asked to send, and the stops the service recorded.
 */
#include "fake_viewing_link.h"
#include "live/viewer_chat.h"
#include "live/viewer_chrome.h"
#include "live/viewer_controller.h"
#include "live/viewer_displays.h"
#include "live/viewer_remote_control.h"
#include "live/viewer_session.h"
#include "live/viewer_talk.h"
#include "live/viewer_windows.h"
#include "live/viewing/session_controller.h"
#include "quick_support.h"
#include "shell/design/design_fonts.h"
#include "shell/design/theme.h"
#include "state_text.h"
#include "viewer_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Statically linked QML plugins have to be imported by name so that the engine can find their
// modules.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

using namespace viewerfixture;
using testsupport::find;
using testsupport::findShown;
using testsupport::visibleTexts;

namespace {

// Viewer windows of "vm-1" on a fake service with fake links.
struct Viewers
{
    // Member order matters: links is built from service.services, and the engine must exist before
    // windows. Members are destroyed in reverse order, so the windows go before the engine and the
    // service.
    Service service;
    FakeLinks links{*service.services};
    QQmlEngine engine;
    std::unique_ptr<ViewerWindows> windows;

    // Permissions default to {}; viewOnlySession passes a set with audio, control, chat and
    // microphone turned off.
    explicit Viewers(Permissions permissions = {})
        : service(3, permissions)
    {
        // Fonts are prepared on the engine before any viewer window is created with it.
        DesignFonts::prepareEngine(engine);
        windows = std::make_unique<ViewerWindows>(&engine, service.services.get());
        // The windows read each workstation's record, such as its displays and capture state, from
        // this fleet.
        windows->setFleet(service.fleet.get());
    }

    // The default machine name and employee are the ones the title and the live texts are checked
    // against.
    ViewerController *open(const QString &vmId = QStringLiteral("vm-1"))
    {
        return windows->open(vmId, QStringLiteral("PC-ALPHA"), QStringLiteral("Dana Ruiz"));
    }
    QQuickWindow *window() const
    {
        // The last window is the newest one opened, or nullptr when none is open.
        return windows->windows().isEmpty() ? nullptr : windows->windows().last();
    }
    QQuickItem *root() const { return window() ? window()->contentItem() : nullptr; }
    QStringList texts() const { return visibleTexts(root()); }
};

// Sends one key click for each character through its Latin-1 value; the texts typed here are plain
// ASCII letters and spaces.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestViewerView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestingAndDenied();
    void negotiatingThenLive();
    void viewOnlySession();
    void chatPanel();
    void keyboardGoesToTheRemoteMachine();
    void exitCoversTheWindow();
    void newestViewerWins();
    void closingStopsTheSession();
};

void TestViewerView::initTestCase()
{
    // Reduced motion keeps transitions from leaving items half shown while texts are read and
    // snapshots are taken.
    Theme::instance()->setReducedMotion(true);
}

void TestViewerView::requestingAndDenied()
{
    Viewers viewers;
    // The third argument holds the 403 answer until release(), so the requesting stage can be
    // checked before the denial arrives.
    viewers.service.server.script(
        "/api/vms/vm-1/stream-ticket",
        {CannedResponse::json(403, R"({"message":"Live viewing is off for this VM."})", true)});
    ViewerController *controller = viewers.open();
    QVERIFY(controller);
    QCOMPARE(viewers.window()->title(), QStringLiteral("Live — PC-ALPHA · VeltraTeam"));
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Requesting stream authorization…")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Not connected")));
    QVERIFY(!viewers.texts().contains(QStringLiteral("LIVE")));
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-requesting"));

    // The request has to be held before it is released; otherwise release() would find nothing to
    // let go.
    QTRY_COMPARE(viewers.service.server.heldCount("/api/vms/vm-1/stream-ticket"), 1);
    viewers.service.server.release("/api/vms/vm-1/stream-ticket");
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Not authorized")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Live viewing is off for this VM.")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Retry")));
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-denied"));

    // Once a ticket for s-1 is the answer, clicking the stage action (Retry) requests again and
    // moves on to negotiating.
    viewers.service.server.setResponse("/api/vms/vm-1/stream-ticket",
                                       ticket(QStringLiteral("s-1")));
    testsupport::click(viewers.window(), find(viewers.root(), "viewerStageAction"));
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Negotiating connection to agent…")));
}

void TestViewerView::negotiatingThenLive()
{
    Viewers viewers;
    ViewerController *controller = viewers.open();
    // A link is created only after the ticket is authorized, and exactly one is expected.
    QTRY_COMPARE(viewers.links.count(), 1);
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Negotiating connection to agent…")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Waiting on the VM's agent to answer.")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Secure Connection")));
    // The link got the view's video sink.
    QVERIFY(viewers.links.last()->sink);

    // The two displays come from the fleet record before any media connects.
    QTRY_COMPARE(controller->displays()->displays().size(), 2);
    // connectMedia switches the fake link to connected, and the negotiating text should then go
    // away.
    viewers.links.last()->connectMedia();
    QTRY_VERIFY(!viewers.texts().contains(QStringLiteral("Negotiating connection to agent…")));
    const QStringList texts = viewers.texts();
    // Expected texts are UTF-8 char strings because some of them contain × and ·.
    for (const char *expected : {"LIVE",
                                 "CONTROL AVAILABLE",
                                 "Source resolution",
                                 "Rendered resolution",
                                 "FPS",
                                 "Bitrate",
                                 "Packet loss",
                                 "Jitter",
                                 "Round-trip time",
                                 "Codec",
                                 "Session duration",
                                 "1920×1080",
                                 "Dana Ruiz",
                                 "PC-ALPHA",
                                 "High · 1920x1080 @ 30fps",
                                 "Fit to Screen",
                                 "All Displays",
                                 "Take Control",
                                 "Talk",
                                 "Secure Connection",
                                 "Exit Stream",
                                 "Chat",
                                 "Voice call"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);

    // Control: the badge shows while it is active.
    testsupport::click(viewers.window(), find(viewers.root(), "viewerControl"));
    // Clicking Take Control switches the badge to CONTROL ACTIVE and the button label to Release
    // Control.
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("CONTROL ACTIVE")));
    QVERIFY(viewers.texts().contains(QStringLiteral("Release Control")));
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-live"));

    // The quality menu lists the five modes.
    controller->control()->release();
    testsupport::click(viewers.window(), find(viewers.root(), "viewerQuality"));
    // The menu may be found either as the shown popup or through its entries.
    QTRY_VERIFY(findShown(viewers.window()->contentItem(), "viewerQualityMenu") ||
                find(viewers.root(), "viewerMenuEntry"));
    // Exactly five quality entries.
    QTRY_COMPARE(testsupport::findAll(viewers.root(), "viewerMenuEntry").size(), 5);
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-quality-menu"));
}

void TestViewerView::viewOnlySession()
{
    Permissions viewOnly;
    viewOnly.audio = false;
    viewOnly.control = false;
    viewOnly.chat = false;
    viewOnly.microphone = false;
    Viewers viewers(viewOnly);
    // A single display with capture state CaptureFailed, so there is no All Displays choice and
    // the capture warning is shown.
    viewers.service.setVm(vmRecord(QJsonArray{display("d1", 0, "Main", 1920, 1080)},
                                   QStringLiteral("CaptureFailed")));
    ViewerController *controller = viewers.open();
    QTRY_COMPARE(viewers.links.count(), 1);
    // The capture state is read from the fleet record before media connects.
    QTRY_COMPARE(controller->displays()->captureState(), QStringLiteral("CaptureFailed"));
    viewers.links.last()->connectMedia();
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("VIEW ONLY")));
    const QStringList texts = viewers.texts();
    QVERIFY(texts.contains(QStringLiteral("Capture failed")));
    for (const char *absent : {"Take Control", "Talk", "Chat", "Voice call", "All Displays"})
        QVERIFY2(!texts.contains(QString::fromUtf8(absent)), absent);

    // The overlay switch hides the technical rows.
    testsupport::click(viewers.window(), find(viewers.root(), "viewerOverlaySwitch"));
    // Hiding the overlay removes the technical statistics rows, such as round-trip time.
    QTRY_VERIFY(!viewers.texts().contains(QStringLiteral("Round-trip time")));
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-view-only"));
}

void TestViewerView::chatPanel()
{
    Viewers viewers;
    ViewerController *controller = viewers.open();
    QTRY_COMPARE(viewers.links.count(), 1);
    FakeViewingLink *link = viewers.links.last();
    // Before media connects, the chat panel opens with its field disabled and showing the waiting
    // placeholder.
    testsupport::click(viewers.window(), find(viewers.root(), "viewerChatOpen"));
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Chat with employee")));
    QQuickItem *field = find(viewers.root(), "viewerChatField");
    QCOMPARE(field->property("placeholderText").toString(),
             QStringLiteral("Waiting for the stream…"));
    QVERIFY(!field->isEnabled());
    QVERIFY(viewers.texts().contains(
        QStringLiteral("No messages yet. The employee sees a chat window on their machine — "
                       "anything you send appears there, and their replies show up here.")));

    link->connectMedia();
    // Connected media enables typing, which the placeholder change shows.
    QTRY_COMPARE(field->property("placeholderText").toString(), QStringLiteral("Type a message…"));
    field->forceActiveFocus();
    typeText(viewers.window(), QStringLiteral("Hello"));
    // Shift+Return puts a line break into the draft instead of sending, which gives
    // "Hello\nthere".
    QTest::keyClick(viewers.window(), Qt::Key_Return, Qt::ShiftModifier);
    typeText(viewers.window(), QStringLiteral("there"));
    QCOMPARE(controller->chat()->draft(), QStringLiteral("Hello\nthere"));
    // A plain Return sends the draft: the link records it and the field is cleared.
    QTest::keyClick(viewers.window(), Qt::Key_Return);
    QTRY_COMPARE(link->sentChats, QStringList{QStringLiteral("Hello\nthere")});
    QCOMPARE(field->property("text").toString(), QString());
    // Emitting chatMessage on the fake link stands for a reply from the employee.
    emit link->chatMessage(QStringLiteral("Got it, thanks!"));
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Got it, thanks!")));
    // With chatFailure set, the next send fails and its message is shown in the panel.
    link->chatFailure = QStringLiteral("Message could not be sent.");
    typeText(viewers.window(), QStringLiteral("One more"));
    QTest::keyClick(viewers.window(), Qt::Key_Return);
    QTRY_VERIFY(viewers.texts().contains(QStringLiteral("Message could not be sent.")));
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-chat"));
    // A narrow window: the bar wraps instead of running under the corners.
    viewers.window()->resize(800, 560);
    QTRY_COMPARE(viewers.root()->width(), 800.0);
    QQuickItem *bar = find(viewers.root(), "viewerControlBar");
    // The bar has to fit within the 800-pixel window less 32 pixels.
    QTRY_VERIFY(bar->width() <= 800 - 32);
    testsupport::snapshot(viewers.window(), QStringLiteral("viewer-chat-narrow"));

    // A message that arrives while the panel is closed counts as unread in the open button's
    // accessible name.
    testsupport::click(viewers.window(), find(viewers.root(), "viewerChatClose"));
    emit link->chatMessage(QStringLiteral("Hello?"));
    QTRY_COMPARE(testsupport::accessibleName(find(viewers.root(), "viewerChatOpen")),
                 QStringLiteral("Open chat (1 unread)"));
}

void TestViewerView::keyboardGoesToTheRemoteMachine()
{
    Viewers viewers;
    ViewerController *controller = viewers.open();
    QTRY_COMPARE(viewers.links.count(), 1);
    FakeViewingLink *link = viewers.links.last();
    link->connectMedia();
    // toggle() takes control without a click, so the key presses that follow are forwarded.
    controller->control()->toggle();
    QVERIFY(controller->control()->active());

    // One key click gives two messages, keydown and then keyup, each carrying the lowercase key
    // "a".
    QTest::keyClick(viewers.window(), Qt::Key_A, Qt::NoModifier);
    QTRY_COMPARE(link->sentInput.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(0).toUtf8()).object(),
             QJsonObject({{"type", "keydown"}, {"key", "a"}}));
    QCOMPARE(QJsonDocument::fromJson(link->sentInput.at(1).toUtf8()).object(),
             QJsonObject({{"type", "keyup"}, {"key", "a"}}));
    // The pointer over the picture goes too.
    QQuickItem *pointer = find(viewers.root(), "viewerPointer");
    // The pointer area takes moves once it is shown and laid out over the picture.
    QTRY_VERIFY(pointer->isVisible() && pointer->width() > 40 && pointer->height() > 40);
    // A pointer enters the picture, then moves over it.
    QTest::mouseMove(viewers.window(), pointer->mapToScene(QPointF(30, 30)).toPoint());
    QTest::mouseMove(viewers.window(), pointer->mapToScene(QPointF(40, 40)).toPoint());
    // At least one pointer message follows the two key messages.
    QTRY_VERIFY(link->sentInput.size() >= 3);

    // Escape releases control and is not forwarded itself; after that, B sends nothing either.
    const qsizetype sent = link->sentInput.size();
    QTest::keyClick(viewers.window(), Qt::Key_Escape);
    QVERIFY(!controller->control()->active());
    QCOMPARE(link->sentInput.size(), sent);
    QTest::keyClick(viewers.window(), Qt::Key_B);
    QCOMPARE(link->sentInput.size(), sent);
}

void TestViewerView::exitCoversTheWindow()
{
    Viewers viewers;
    ViewerController *controller = viewers.open();
    QTRY_COMPARE(viewers.links.count(), 1);
    viewers.links.last()->connectMedia();
    QQuickWindow *window = viewers.window();
    // The spy counts closeRequested signals, and exactly one is expected from the Exit click.
    QSignalSpy closeRequested(controller, &ViewerController::closeRequested);
    // A window the platform keeps open: the cover says what happened.
    QObject::disconnect(controller, SIGNAL(closeRequested()), viewers.windows.get(), nullptr);
    testsupport::click(window, find(viewers.root(), "viewerExit"));
    QCOMPARE(closeRequested.size(), 1);
    QTRY_VERIFY(visibleTexts(window->contentItem())
                    .contains(QStringLiteral("Session stopped. You can close this tab now.")));
    testsupport::snapshot(window, QStringLiteral("viewer-stopped"));
    // Destroying the windows after the exit must not add a second stop: s-1 was stopped once as
    // Explicit, and after 50 ms the total is still 1.
    viewers.windows.reset();
    QTRY_COMPARE(viewers.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Explicit")});
    QTest::qWait(50);
    QCOMPARE(viewers.service.allStops(), 1);
}

void TestViewerView::newestViewerWins()
{
    Viewers viewers;
    // vm-2 is opened first, so the count below includes a window that belongs to another machine.
    viewers.open(QStringLiteral("vm-2"));
    ViewerController *first = viewers.open();
    QPointer<QQuickWindow> firstWindow = viewers.window();
    // The first viewer must hold a session before the second one opens, so there is a session to
    // stop.
    QTRY_COMPARE(viewers.service.ticketRequests(), 1);
    QTRY_VERIFY(!first->session()->sessionController()->currentSessionId().isEmpty());
    // Opening vm-1 again creates a new controller and closes the older window; the QPointer
    // becomes null once that window is deleted.
    ViewerController *second = viewers.open();
    QVERIFY(second != first);
    QCOMPARE(viewers.windows->count(), 2); // vm-2's and the newest of vm-1
    QVERIFY(viewers.windows->controllers().contains(second));
    QTRY_VERIFY(firstWindow.isNull());
    // The older viewer's session was stopped as its window closed.
    QTRY_COMPARE(viewers.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Closed")});
}

void TestViewerView::closingStopsTheSession()
{
    Viewers viewers;
    viewers.open();
    QTRY_COMPARE(viewers.links.count(), 1);
    QPointer<QQuickWindow> window = viewers.window();
    // The user closes the window.
    window->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(viewers.windows->count(), 0);
    QTRY_COMPARE(viewers.service.stops(QStringLiteral("s-1")),
                 QStringList{QStringLiteral("Closed")});
    // Signing out closes what is left, once.
    viewers.open();
    QTRY_COMPARE(viewers.links.count(), 2);
    viewers.windows->closeAll();
    QCOMPARE(viewers.windows->count(), 0);
    QTRY_COMPARE(viewers.service.allStops(), 2);
    QTest::qWait(50);
    QCOMPARE(viewers.service.allStops(), 2);
}

QTEST_MAIN(TestViewerView)
#include "tst_viewer_view.moc"
