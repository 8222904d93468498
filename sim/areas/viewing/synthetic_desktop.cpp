/*
 * Paints a simulated workstation screen and keeps the remote-control state that the picture shows.
 * applyInput() changes the pointer, clicks, scroll position and typed text under m_stateMutex.
 * paint() copies that state under the same lock and gives new ripples the frame's time. Then,
 * under m_paintMutex, it copies a background cached per size (wallpaper, taskbar icons, names) and
 * draws the drifting windows, the clock, the ripples and the pointer on top. Text is drawn only
 * inside a GUI application and on frames at least 120 pixels high; otherwise grey bars stand for
 * the words.
 */
#include "areas/viewing/synthetic_desktop.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstring>

namespace sim {

namespace {

// Only the last 2000 typed characters are kept, so endless typing cannot grow the text that each
// frame copies and wraps.
constexpr qsizetype maxTypedChars = 2000;
// At most 8 ripples are kept at once; the oldest clicks are dropped first.
constexpr int maxRipples = 8;
// A ripple grows and fades over 700 ms, and then paint() removes it.
constexpr qint64 rippleMs = 700;

const QString editorText = QStringLiteral(
    "Quarterly operations review - draft\n"
    "\n"
    "1. Ticket backlog is down 14% since the last review; most of the gain came from the new "
    "triage rota and the shared runbook for password resets.\n"
    "2. Average first response time: 38 minutes (target 45).\n"
    "3. Two laptops are waiting for replacement batteries; the order went out on Monday.\n"
    "4. Next steps: move the build agents to the new cluster, retire the old file share, and "
    "write up the on-call handbook before the holidays.\n"
    "\n"
    "Open questions for the team meeting:\n"
    "- Do we keep the Friday deploy freeze?\n"
    "- Who owns the printer fleet after the move?\n");

// Text drawing needs a GUI application (fonts); a plain core application gets the shapes only.
bool canDrawText()
{
    // qobject_cast gives null for a plain QCoreApplication and also when no application exists, so
    // in both cases no text is drawn.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

struct Layout
{
    QRectF editor;
    QRectF chart;
    QRectF messages;
    qreal titleHeight = 0;
    qreal taskbarHeight = 0;
};

// Positions the three windows as fractions of the frame, so any size works. ms only moves them
// through slow sine and cosine drifts; the bar heights do not depend on it.
Layout layoutFor(const QSize &size, qint64 ms)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const double t = double(ms) / 1000.0;
    Layout l;
    // At 720 pixels high the taskbar is round(32.4) = 32 and the title bar round(23.04) = 23; the
    // minimums of 6 and 4 keep both visible on tiny frames.
    l.taskbarHeight = qMax<qreal>(6, std::round(h * 0.045));
    l.titleHeight = qMax<qreal>(4, std::round(h * 0.032));
    // The windows drift a little so the picture is never still.
    l.editor = QRectF(w * (0.04 + 0.015 * std::sin(t / 5.0)), h * 0.09, w * 0.50, h * 0.58);
    l.chart = QRectF(w * 0.57, h * (0.08 + 0.02 * std::sin(t / 3.0)), w * 0.38, h * 0.40);
    l.messages = QRectF(w * (0.60 + 0.03 * std::cos(t / 4.0)), h * 0.56, w * 0.30, h * 0.30);
    return l;
}

void drawWindowFrame(QPainter &p, const QRectF &r, qreal titleHeight, const QColor &accent,
                     const QString &title, bool text)
{
    // A shadow along the right and bottom edges only: blending under the whole window would
    // cost more than the rest of the frame.
    const QColor shadow(0, 0, 0, 60);
    // Strips 3 pixels wide, pushed 3 pixels in from the corner, so they read as a shadow cast down
    // and to the right.
    p.fillRect(QRectF(r.right(), r.top() + 3, 3, r.height()), shadow);
    p.fillRect(QRectF(r.left() + 3, r.bottom(), r.width() - 3, 3), shadow);
    p.fillRect(r, QColor(250, 250, 252));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), titleHeight), accent);
    const qreal dot = titleHeight * 0.36;
    // Three light squares in the title bar, each one 0.9 title heights further left than the one
    // before.
    for (int i = 0; i < 3; ++i) {
        p.fillRect(
            QRectF(r.right() - (i + 1) * titleHeight * 0.9, r.top() + titleHeight * 0.32, dot, dot),
            QColor(255, 255, 255, 170));
    }
    // Titles in a bar shorter than 8 pixels would be unreadable, so they are skipped there.
    if (text && titleHeight >= 8) {
        p.setPen(Qt::white);
        p.drawText(QRectF(r.left() + titleHeight * 0.4, r.top(), r.width() * 0.7, titleHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, title);
    }
}

} // namespace

SyntheticDesktop::SyntheticDesktop(QString machineName, QString employeeName)
    : m_machineName(std::move(machineName))
    , m_employeeName(std::move(employeeName))
    , m_textAvailable(canDrawText())
{}

QPointF SyntheticDesktop::pointer() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_state.pointer;
}

QString SyntheticDesktop::typedText() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_state.typed;
}

void SyntheticDesktop::applyInput(const QJsonObject &message)
{
    // A missing or non-string "type" reads as empty and matches no branch, so such a message
    // changes nothing.
    const QString type = message.value(QLatin1String("type")).toString();
    // Turns a field into a 0–1 fraction. Non-numbers, NaN and infinities keep the fallback, which
    // is the current position; other values are clamped, so 1.7 becomes 1 and −0.2 becomes 0.
    const auto fraction = [&message](const char *key, double fallback) {
        const QJsonValue value = message.value(QLatin1String(key));
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fallback;
        return qBound(0.0, value.toDouble(), 1.0);
    };

    QMutexLocker lock(&m_stateMutex);
    if (type == u"move" || type == u"down" || type == u"up") {
        // Down and up also move the pointer first, so the click and its ripple land at the
        // coordinates the message gives.
        m_state.pointer = {fraction("x", m_state.pointer.x()), fraction("y", m_state.pointer.y())};
        if (type == u"down") {
            m_state.buttonDown = true;
            // startedMs −1 means the ripple has not been shown yet. paint() stamps it with the
            // first frame's time, so a click that arrives between frames still shows its full 700
            // ms.
            m_state.ripples.append({m_state.pointer, -1});
            while (m_state.ripples.size() > maxRipples)
                m_state.ripples.removeFirst();
        } else if (type == u"up") {
            m_state.buttonDown = false;
        }
    } else if (type == u"wheel") {
        // A missing deltaY reads as 0. Every 100 units scroll one line back, and the total stays
        // within 0–40 lines: deltaY 250 adds 2.5.
        const double dy = message.value(QLatin1String("deltaY")).toDouble();
        if (std::isfinite(dy))
            m_state.scroll = qBound(0.0, m_state.scroll + dy / 100.0, 40.0);
    } else if (type == u"keydown") {
        const QString key = message.value(QLatin1String("key")).toString();
        // Only Enter, Backspace, Tab and single printable characters change the text. Names such
        // as "Shift" or "ArrowLeft" are longer than one character and fall through, and keyup
        // never reaches this branch.
        if (key == u"Enter")
            m_state.typed += QLatin1Char('\n');
        else if (key == u"Backspace")
            m_state.typed.chop(1);
        else if (key == u"Tab")
            m_state.typed += QStringLiteral("    ");
        else if (key.size() == 1 && key.at(0).isPrint())
            m_state.typed += key;
        if (m_state.typed.size() > maxTypedChars)
            m_state.typed = m_state.typed.right(maxTypedChars);
    }
}

void SyntheticDesktop::ensureBackground(const QSize &size)
{
    // A default QImage has an empty size and paint() skips null targets, so the first paint always
    // builds the cache, and it is built again only when the frame size changes.
    if (m_background.size() == size)
        return;
    // RGB32 is the format paint() expects its targets in, which lets it copy this image with a
    // single memcpy.
    m_background = QImage(size, QImage::Format_RGB32);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(24, 54, 98));
    sky.setColorAt(0.55, QColor(48, 102, 150));
    sky.setColorAt(1, QColor(18, 120, 128));
    p.fillRect(QRectF(0, 0, w, h), sky);
    for (int i = 0; i < 4; ++i) {
        const QPointF centre(w * (0.15 + 0.25 * i), h * (0.75 - 0.12 * (i % 2)));
        QRadialGradient glow(centre, h * (0.35 - 0.04 * i));
        glow.setColorAt(0, QColor(255, 255, 255, 38));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, 0, w, h), glow);
    }

    // The taskbar without its clock.
    const Layout l = layoutFor(size, 0);
    const QRectF bar(0, h - l.taskbarHeight, w, l.taskbarHeight);
    p.fillRect(bar, QColor(20, 24, 32, 235));
    const qreal icon = l.taskbarHeight * 0.62;
    const qreal gap = l.taskbarHeight * 0.19;
    p.fillRect(QRectF(gap * 2, bar.top() + gap, icon, icon), QColor(64, 156, 255));
    const QColor apps[] = {QColor(240, 180, 60), QColor(90, 200, 120), QColor(220, 90, 90),
                           QColor(160, 120, 230)};
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRectF(gap * 4 + icon * (1.5 + 1.4 * i), bar.top() + gap, icon, icon), apps[i]);
    }

    // The same condition paint() uses, so the names and the window text are either both drawn or
    // both left out.
    if (m_textAvailable && h >= 120) {
        QFont font;
        font.setPixelSize(qMax(9, int(h / 38)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 220));
        const QString who = m_employeeName.isEmpty()
                                ? m_machineName
                                : m_machineName + QStringLiteral(" · ") + m_employeeName;
        p.drawText(QRectF(w * 0.04, h * 0.015, w * 0.9, h * 0.06), Qt::AlignLeft | Qt::AlignVCenter,
                   who);
    }
}

void SyntheticDesktop::paint(QImage &target, qint64 elapsedMs)
{
    if (target.isNull())
        return;
    // Painting works from a copy, so the milliseconds spent drawing do not hold m_stateMutex and
    // block applyInput() on the service's thread.
    State state;
    {
        QMutexLocker lock(&m_stateMutex);
        // Clicks start rippling at the first frame that shows them.
        for (Ripple &ripple : m_state.ripples) {
            if (ripple.startedMs < 0)
                ripple.startedMs = elapsedMs;
        }
        // A ripple stamped in this same frame has age 0 and stays; only ripples older than
        // rippleMs go.
        m_state.ripples.removeIf(
            [elapsedMs](const Ripple &r) { return elapsedMs - r.startedMs > rippleMs; });
        state = m_state;
    }

    // Guards the background cache: sessions that share one desktop paint one at a time.
    QMutexLocker paintLock(&m_paintMutex);
    const QSize size = target.size();
    ensureBackground(size);
    // When format and row stride match, the whole cached image is one block copy. Otherwise
    // QPainter in Source mode replaces the target's pixels instead of blending over them.
    if (target.format() == m_background.format() &&
        target.bytesPerLine() == m_background.bytesPerLine()) {
        std::memcpy(target.bits(), m_background.constBits(), size_t(m_background.sizeInBytes()));
    } else {
        QPainter copy(&target);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(0, 0, m_background);
    }

    const qreal w = size.width();
    const qreal h = size.height();
    const double t = double(elapsedMs) / 1000.0;
    const Layout l = layoutFor(size, elapsedMs);
    const bool text = m_textAvailable && h >= 120;

    QPainter p(&target);
    QFont font;
    font.setPixelSize(qMax(8, int(h / 62)));
    p.setFont(font);
    // When text is false these metrics are never read, because the line height and character width
    // are derived from h instead.
    const QFontMetricsF metrics = text ? QFontMetricsF(font) : QFontMetricsF(QFont());

    // The editor: its text grows a few characters at a time and ends with what was typed.
    drawWindowFrame(p, l.editor, l.titleHeight, QColor(45, 98, 196),
                    QStringLiteral("Review notes.txt — Editor"), text);
    {
        const QRectF body = l.editor.adjusted(l.titleHeight * 0.5, l.titleHeight * 1.3,
                                              -l.titleHeight * 0.5, -l.titleHeight * 0.4);
        // The text types itself at one character every 70 ms and then stays complete for 60 more
        // steps (4.2 s) before it starts over. With 500 characters the cycle is 560 steps, or 39.2
        // s.
        const int cycle = int(editorText.size()) + 60;
        const int shown = qMin(int(editorText.size()), int((elapsedMs / 70) % cycle));
        QString content = editorText.left(shown) + state.typed;
        // The caret is shown in every other half second.
        if ((elapsedMs / 500) % 2 == 0)
            content += QLatin1Char('|'); // the caret blinks
        const qreal lineHeight = text ? metrics.lineSpacing() : qMax<qreal>(3, h / 60);
        const qreal charWidth = text ? metrics.averageCharWidth() : lineHeight * 0.5;
        // Wraps by character count, not by word. The count comes from the average character width,
        // less 2 for a margin, and is at least 8.
        const int perLine = qMax(8, int(body.width() / qMax<qreal>(1, charWidth)) - 2);
        QStringList lines;
        for (const QString &paragraph : content.split(QLatin1Char('\n'))) {
            // An empty paragraph still adds a blank line; the loop below adds nothing for it.
            if (paragraph.isEmpty())
                lines << QString();
            for (qsizetype at = 0; at < paragraph.size(); at += perLine)
                lines << paragraph.mid(at, perLine);
        }
        const int visible = qMax(1, int(body.height() / lineHeight));
        // The newest lines show; the wheel scrolls back.
        const int first = qMax(0, int(lines.size()) - visible - int(state.scroll));
        p.setPen(QColor(40, 44, 52));
        for (int i = 0; i < visible && first + i < lines.size(); ++i) {
            const QString &line = lines.at(first + i);
            const qreal y = body.top() + i * lineHeight;
            if (text) {
                p.drawText(QPointF(body.left(), y + metrics.ascent()), line);
            } else if (!line.isEmpty()) {
                // Without fonts, bars stand for the words.
                p.fillRect(QRectF(body.left(), y + lineHeight * 0.2, line.size() * charWidth,
                                  lineHeight * 0.5),
                           QColor(120, 126, 140));
            }
        }
    }

    // The chart: a line that keeps moving over bars that breathe.
    drawWindowFrame(p, l.chart, l.titleHeight, QColor(26, 140, 110),
                    QStringLiteral("Throughput — live"), text);
    {
        const QRectF body = l.chart.adjusted(l.titleHeight * 0.6, l.titleHeight * 1.5,
                                             -l.titleHeight * 0.6, -l.titleHeight * 0.6);
        const int bars = 12;
        const qreal barWidth = body.width() / bars;
        for (int i = 0; i < bars; ++i) {
            // Each bar's height mixes a moving wave with a fixed one per bar and is clamped to
            // 5–95% of the body.
            const double v = 0.35 + 0.3 * std::sin(t * 0.9 + i * 0.7) + 0.15 * std::sin(i * 1.9);
            const qreal bh = body.height() * qBound(0.05, v, 0.95);
            p.fillRect(QRectF(body.left() + i * barWidth + barWidth * 0.15, body.bottom() - bh,
                              barWidth * 0.7, bh),
                       QColor(170, 220, 205));
        }
        QPainterPath path;
        const int points = 48;
        for (int i = 0; i < points; ++i) {
            // x runs from 0 to 1 across the 48 points, so the line spans the whole body.
            const double x = double(i) / (points - 1);
            const double v =
                0.5 + 0.28 * std::sin(t * 1.7 + x * 9.0) + 0.12 * std::sin(t * 0.6 + x * 23.0);
            const QPointF pt(body.left() + x * body.width(), body.bottom() - v * body.height());
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(14, 110, 84), qMax<qreal>(1.0, h / 400)));
        p.drawPath(path);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    // A messages window with a progress bar that fills and starts again.
    drawWindowFrame(p, l.messages, l.titleHeight, QColor(150, 84, 196),
                    QStringLiteral("Team messages"), text);
    {
        const QRectF body = l.messages.adjusted(l.titleHeight * 0.6, l.titleHeight * 1.5,
                                                -l.titleHeight * 0.6, -l.titleHeight * 0.6);
        const qreal row = body.height() / 5;
        for (int i = 0; i < 3; ++i) {
            const QRectF bubble(body.left() + (i % 2 ? body.width() * 0.3 : 0),
                                body.top() + i * row * 1.2, body.width() * 0.7, row);
            p.fillRect(bubble, i % 2 ? QColor(226, 214, 246) : QColor(236, 238, 242));
            if (text) {
                static const QString said[] = {QStringLiteral("Build is green again"),
                                               QStringLiteral("Great, shipping at 3"),
                                               QStringLiteral("Notes are in the doc")};
                p.setPen(QColor(50, 50, 60));
                p.drawText(bubble.adjusted(row * 0.3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           said[i]);
            }
        }
        // The bar fills from empty to full every 12 seconds and then starts again.
        const double progress = std::fmod(t / 12.0, 1.0);
        const QRectF track(body.left(), body.bottom() - row * 0.5, body.width(), row * 0.35);
        p.fillRect(track, QColor(220, 222, 228));
        p.fillRect(QRectF(track.left(), track.top(), track.width() * progress, track.height()),
                   QColor(150, 84, 196));
    }

    // The taskbar clock.
    if (text) {
        const QRectF clock(w - w * 0.12, h - l.taskbarHeight, w * 0.11, l.taskbarHeight);
        p.setPen(Qt::white);
        // Wall-clock time, not elapsedMs, so two frames painted at the same elapsedMs can still
        // differ in the clock.
        p.drawText(clock, Qt::AlignVCenter | Qt::AlignRight,
                   QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    }

    // Click ripples, then the pointer on top of everything.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Scales ripples and the pointer with the frame height, never below 10 pixels: at 1080 pixels
    // high one unit is 24.
    const qreal unit = qMax<qreal>(10, h / 45);
    for (const Ripple &ripple : std::as_const(state.ripples)) {
        // age runs from 0 to 1 over rippleMs. The radius grows from 0.4 to 2.6 units while the
        // alpha falls from 255 to 0.
        const double age = double(elapsedMs - ripple.startedMs) / double(rippleMs);
        const QPointF at(ripple.at.x() * w, ripple.at.y() * h);
        const qreal radius = unit * (0.4 + 2.2 * age);
        p.setPen(QPen(QColor(255, 200, 40, int(255 * (1.0 - age))), qMax<qreal>(2, unit / 6)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, radius, radius);
    }
    const QPointF tip(state.pointer.x() * w, state.pointer.y() * h);
    QPolygonF arrow;
    // The outline is in units with the tip at the origin. It is scaled by 1.6 units and moved to
    // the pointer, so at 1080 pixels high it is about 43 pixels tall.
    arrow << QPointF(0, 0) << QPointF(0, 1.0) << QPointF(0.28, 0.78) << QPointF(0.46, 1.12)
          << QPointF(0.6, 1.05) << QPointF(0.42, 0.7) << QPointF(0.75, 0.7);
    for (QPointF &pt : arrow)
        pt = tip + pt * unit * 1.6;
    p.setPen(QPen(Qt::black, qMax<qreal>(1, unit / 10)));
    // The pointer is filled yellow while a button is held down.
    p.setBrush(state.buttonDown ? QColor(255, 220, 80) : QColor(Qt::white));
    p.drawPolygon(arrow);
}

} // namespace sim
