/*
 * Builds the process-wide Theme singleton that QML reads, holding six ToneColors objects, each
 * with a light and a dark colour set. create loads the design fonts and hands QML the shared
 * instance under C++ ownership; setDark pushes the mode to every tone. Reduced motion is the
 * platform preference read once at construction unless an override is set, and both setters emit
 * only when the effective value changes.
 */
#include "shell/design/theme.h"

#include "shell/design/design_fonts.h"
#include "shell/design/motion_preference.h"

#include <QFontDatabase>

namespace {

// Alpha is a fraction scaled to 0–255, so 0.16 becomes qRound(40.8) = 41.
QColor rgba(int r, int g, int b, double alpha)
{
    return QColor(r, g, b, qRound(alpha * 255));
}

} // namespace

ToneColors::ToneColors(QString name, Set light, Set dark, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_lightSet(std::move(light))
    , m_darkSet(std::move(dark))
{}

void ToneColors::setDark(bool dark)
{
    // The early return makes `changed` fire only on a real switch of mode.
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit changed();
}

Theme::Theme()
    : m_platformReducedMotion(platformPrefersReducedMotion())
{
    const QColor white(0xffffff);
    // Light tints are opaque; dark ones are translucent so they sit on any dark surface.
    m_primary = new ToneColors(
        QStringLiteral("primary"),
        {QColor(0x2563eb), QColor(0x1d4ed8), QColor(0x1e40af), white, QColor(0xeef4ff),
         QColor(0xdfe9fe), QColor(0x1d4ed8), QColor(0xbcd3fb)},
        {QColor(0x2f6fed), QColor(0x3b82f6), QColor(0x2563eb), white, rgba(59, 130, 246, 0.16),
         rgba(59, 130, 246, 0.26), QColor(0x93bbfb), rgba(96, 165, 250, 0.40)},
        this);
    m_success = new ToneColors(
        QStringLiteral("success"),
        {QColor(0x16a34a), QColor(0x15803d), QColor(0x166534), white, QColor(0xecfdf3),
         QColor(0xd7f7e3), QColor(0x15803d), QColor(0xb5e8c8)},
        {QColor(0x16a34a), QColor(0x1fb457), QColor(0x15803d), white, rgba(34, 197, 94, 0.15),
         rgba(34, 197, 94, 0.24), QColor(0x6ee7a0), rgba(74, 222, 128, 0.36)},
        this);
    m_warning = new ToneColors(
        QStringLiteral("warning"),
        {QColor(0xd97706), QColor(0xb45309), QColor(0x92400e), white, QColor(0xfff8eb),
         QColor(0xfdecc8), QColor(0xb45309), QColor(0xf5d58e)},
        {QColor(0xd97706), QColor(0xe8890f), QColor(0xb45309), white, rgba(245, 158, 11, 0.15),
         rgba(245, 158, 11, 0.24), QColor(0xfbc05a), rgba(251, 191, 36, 0.36)},
        this);
    m_danger = new ToneColors(
        QStringLiteral("danger"),
        {QColor(0xdc2626), QColor(0xb91c1c), QColor(0x991b1b), white, QColor(0xfef2f2),
         QColor(0xfde2e2), QColor(0xb91c1c), QColor(0xf6c2c2)},
        {QColor(0xdc2626), QColor(0xe83b3b), QColor(0xb91c1c), white, rgba(239, 68, 68, 0.15),
         rgba(239, 68, 68, 0.25), QColor(0xfca5a5), rgba(248, 113, 113, 0.40)},
        this);
    m_neutral = new ToneColors(
        QStringLiteral("neutral"),
        {QColor(0x64748b), QColor(0x475569), QColor(0x334155), white, QColor(0xf1f4f8),
         QColor(0xe4e9f0), QColor(0x475569), QColor(0xdde3eb)},
        {QColor(0x64748b), QColor(0x74849b), QColor(0x52607a), white, rgba(148, 163, 184, 0.14),
         rgba(148, 163, 184, 0.22), QColor(0xb6c2d3), rgba(148, 163, 184, 0.30)},
        this);
    // Marks what is playing or in focus beside a selection (blue): violet.
    m_accent = new ToneColors(
        QStringLiteral("accent"),
        {QColor(0x7c3aed), QColor(0x6d28d9), QColor(0x5b21b6), white, QColor(0xf5f0ff),
         QColor(0xebe1fe), QColor(0x6d28d9), QColor(0xd5c2fb)},
        {QColor(0x7c3aed), QColor(0x8b5cf6), QColor(0x6d28d9), white, rgba(139, 92, 246, 0.17),
         rgba(139, 92, 246, 0.27), QColor(0xc4b5fd), rgba(167, 139, 250, 0.42)},
        this);
}

Theme *Theme::instance()
{
    // Created on first use and never deleted, so it outlives every engine it is handed to.
    static Theme *theme = new Theme;
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    // Any view that reads the theme draws with the design fonts, so they are loaded first.
    DesignFonts::load();
    // Every engine receives this same instance, and CppOwnership keeps an engine from deleting it
    // when that engine is destroyed.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void Theme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    // The tones switch before darkChanged is emitted, so handlers of darkChanged see them already
    // in the new mode.
    for (ToneColors *t : {m_primary, m_success, m_warning, m_danger, m_neutral, m_accent})
        t->setDark(dark);
    emit darkChanged();
}

bool Theme::reducedMotion() const
{
    // A set override wins even when it equals the platform value; only resetReducedMotion falls
    // back to the value read at construction.
    return m_reducedMotionOverride.value_or(m_platformReducedMotion);
}

void Theme::setReducedMotion(bool reduced)
{
    // Comparing the effective value before and after means an override equal to the current value
    // emits nothing.
    const bool was = reducedMotion();
    m_reducedMotionOverride = reduced;
    if (was != reducedMotion())
        emit reducedMotionChanged();
}

void Theme::resetReducedMotion()
{
    const bool was = reducedMotion();
    m_reducedMotionOverride.reset();
    if (was != reducedMotion())
        emit reducedMotionChanged();
}

ToneColors *Theme::tone(const QString &name) const
{
    // Names match case-insensitively with aliases, so "Error" gives danger; any unknown or empty
    // name falls back to neutral.
    const QString n = name.toLower();
    if (n == u"primary" || n == u"blue" || n == u"info")
        return m_primary;
    if (n == u"success" || n == u"green")
        return m_success;
    if (n == u"warning" || n == u"amber")
        return m_warning;
    if (n == u"danger" || n == u"red" || n == u"error")
        return m_danger;
    if (n == u"accent" || n == u"violet" || n == u"purple")
        return m_accent;
    return m_neutral;
}

QString Theme::monoFontFamily() const
{
    // The family comes from the system's fixed-pitch font, not from the design fonts.
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}
