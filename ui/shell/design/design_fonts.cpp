/*
 * Registers the compiled-in fonts once per process and records which paths failed. Later load()
 * calls return that record without retrying, and loaded() reports success only after an attempt
 * with no failures.
 */
#include "shell/design/design_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>

namespace {

Q_LOGGING_CATEGORY(lcDesign, "veltrateam.design")

struct FontState
{
    bool attempted = false;
    QStringList failed;
};

FontState &state()
{
    static FontState s;
    return s;
}

} // namespace

QStringList DesignFonts::load()
{
    FontState &s = state();
    if (s.attempted)
        return s.failed;
    // Marked before loading, so a failure is not retried on later calls.
    s.attempted = true;
    for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                             "Inter-Bold.otf", "MaterialIcons-Regular.ttf"}) {
        const QString path = QStringLiteral(":/VeltraTeam/Design/fonts/") + QLatin1String(file);
        // A negative id means the file was not registered; the remaining files are still tried.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qCWarning(lcDesign, "could not load the font %s", qPrintable(path));
            s.failed << path;
        }
    }
    // Text that names no family (plain QML Text, the tray menu) is in Inter too.
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("Inter"));
    QGuiApplication::setFont(font);
    return s.failed;
}

bool DesignFonts::loaded()
{
    return state().attempted && state().failed.isEmpty();
}

void DesignFonts::prepareEngine(QQmlEngine &engine)
{
    load();
    const QString compiledIn = QStringLiteral("qrc:/");
    // Checked so that preparing one engine more than once adds the path only once.
    if (!engine.importPathList().contains(compiledIn))
        engine.addImportPath(compiledIn);
}
