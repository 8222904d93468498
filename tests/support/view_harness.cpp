/*
 * Builds one QML view for tests and keeps it shown. load() and loadData() make a component on
 * m_engine, create() turns it into an object with initial properties, and place() either shows a
 * window root as it is or parents an item root into a window the harness makes. m_root owns the
 * view and m_ownWindow the window made for an item. close() and the destructor release the root
 * and then that window, and the engine, a member, is destroyed after both. Lookups start at the
 * window's content item whenever there is a window, and otherwise at the root item.
 */
#include "view_harness.h"

#include "quick_support.h"
#include "shell/design/design_fonts.h"
#include "shell/design/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QTest>
#include <QtMath>

ViewHarness::ViewHarness()
{
    DesignFonts::prepareEngine(m_engine);
}

ViewHarness::~ViewHarness()
{
    close();
}

void ViewHarness::close()
{
    // Resetting m_root first destroys the view while the window it is drawn in still exists.
    m_root.reset();
    m_ownWindow.reset();
}

QUrl ViewHarness::sourceUrl(const QString &source)
{
    // Three forms are tried in turn: a qrc: address as it is, an existing file as an absolute file
    // URL, and a dotted module with a type name mapped into qrc. For example,
    // "VeltraTeam.Design/DesignGallery" captures "VeltraTeam.Design" and "DesignGallery" and
    // becomes qrc:/VeltraTeam/Design/DesignGallery.qml.
    if (source.startsWith(u"qrc:"))
        return QUrl(source);
    if (QFileInfo::exists(source))
        return QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath());
    // The type part must begin with a capital letter. Any other text falls through to an empty
    // URL.
    static const QRegularExpression moduleType(QStringLiteral("^([A-Za-z0-9.]+)/([A-Z]\\w*)$"));
    const QRegularExpressionMatch m = moduleType.match(source);
    if (!m.hasMatch())
        return {};
    QString path = m.captured(1);
    path.replace(u'.', u'/');
    return QUrl(QStringLiteral("qrc:/") + path + u'/' + m.captured(2) + QStringLiteral(".qml"));
}

bool ViewHarness::load(const QUrl &url, const QVariantMap &initialProperties, QSize size)
{
    QQmlComponent component(&m_engine, url);
    return create(component, initialProperties, size);
}

bool ViewHarness::loadData(const QByteArray &qml, const QUrl &url,
                           const QVariantMap &initialProperties, QSize size)
{
    QQmlComponent component(&m_engine);
    component.setData(qml, url);
    return create(component, initialProperties, size);
}

bool ViewHarness::create(QQmlComponent &component, const QVariantMap &initialProperties, QSize size)
{
    // A component that failed to load reports through isError(). Creation can still return null
    // afterwards, for instance when a required property is not given. Both cases keep the
    // component's error text.
    if (component.isError()) {
        m_errors = component.errorString();
        return false;
    }
    QObject *object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        m_errors = component.errorString();
        return false;
    }
    return place(object, size);
}

bool ViewHarness::place(QObject *object, QSize size)
{
    // m_root takes ownership before the type is checked, so a root that is neither an item nor a
    // window is deleted by the reset below.
    m_root.reset(object);
    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        window->setColor(Theme::instance()->window());
        // A window root keeps its own height when the height asked for is 0 or less; only the
        // width is set.
        window->resize(size.width(), size.height() > 0 ? size.height() : window->height());
        window->show();
        return true;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        m_root.reset();
        m_errors = QStringLiteral("the root is neither an item nor a window");
        return false;
    }
    // An item root needs a window of its own. Its colour is read from the theme now and again on
    // every darkChanged, and the window, as the connection's context, ends the connection when it
    // is destroyed.
    m_ownWindow = std::make_unique<QQuickWindow>();
    QQuickWindow *window = m_ownWindow.get();
    window->setColor(Theme::instance()->window());
    QObject::connect(Theme::instance(), &Theme::darkChanged, window,
                     [window] { window->setColor(Theme::instance()->window()); });
    item->setParentItem(window->contentItem());
    // The view follows the window's size, as the console's window sizes its root.
    QObject::connect(window, &QWindow::widthChanged, item,
                     [item](int width) { item->setWidth(width); });
    QObject::connect(window, &QWindow::heightChanged, item,
                     [item](int height) { item->setHeight(height); });
    // With no height asked for, the window first opens 800 high so the view can lay out, then
    // takes the item's implicit height, rounded up and at least 1. For example, width 1280, height
    // 0 and an implicit height of 432.4 end at 1280 by 433.
    const int height = size.height() > 0 ? size.height() : 800;
    item->setSize(QSizeF(size.width(), height));
    window->resize(size.width(), height);
    window->show();
    if (size.height() <= 0) {
        // The view's own height, once it has been laid out.
        QCoreApplication::processEvents();
        resize({size.width(), qMax(1, qCeil(item->implicitHeight()))});
    }
    return true;
}

QQuickWindow *ViewHarness::window() const
{
    // The harness's own window comes first. Otherwise the root itself, when it is a window, and
    // null when nothing is loaded.
    if (m_ownWindow)
        return m_ownWindow.get();
    return qobject_cast<QQuickWindow *>(m_root.get());
}

QQuickItem *ViewHarness::root() const
{
    // For a window root its content item is returned, so a loaded view always gives an item to
    // search from.
    if (auto *item = qobject_cast<QQuickItem *>(m_root.get()))
        return item;
    QQuickWindow *w = window();
    return w ? w->contentItem() : nullptr;
}

void ViewHarness::resize(QSize size)
{
    // Both the window and an item root are sized here; the item is set directly as well as through
    // its window's size signals.
    if (QQuickWindow *w = window())
        w->resize(size);
    if (auto *item = qobject_cast<QQuickItem *>(m_root.get()))
        item->setSize(size);
}

void ViewHarness::setDark(bool dark)
{
    Theme::instance()->setDark(dark);
}

QQuickItem *ViewHarness::find(const char *name, QQuickItem *under) const
{
    // The search starts under the given item, else at the window's content item, else at the root.
    // With nothing loaded the result is null.
    QQuickItem *from = under ? under : window() ? window()->contentItem() : root();
    return from ? testsupport::find(from, name) : nullptr;
}

QList<QQuickItem *> ViewHarness::findAll(const char *name, QQuickItem *under) const
{
    QQuickItem *from = under ? under : window() ? window()->contentItem() : root();
    return from ? testsupport::findAll(from, name) : QList<QQuickItem *>();
}

QQuickItem *ViewHarness::findShown(const char *name) const
{
    QQuickItem *from = window() ? window()->contentItem() : root();
    return from ? testsupport::findShown(from, name) : nullptr;
}

QString ViewHarness::text(const char *name) const
{
    QQuickItem *item = find(name);
    return item ? item->property("text").toString() : QString();
}

bool ViewHarness::shown(const char *name) const
{
    QQuickItem *item = find(name);
    if (!item)
        return false;
    // Walks up through every parent item; one hidden ancestor makes the item count as not shown.
    for (; item; item = item->parentItem()) {
        if (!item->isVisible())
            return false;
    }
    return true;
}

qreal ViewHarness::drawnOpacity(const char *name) const
{
    QQuickItem *item = find(name);
    return item ? testsupport::effectiveOpacity(item) : 0;
}

QStringList ViewHarness::visibleTexts() const
{
    QQuickItem *from = window() ? window()->contentItem() : root();
    return from ? testsupport::visibleTexts(from) : QStringList();
}

void ViewHarness::click(QQuickItem *item)
{
    // QVERIFY returns from this void function when it fails, so a missing item or window records a
    // test failure and no click is sent.
    QVERIFY(item);
    QVERIFY(window());
    testsupport::click(window(), item);
}

QImage ViewHarness::grab() const
{
    QQuickWindow *w = window();
    // A null image when there is no window.
    return w ? w->grabWindow() : QImage();
}

void ViewHarness::snapshot(const QString &name)
{
    // Does nothing without a window; the check of the environment variable happens in
    // testsupport::snapshot.
    if (QQuickWindow *w = window())
        testsupport::snapshot(w, name);
}
