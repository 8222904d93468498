#pragma once

#include <QImage>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// One QML view in a window of its own, as the console shows it: an engine readied with the
// console's fonts and modules, the view made from its source with initial properties, and the
// window painted in the theme's colour (following light and dark). View tests and the snapshot
// tool both build on it.
//
//     ViewHarness view;
//     QVERIFY2(view.load(ViewHarness::moduleUrl("VeltraTeam.Live/DashboardView"),
//                        {{"fleet", QVariant::fromValue<QObject *>(&fleet)}}, {1280, 900}),
//              qPrintable(view.errors()));
//     QCOMPARE(view.text("greeting"), "Welcome back, Dana");
//
// A view whose root is an item is placed in the harness's window and follows its size (a
// height of 0 takes the view's own height once laid out); a view whose root is a window is
// its own window. The root goes before its window, the window before the engine.
class ViewHarness
{
public:
    ViewHarness();
    ~ViewHarness();
    ViewHarness(const ViewHarness &) = delete;
    ViewHarness &operator=(const ViewHarness &) = delete;

    // "VeltraTeam.Design/DesignGallery" as its qrc: address; a qrc: address or a QML file
    // stays as it is. Empty when the text is none of these.
    static QUrl sourceUrl(const QString &source);
    static QUrl moduleUrl(const QString &moduleType) { return sourceUrl(moduleType); }

    // Makes the view and shows it. False when it could not be made (errors() says why).
    bool load(const QUrl &url, const QVariantMap &initialProperties = {}, QSize size = {1280, 800});
    // The same from QML text (for small views written in a test).
    bool loadData(const QByteArray &qml, const QUrl &url, const QVariantMap &initialProperties = {},
                  QSize size = {1280, 800});
    QString errors() const { return m_errors; }
    // Destroys the view and its window now (before what it uses goes away).
    void close();

    QQmlEngine &engine() { return m_engine; }
    QQuickWindow *window() const;
    QObject *rootObject() const { return m_root.get(); }
    // The root as an item (the window's content item when the root is a window).
    QQuickItem *root() const;
    void resize(QSize size);
    void resize(int width, int height) { resize(QSize(width, height)); }
    void setDark(bool dark);

    // Items by object name in the visual tree (delegates have no object parent).
    QQuickItem *find(const char *name, QQuickItem *under = nullptr) const;
    QList<QQuickItem *> findAll(const char *name, QQuickItem *under = nullptr) const;
    // The first shown item by that name (hidden subtrees, such as closed popups, are skipped);
    // popups are searched too, as they sit in the window's overlay.
    QQuickItem *findShown(const char *name) const;

    // What is drawn: the item's text, whether it and every item it sits in are visible, and
    // its opacity times that of every item it sits in. Empty, false and 0 for a missing item.
    QString text(const char *name) const;
    bool shown(const char *name) const;
    qreal drawnOpacity(const char *name) const;
    QStringList visibleTexts() const;

    // A left click in the middle of the item.
    void click(QQuickItem *item);
    void click(const char *name) { click(find(name)); }

    QImage grab() const;
    // Saves the window as PNGs, light and dark, when VELTRATEAM_SNAPSHOT_DIR names a folder.
    void snapshot(const QString &name);

private:
    bool create(QQmlComponent &component, const QVariantMap &initialProperties, QSize size);
    bool place(QObject *object, QSize size);

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    std::unique_ptr<QObject> m_root;
    QString m_errors;
};
