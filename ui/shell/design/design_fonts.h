#pragma once

#include <QStringList>

class QQmlEngine;

// The fonts compiled into the program: Inter (regular, medium, semi-bold, bold) for text and
// Material Icons for icons.
namespace DesignFonts {

// Registers the compiled-in fonts with the application's font database and makes Inter the
// application's font. Safe to call more than once; only the first call loads. Answers the
// files that could not be loaded (empty when all were). Needs a QGuiApplication.
QStringList load();

// Whether every compiled-in font was registered.
bool loaded();

// Readies an engine for the console's views: loads the fonts and lets `import VeltraTeam.X`
// find the modules compiled into the program (Qt 6.4 does not look under qrc:/ by itself).
void prepareEngine(QQmlEngine &engine);

} // namespace DesignFonts
