/*
 * Checks how ThemePreference chooses and stores the theme. A stored "light" or "dark" wins;
 * anything else falls back to the desktop's darkness, with light when that is unknown, and the
 * chosen theme is written back. toggle returns and stores the other theme, and the tooltip names
 * the theme a toggle would switch to.
 */
#include "core/local_store.h"
#include "shell/theme_preference.h"

#include <QTemporaryDir>
#include <QTest>

using OptionalBool = std::optional<bool>;
// Registers the optional bool so it can be a data column fetched with QFETCH.
Q_DECLARE_METATYPE(OptionalBool)

class TestThemePreference : public QObject
{
    Q_OBJECT

private slots:
    void initial_data();
    void initial();
    void toggleStoresTheOther();
};

void TestThemePreference::initial_data()
{
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<OptionalBool>("system");
    QTest::addColumn<QString>("theme");
    QTest::newRow("first start, dark desktop") << "" << OptionalBool(true) << "dark";
    QTest::newRow("first start, light desktop") << "" << OptionalBool(false) << "light";
    QTest::newRow("first start, unknown") << "" << OptionalBool() << "light";
    QTest::newRow("stored light wins") << "light" << OptionalBool(true) << "light";
    QTest::newRow("stored dark wins") << "dark" << OptionalBool(false) << "dark";
    // An unrecognised stored value is ignored, so the dark desktop decides.
    QTest::newRow("stored garbage") << "purple" << OptionalBool(true) << "dark";
}

void TestThemePreference::initial()
{
    QFETCH(QString, stored);
    QFETCH(OptionalBool, system);
    QFETCH(QString, theme);
    QTemporaryDir dir;
    LocalStore store(dir.filePath("store.ini"));
    if (!stored.isEmpty())
        store.setValue("vp-theme", stored);
    QCOMPARE(ThemePreference::initial(store, system), theme);
    // The choice is stored even when it came from the desktop rather than the store.
    QCOMPARE(store.value("vp-theme"), std::optional<QString>(theme));
}

void TestThemePreference::toggleStoresTheOther()
{
    QTemporaryDir dir;
    LocalStore store(dir.filePath("store.ini"));
    // Toggling from light gives dark and stores it; the tooltip for dark offers light.
    QCOMPARE(ThemePreference::toggle(store, "light"), QStringLiteral("dark"));
    QCOMPARE(store.value("vp-theme"), std::optional<QString>("dark"));
    QCOMPARE(ThemePreference::toggleTooltip("dark"), QStringLiteral("Switch to light mode"));
    QCOMPARE(ThemePreference::toggle(store, "dark"), QStringLiteral("light"));
    QCOMPARE(ThemePreference::toggleTooltip("light"), QStringLiteral("Switch to dark mode"));
}

QTEST_GUILESS_MAIN(TestThemePreference)
#include "tst_theme_preference.moc"
