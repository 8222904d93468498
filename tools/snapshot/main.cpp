// veltrateam-snapshot: loads a QML view offscreen at a given size and theme and writes what
// it shows into a PNG file.
//
//   veltrateam-snapshot [--dark] [--reduced-motion] [--size WxH] [--wait MS]
//                       [--set name=value]… [--crop x,y,w,h] --out FILE SOURCE
//
// SOURCE is a QML file, a qrc: address, or a module type such as
// VeltraTeam.Design/DesignGallery (read as qrc:/VeltraTeam/Design/DesignGallery.qml).
// A height of 0 (--size 1280x0) takes the view's own implicit height.

#include "shell/design/design_fonts.h"
#include "shell/design/theme.h"
#include "view_harness.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtMath>

#include <cstdio>

// Imports the four statically linked QML plugins by their plugin class names, so the view being
// loaded can import their modules.
Q_IMPORT_QML_PLUGIN(VeltraTeam_DesignPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VeltraTeam_LivePlugin)

namespace {

// Prints the message to stderr with the tool's prefix and returns 1, so main can `return
// fail(...)` as its exit code; readSettings ignores the return value.
int fail(const QString &message)
{
    std::fprintf(stderr, "veltrateam-snapshot: %s\n", qPrintable(message));
    return 1;
}

// Lets the event loop run (animations, timers, image loading) for a while.
void settle(int ms)
{
    // Each pass first handles pending events for up to 20 ms, then runs a nested loop for 10 ms so
    // timers and animations get real time to run. The total can overshoot ms by one pass, and with
    // --wait 0 the body never runs.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTimer timer;
        QEventLoop loop;
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(10);
        loop.exec();
    }
}

// The --set assignments as the root's initial properties; false (with the message) when one
// is not name=value.
bool readSettings(const QStringList &assignments, QVariantMap &properties)
{
    for (const QString &assignment : assignments) {
        // indexOf gives -1 when there is no '=' and 0 for an empty name like "=x", so both are
        // rejected. "a=" gives an empty value, and "a=b=c" splits at the first '=' into a and
        // "b=c".
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0) {
            fail(QStringLiteral("--set takes name=value: ") + assignment);
            return false;
        }
        // Values stay as QString. Repeating a name replaces its earlier value, so the last --set
        // wins.
        properties.insert(assignment.left(eq), assignment.mid(eq + 1));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform is chosen when QApplication is constructed, so this must come first. A platform
    // the user sets in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veltrateam-snapshot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders a QML view offscreen and saves it as a PNG."));
    parser.addHelpOption();
    const QCommandLineOption darkOption(QStringLiteral("dark"),
                                        QStringLiteral("Use the dark theme."));
    const QCommandLineOption reducedOption(QStringLiteral("reduced-motion"),
                                           QStringLiteral("Render with reduced motion."));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Window size (height 0: the view's own)."),
                                        QStringLiteral("WxH"), QStringLiteral("1280x800"));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("Milliseconds to let the view settle."),
                                        QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The PNG to write."),
                                       QStringLiteral("file"));
    const QCommandLineOption cropOption(QStringLiteral("crop"),
                                        QStringLiteral("Save only this part of the window."),
                                        QStringLiteral("x,y,w,h"));
    const QCommandLineOption setOption(
        QStringLiteral("set"), QStringLiteral("Set a property of the root before showing it."),
        QStringLiteral("name=value"));
    parser.addOptions(
        {darkOption, reducedOption, sizeOption, waitOption, outOption, cropOption, setOption});
    parser.addPositionalArgument(QStringLiteral("source"),
                                 QStringLiteral("QML file, qrc: address or Module.Uri/Type."));
    // process() handles --help itself and exits on an unknown option.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !parser.isSet(outOption))
        return fail(QStringLiteral("give one source and --out FILE (see --help)"));
    // An empty URL from sourceUrl means the source could not be resolved.
    const QUrl url = ViewHarness::sourceUrl(positional.first());
    if (url.isEmpty())
        return fail(QStringLiteral("no such file or module type: ") + positional.first());

    // Only digits match, so negative sizes are rejected. A digit string too long for int converts
    // to 0.
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch sizeMatch = sizePattern.match(parser.value(sizeOption));
    if (!sizeMatch.hasMatch())
        return fail(QStringLiteral("--size takes WxH, for example 1280x800"));
    const int width = sizeMatch.captured(1).toInt();
    int height = sizeMatch.captured(2).toInt();
    bool waitOk = false;
    const int wait = parser.value(waitOption).toInt(&waitOk);
    if (!waitOk || wait < 0)
        return fail(QStringLiteral("--wait takes a number of milliseconds"));

    // The crop stays a null QRect unless --crop is given. "--crop 5,5,0,0" also yields a null
    // rect, so the whole window is saved.
    QRect crop;
    if (parser.isSet(cropOption)) {
        static const QRegularExpression cropPattern(
            QStringLiteral("^(\\d+),(\\d+),(\\d+),(\\d+)$"));
        const QRegularExpressionMatch m = cropPattern.match(parser.value(cropOption));
        if (!m.hasMatch())
            return fail(QStringLiteral("--crop takes x,y,w,h"));
        crop = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt());
    }

    // Fonts and theme are set before the view is created, so its first layout already uses them.
    const QStringList missingFonts = DesignFonts::load();
    if (!missingFonts.isEmpty())
        return fail(QStringLiteral("fonts missing: ") + missingFonts.join(u' '));
    // setDark is always called, so the light theme is chosen explicitly when --dark is absent.
    // Reduced motion is only ever switched on.
    Theme::instance()->setDark(parser.isSet(darkOption));
    if (parser.isSet(reducedOption))
        Theme::instance()->setReducedMotion(true);

    QVariantMap properties;
    // readSettings has already printed its message.
    if (!readSettings(parser.values(setOption), properties))
        return 1;
    ViewHarness view;
    // The --set values go in as the root's initial properties, together with the requested size.
    if (!view.load(url, properties, QSize(width, height))) {
        std::fprintf(stderr, "%s\n", qPrintable(view.errors()));
        return fail(QStringLiteral("could not load ") + url.toString());
    }
    // Runs after a successful load, so a misspelled --set name is reported only once the view
    // exists. Each name must be a writable property of the root object.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (!QQmlProperty(view.rootObject(), it.key()).isWritable())
            return fail(QStringLiteral("no writable root property: ") + it.key());
    }
    QQuickWindow *window = view.window();
    // This is null when the root is not a QQuickItem, and then a height of 0 is never replaced.
    auto *item = qobject_cast<QQuickItem *>(view.rootObject());
    // Focused controls draw their focus the way they would in the active window.
    window->requestActivate();
    settle(wait);
    // The view's own height is known once it has been laid out.
    if (height == 0 && item) {
        // The implicit height is rounded up and kept at least 1: 812.3 gives 813, and 0 gives 1.
        // The view is then resized and given another 300 ms to lay out again.
        height = qMax(1, qCeil(item->implicitHeight()));
        view.resize(QSize(width, height));
        settle(300);
    }

    QImage image = window->grabWindow();
    // Cropping happens before the null check, so one check covers both a failed grab and an empty
    // crop result.
    if (!crop.isNull())
        image = image.copy(crop);
    if (image.isNull())
        return fail(QStringLiteral("the window could not be grabbed"));
    if (!image.save(parser.value(outOption), "PNG"))
        return fail(QStringLiteral("could not write ") + parser.value(outOption));
    // On success, prints the written path and the final image size to stdout.
    std::printf("%s (%dx%d)\n", qPrintable(parser.value(outOption)), image.width(), image.height());
    return 0;
}
