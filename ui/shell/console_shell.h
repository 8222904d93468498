#pragma once

#include "shell/navigation.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppState;
class CapabilitySet;
class SessionService;

// The frame a signed-in administrator works in: which pages exist and which one shows, the
// search text handed to the pages, the sidebar and drawer, the colour theme, and the data
// feeds that live exactly as long as the sign-in (the shell's own calls and those that other
// areas plug in: the fleet, saving to this computer…).
class ConsoleShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString currentPageLabel READ currentPageLabel NOTIFY currentPageChanged)
    // Bumped on every page change, so the page area is built anew.
    Q_PROPERTY(int pageSerial READ pageSerial NOTIFY currentPageChanged)
    Q_PROPERTY(QUrl pageSource READ pageSource NOTIFY pageSourceChanged)
    // Views of other areas placed in the frame: "banners" under the top bar, "statusPills"
    // and "tools" in the top bar, "dialogs" over it all.
    Q_PROPERTY(QVariantMap frameParts READ frameParts NOTIFY framePartsChanged)
    Q_PROPERTY(QStringList allowedPages READ allowedPages NOTIFY accessChanged)
    // The sidebar's entries: {id, label, icon}, in the navigation order.
    Q_PROPERTY(QVariantList sidebarPages READ sidebarPages NOTIFY accessChanged)
    Q_PROPERTY(bool veltraDnsEnabled READ veltraDnsEnabled NOTIFY accessChanged)
    Q_PROPERTY(bool postureKnown READ postureKnown NOTIFY postureChanged)
    Q_PROPERTY(int enforcedCount READ enforcedCount NOTIFY postureChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY postureChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY currentPageChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY
                   sidebarCollapsedChanged)
    Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY narrowChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen WRITE setDrawerOpen NOTIFY drawerOpenChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY themeChanged)
    Q_PROPERTY(QString themeTooltip READ themeTooltip NOTIFY themeChanged)
    Q_PROPERTY(CapabilitySet *capabilities READ capabilities CONSTANT)

public:
    ConsoleShell(AppState &state, SessionService &session, QObject *parent);
    ~ConsoleShell() override;

    static void setInstance(ConsoleShell *shell);
    static ConsoleShell *instance();
    static ConsoleShell *create(QQmlEngine *, QJSEngine *);

    // The widest window that still counts as narrow (the sidebar becomes a drawer).
    static constexpr int narrowWidth = 860;

    // A data feed of the sign-in: started when an administrator signs in, stopped (and its
    // data forgotten) at sign-out and session expiry. Each must drop answers that arrive after
    // its stop.
    void addFeed(std::function<void()> start, std::function<void()> stop);
    // The view of a page (a QML file); pages without one leave the page area empty.
    void setPageSource(const QString &pageId, const QUrl &source);
    void setFramePart(const QString &name, const QUrl &source);
    // A part of the frame that holds several views (the top bar's "tools"): a list of sources,
    // each added after those before it.
    void addFramePart(const QString &name, const QUrl &source);
    QVariantMap frameParts() const { return m_frameParts; }

    bool signedIn() const { return m_signedIn; }
    QString currentPage() const { return m_currentPage; }
    QString currentPageLabel() const;
    int pageSerial() const { return m_pageSerial; }
    QUrl pageSource() const;
    QStringList allowedPages() const;
    QVariantList sidebarPages() const;
    bool veltraDnsEnabled() const { return m_veltraDnsEnabled; }
    bool postureKnown() const { return m_posture.has_value(); }
    int enforcedCount() const { return m_posture ? m_posture->first : 0; }
    int totalCount() const { return m_posture ? m_posture->second : 0; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool searchEnabled() const;
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);
    bool drawerOpen() const { return m_drawerOpen; }
    void setDrawerOpen(bool open);
    bool darkTheme() const;
    QString themeTooltip() const;
    CapabilitySet *capabilities() const { return m_capabilities; }
    // Tab access as loaded (nullopt until loaded, or when it could not be).
    const std::optional<QList<Navigation::TabAccess>> &tabAccess() const { return m_tabAccess; }

    // Applies the stored theme (else the desktop's preference) and stores it.
    static void applyInitialTheme();

    // The sidebar: shows the page, clears the search and closes the drawer; a new history
    // entry when the address shows another page.
    Q_INVOKABLE void choosePage(const QString &pageId);
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    // Material icon name of a page.
    Q_INVOKABLE static QString pageIcon(const QString &pageId);

signals:
    void signedInChanged();
    void currentPageChanged();
    void pageSourceChanged();
    void framePartsChanged();
    void accessChanged();
    void postureChanged();
    void searchTextChanged();
    void sidebarCollapsedChanged();
    void narrowChanged();
    void drawerOpenChanged();
    void themeChanged();

private:
    struct Feed
    {
        std::function<void()> start;
        std::function<void()> stop;
    };

    void onConsoleStateChanged();
    void onAddressChanged();
    void startFeeds();
    void stopFeeds();
    void applyGuard();
    [[nodiscard]] QCoro::Task<> loadTabAccess();
    [[nodiscard]] QCoro::Task<> loadVeltraDnsStatus();
    [[nodiscard]] QCoro::Task<> loadPosture();

    AppState &m_state;
    SessionService &m_session;
    CapabilitySet *m_capabilities;
    QList<Feed> m_feeds;
    QHash<QString, QUrl> m_pageSources;
    QVariantMap m_frameParts;
    bool m_signedIn = false;
    QString m_currentPage;
    int m_pageSerial = 0;
    std::optional<QList<Navigation::TabAccess>> m_tabAccess;
    bool m_veltraDnsEnabled = false;
    std::optional<std::pair<int, int>> m_posture;
    QString m_searchText;
    bool m_sidebarCollapsed = false;
    bool m_narrow = false;
    bool m_drawerOpen = false;
    // Bumped at every sign-in and sign-out, so answers of an earlier sign-in are dropped.
    quint64 m_generation = 0;
};
