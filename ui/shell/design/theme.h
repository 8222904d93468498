/*
 * Publishes the console's visual tokens as QML properties. ToneColors keeps a light and a dark Set
 * for one tone and answers each colour from whichever set its dark flag picks. Theme is the
 * singleton whose surface, line, text and video colours are worked out from its own dark flag on
 * every read. Its sizes, spacing, type scale and durations are fixed members. Theme colours notify
 * through darkChanged, and each tone notifies through its own changed signal, so a switch of mode
 * must reach both for every binding to refresh.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

// The colours of one tone (primary, success, warning, danger, neutral, accent) in the current
// theme.
// One object per tone lives as long as the theme; its colours change with light and dark.
class ToneColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read the tones from Theme")
    Q_PROPERTY(QString name READ name CONSTANT)
    // Filled backgrounds (buttons, dots) and their hovered and pressed forms.
    Q_PROPERTY(QColor solid READ solid NOTIFY changed)
    Q_PROPERTY(QColor solidHover READ solidHover NOTIFY changed)
    Q_PROPERTY(QColor solidPressed READ solidPressed NOTIFY changed)
    // Text and icons drawn on the solid colour.
    Q_PROPERTY(QColor onSolid READ onSolid NOTIFY changed)
    // A light tint behind badges, banners and tinted boxes, and its hovered form.
    Q_PROPERTY(QColor soft READ soft NOTIFY changed)
    Q_PROPERTY(QColor softHover READ softHover NOTIFY changed)
    // Text in the tone on the page and on the soft tint.
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    // Outlines of tinted boxes and outlined buttons.
    Q_PROPERTY(QColor border READ border NOTIFY changed)

public:
    // One palette's eight colours for a tone; a ToneColors holds one Set for light and one for
    // dark and answers every getter from the same Set, never mixing the two.
    struct Set
    {
        // QColor default-constructs as invalid, so a field left out of a Set's brace initialiser
        // reaches QML as an invalid colour rather than black.
        QColor solid, solidHover, solidPressed, onSolid, soft, softHover, text, border;
    };

    // No dark flag is passed in and m_dark starts false, so the light set is answered until
    // setDark(true). The name is fixed for the object's life, matching the CONSTANT name property.
    ToneColors(QString name, Set light, Set dark, QObject *parent);

    QString name() const { return m_name; }
    // Every colour getter reads through current(), so a QML binding on any of them moves to the
    // other set only when changed is emitted after the flag flips.
    QColor solid() const { return current().solid; }
    QColor solidHover() const { return current().solidHover; }
    QColor solidPressed() const { return current().solidPressed; }
    QColor onSolid() const { return current().onSolid; }
    QColor soft() const { return current().soft; }
    QColor softHover() const { return current().softHover; }
    QColor text() const { return current().text; }
    QColor border() const { return current().border; }

    // All eight colour properties share the one changed signal, so a single emission refreshes
    // every binding on this tone at once.
    void setDark(bool dark);

signals:
    void changed();

private:
    // Picks the set by reference with no copy: m_dark true gives m_darkSet, false gives
    // m_lightSet.
    const Set &current() const { return m_dark ? m_darkSet : m_lightSet; }

    QString m_name;
    Set m_lightSet;
    Set m_darkSet;
    bool m_dark = false;
};

// The console's visual tokens: light and dark palettes, tones, surfaces, text levels, radii,
// spacing, type scale and motion. The shell decides `dark`; `reducedMotion` follows the
// platform unless set (tests and the snapshot tool set it).
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion RESET resetReducedMotion
                   NOTIFY reducedMotionChanged)

    // Surfaces, from the page background up to popups.
    Q_PROPERTY(QColor window READ window NOTIFY darkChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY darkChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY darkChanged)
    Q_PROPERTY(QColor sunken READ sunken NOTIFY darkChanged)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY darkChanged)
    Q_PROPERTY(QColor hover READ hover NOTIFY darkChanged)
    Q_PROPERTY(QColor selected READ selected NOTIFY darkChanged)
    Q_PROPERTY(QColor backdrop READ backdrop NOTIFY darkChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY darkChanged)
    // Lines.
    Q_PROPERTY(QColor border READ border NOTIFY darkChanged)
    Q_PROPERTY(QColor borderStrong READ borderStrong NOTIFY darkChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY darkChanged)
    // Text levels.
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY darkChanged)
    Q_PROPERTY(QColor textSubtle READ textSubtle NOTIFY darkChanged)
    Q_PROPERTY(QColor textDisabled READ textDisabled NOTIFY darkChanged)

    // Over live video, which stays dark in either theme: the picture's ground, texts by level,
    // the translucent scrim behind overlays and its edge, the amber warning strip, the live dot.
    Q_PROPERTY(QColor videoGround READ videoGround NOTIFY darkChanged)
    Q_PROPERTY(QColor viewerGround READ viewerGround NOTIFY darkChanged)
    Q_PROPERTY(QColor videoTextStrong READ videoTextStrong NOTIFY darkChanged)
    Q_PROPERTY(QColor videoText READ videoText NOTIFY darkChanged)
    Q_PROPERTY(QColor videoTextMuted READ videoTextMuted NOTIFY darkChanged)
    Q_PROPERTY(QColor videoTextSubtle READ videoTextSubtle NOTIFY darkChanged)
    Q_PROPERTY(QColor videoInfo READ videoInfo NOTIFY darkChanged)
    Q_PROPERTY(QColor videoError READ videoError NOTIFY darkChanged)
    Q_PROPERTY(QColor videoLive READ videoLive NOTIFY darkChanged)
    Q_PROPERTY(QColor videoScrim READ videoScrim NOTIFY darkChanged)
    Q_PROPERTY(QColor videoScrimEdge READ videoScrimEdge NOTIFY darkChanged)
    Q_PROPERTY(QColor videoWarningGround READ videoWarningGround NOTIFY darkChanged)
    Q_PROPERTY(QColor videoWarningIcon READ videoWarningIcon NOTIFY darkChanged)
    Q_PROPERTY(QColor videoWarningText READ videoWarningText NOTIFY darkChanged)

    // The two ends of the dashboard's productive-focus ring.
    Q_PROPERTY(QColor focusRingStart READ focusRingStart NOTIFY darkChanged)
    Q_PROPERTY(QColor focusRingEnd READ focusRingEnd NOTIFY darkChanged)

    // Tones.
    Q_PROPERTY(ToneColors *primary READ primary CONSTANT)
    Q_PROPERTY(ToneColors *success READ success CONSTANT)
    Q_PROPERTY(ToneColors *warning READ warning CONSTANT)
    Q_PROPERTY(ToneColors *danger READ danger CONSTANT)
    Q_PROPERTY(ToneColors *neutral READ neutral CONSTANT)
    Q_PROPERTY(ToneColors *accent READ accent CONSTANT)

    // Type.
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily MEMBER m_iconFontFamily CONSTANT)
    Q_PROPERTY(QString monoFontFamily READ monoFontFamily CONSTANT)
    Q_PROPERTY(int fontSizeCaption MEMBER m_fontSizeCaption CONSTANT)
    Q_PROPERTY(int fontSizeSmall MEMBER m_fontSizeSmall CONSTANT)
    Q_PROPERTY(int fontSizeBody MEMBER m_fontSizeBody CONSTANT)
    Q_PROPERTY(int fontSizeLarge MEMBER m_fontSizeLarge CONSTANT)
    Q_PROPERTY(int fontSizeTitle MEMBER m_fontSizeTitle CONSTANT)
    Q_PROPERTY(int fontSizeHeading MEMBER m_fontSizeHeading CONSTANT)
    Q_PROPERTY(int fontSizeDisplay MEMBER m_fontSizeDisplay CONSTANT)

    // Spacing scale, radii and control heights (pixels).
    Q_PROPERTY(int spacingXs MEMBER m_spacingXs CONSTANT)
    Q_PROPERTY(int spacingSm MEMBER m_spacingSm CONSTANT)
    Q_PROPERTY(int spacingMd MEMBER m_spacingMd CONSTANT)
    Q_PROPERTY(int spacingLg MEMBER m_spacingLg CONSTANT)
    Q_PROPERTY(int spacingXl MEMBER m_spacingXl CONSTANT)
    Q_PROPERTY(int spacingXxl MEMBER m_spacingXxl CONSTANT)
    Q_PROPERTY(int radiusSm MEMBER m_radiusSm CONSTANT)
    Q_PROPERTY(int radiusMd MEMBER m_radiusMd CONSTANT)
    Q_PROPERTY(int radiusLg MEMBER m_radiusLg CONSTANT)
    Q_PROPERTY(int controlHeight MEMBER m_controlHeight CONSTANT)
    Q_PROPERTY(int controlHeightSmall MEMBER m_controlHeightSmall CONSTANT)
    Q_PROPERTY(int focusRingWidth MEMBER m_focusRingWidth CONSTANT)

    // Motion (milliseconds, pixels).
    Q_PROPERTY(int durationFast MEMBER m_durationFast CONSTANT)
    Q_PROPERTY(int durationNormal MEMBER m_durationNormal CONSTANT)
    Q_PROPERTY(int durationSlow MEMBER m_durationSlow CONSTANT)
    Q_PROPERTY(int pulseDuration MEMBER m_pulseDuration CONSTANT)
    Q_PROPERTY(int spinDuration MEMBER m_spinDuration CONSTANT)
    Q_PROPERTY(int fadeUpDuration MEMBER m_fadeUpDuration CONSTANT)
    Q_PROPERTY(int fadeUpDistance MEMBER m_fadeUpDistance CONSTANT)

public:
    // The process's theme, shared by every engine and window. (Qt 6.4 would build a separate
    // singleton per engine for a default-constructible class instead of calling create().)
    static Theme *instance();
    // Factory QML calls for the singleton. The engine arguments are unnamed and so unused, which
    // means the object handed out cannot depend on which engine asks.
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool isDark() const { return m_dark; }
    // Every surface, line, text and video colour declares darkChanged as its notify signal, so one
    // change of this flag re-evaluates all of them. The tones are separate objects and update
    // through their own changed signal.
    void setDark(bool dark);

    // The optional override tells "never set" apart from "set to false". resetReducedMotion is the
    // property's RESET function, so assigning undefined to reducedMotion in QML drops the
    // override.
    bool reducedMotion() const;
    void setReducedMotion(bool reduced);
    void resetReducedMotion();

    // The tone for a name: primary/blue/info, success/green, warning/amber,
    // danger/red/error, accent/violet/purple, neutral/grey/gray; anything else is neutral.
    Q_INVOKABLE ToneColors *tone(const QString &name) const;

    // Surface colours are computed from m_dark on each read rather than stored, so a getter can't
    // answer a colour from the previous mode. In light mode panel, raised and sidebar give the
    // same value, and they differ only in dark mode.
    QColor window() const { return m_dark ? QColor(0x0b1120) : QColor(0xf4f6fa); }
    QColor panel() const { return m_dark ? QColor(0x111a2b) : QColor(0xffffff); }
    QColor raised() const { return m_dark ? QColor(0x172236) : QColor(0xffffff); }
    QColor sunken() const { return m_dark ? QColor(0x0d1524) : QColor(0xf7f9fc); }
    // In dark mode sidebar and sunken give the same value, while in light mode sidebar matches
    // panel.
    QColor sidebar() const { return m_dark ? QColor(0x0d1524) : QColor(0xffffff); }
    QColor hover() const { return m_dark ? QColor(0x1b2740) : QColor(0xf1f4f9); }
    QColor selected() const { return m_dark ? QColor(0x1a2d52) : QColor(0xeaf1fe); }
    QColor backdrop() const
    {
        // Translucent colours pass alpha as the fourth fromRgbF argument: 0.66 in dark against
        // 0.42 in light, so the dimming behind a popup is heavier on the dark page.
        return m_dark ? QColor::fromRgbF(0.01f, 0.03f, 0.07f, 0.66f)
                      : QColor::fromRgbF(0.06f, 0.09f, 0.16f, 0.42f);
    }
    QColor shadow() const
    {
        // Dark uses pure black at 0.45 alpha; light uses a tinted colour at only 0.10, since a
        // faint shadow already shows on a pale surface.
        return m_dark ? QColor::fromRgbF(0.f, 0.f, 0.f, 0.45f)
                      : QColor::fromRgbF(0.06f, 0.09f, 0.16f, 0.10f);
    }
    QColor border() const { return m_dark ? QColor(0x243149) : QColor(0xe3e8ef); }
    QColor borderStrong() const { return m_dark ? QColor(0x34435f) : QColor(0xcbd4e1); }
    // The focus ring switches value with the mode so it stays visible on either page background.
    QColor focusRing() const { return m_dark ? QColor(0x60a5fa) : QColor(0x2563eb); }
    QColor text() const { return m_dark ? QColor(0xe6ebf2) : QColor(0x0f172a); }
    QColor textMuted() const { return m_dark ? QColor(0xa9b5c7) : QColor(0x475569); }
    QColor textSubtle() const { return m_dark ? QColor(0x8290a6) : QColor(0x64748b); }
    QColor textDisabled() const { return m_dark ? QColor(0x56637a) : QColor(0xa3afc0); }

    // Of the video colours only this one reads m_dark. The rest, and the two focus-ring ends, are
    // fixed values that still declare darkChanged, which only re-reads the same colour.
    QColor videoGround() const { return m_dark ? QColor(0x0b1220) : QColor(0x111827); }
    QColor viewerGround() const { return QColor(0x05070c); }
    QColor videoTextStrong() const { return QColor(0xf1f5f9); }
    QColor videoText() const { return QColor(0xe2e8f0); }
    QColor videoTextMuted() const { return QColor(0xcbd5e1); }
    QColor videoTextSubtle() const { return QColor(0x94a3b8); }
    QColor videoInfo() const { return QColor(0x93c5fd); }
    QColor videoError() const { return QColor(0xfca5a5); }
    QColor videoLive() const { return QColor(0xef4444); }
    // The scrim's 0.72 alpha is fixed, because the video underneath stays dark in either theme.
    QColor videoScrim() const { return QColor::fromRgbF(0.02f, 0.04f, 0.08f, 0.72f); }
    QColor videoScrimEdge() const { return QColor::fromRgbF(1.f, 1.f, 1.f, 0.10f); }
    // The warning strip's ground is translucent at 0.85, so a little of the picture shows through
    // behind its icon and text.
    QColor videoWarningGround() const { return QColor::fromRgbF(0.47f, 0.21f, 0.02f, 0.85f); }
    QColor videoWarningIcon() const { return QColor(0xfde68a); }
    QColor videoWarningText() const { return QColor(0xfef3c7); }
    QColor focusRingStart() const { return QColor(0x22c55e); }
    QColor focusRingEnd() const { return QColor(0x06b6d4); }

    // The tone properties are CONSTANT: QML receives the same object for the theme's life and sees
    // colour changes through that object's changed signal, never through a new pointer.
    ToneColors *primary() const { return m_primary; }
    ToneColors *success() const { return m_success; }
    ToneColors *warning() const { return m_warning; }
    ToneColors *danger() const { return m_danger; }
    ToneColors *neutral() const { return m_neutral; }
    ToneColors *accent() const { return m_accent; }

    // Read through a function, unlike fontFamily and iconFontFamily, which are fixed members.
    QString monoFontFamily() const;

signals:
    void darkChanged();
    void reducedMotionChanged();

private:
    // The constructor is private, so only Theme's own static members, such as instance() and
    // create(), can make one.
    Theme();

    // Starts in light mode until the shell sets dark.
    bool m_dark = false;
    // Empty means no override has been set.
    std::optional<bool> m_reducedMotionOverride;
    bool m_platformReducedMotion = false;

    // Not initialised here, so the constructor must set all six; the getters return the pointers
    // as they are, with no null check.
    ToneColors *m_primary;
    ToneColors *m_success;
    ToneColors *m_warning;
    ToneColors *m_danger;
    ToneColors *m_neutral;
    ToneColors *m_accent;

    // Only family names are stored. When a family is not installed, Qt's font matching substitutes
    // another.
    QString m_fontFamily = QStringLiteral("Inter");
    QString m_iconFontFamily = QStringLiteral("Material Icons");
    // The type scale rises from 11 to 28 in steps that widen toward the top: 1, 1, 2, 2, 5, 6.
    int m_fontSizeCaption = 11;
    int m_fontSizeSmall = 12;
    int m_fontSizeBody = 13;
    int m_fontSizeLarge = 15;
    int m_fontSizeTitle = 17;
    int m_fontSizeHeading = 22;
    int m_fontSizeDisplay = 28;

    // Spacing steps are multiples of 4, from 4 to 32, with 12 between 8 and 16 for in-between
    // gaps.
    int m_spacingXs = 4;
    int m_spacingSm = 8;
    int m_spacingMd = 12;
    int m_spacingLg = 16;
    int m_spacingXl = 24;
    int m_spacingXxl = 32;
    int m_radiusSm = 6;
    int m_radiusMd = 8;
    int m_radiusLg = 12;
    // The small control is 6 pixels shorter than the normal one: 30 against 36.
    int m_controlHeight = 36;
    int m_controlHeightSmall = 30;
    int m_focusRingWidth = 2;

    // Durations are in milliseconds and CONSTANT, so they don't change with reducedMotion; a view
    // that honours reducedMotion must shorten or skip its animation itself.
    int m_durationFast = 120;
    int m_durationNormal = 200;
    int m_durationSlow = 320;
    // Pulse and spin lengths are far longer than durationSlow, so they can't be used in place of
    // the transition durations.
    int m_pulseDuration = 1400;
    int m_spinDuration = 800;
    int m_fadeUpDuration = 360;
    int m_fadeUpDistance = 10;
};
