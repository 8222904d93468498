#pragma once

#include "workspace/workspace_rules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "shell/app_state.h"
class PollGuard;

// The workspace frame's state: the current page (always `overview` when the workspace opens),
// the unread-reply count and its poll, the status bell's items and the search palette's
// matches. One per workspace entry: the view makes it when the workspace opens.
//
// The unread count is asked for at start(), then every interval and when the window becomes
// visible again; a poll is skipped while the window is hidden (in the tray, minimised). On the
// `messages` page the count is 0 and the poll pauses; leaving the page polls at once. A 404
// means the service has no such feature: the poll stops for the controller's life.
class WorkspaceController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY pageChanged)
    Q_PROPERTY(QString quote READ quote NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(
        bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadChanged)
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)
    Q_PROPERTY(QVariantList bellItems READ bellItems NOTIFY bellChanged)
    Q_PROPERTY(QString bellLabel READ bellLabel NOTIFY bellChanged)
    Q_PROPERTY(int bellUrgent READ bellUrgent NOTIFY bellChanged)

public:
    struct Intervals
    {
        std::chrono::milliseconds unread{30000};
        std::chrono::milliseconds breakRefresh{30000};
    };

    explicit WorkspaceController(QObject *parent = nullptr);
    ~WorkspaceController() override;

    void setIntervals(Intervals intervals);
    // The time the bell's break item is computed at (tests set their own).
    void setClock(std::function<QDateTime()> clock);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    QString page() const { return m_page; }
    QString pageLabel() const;
    QString quote() const;
    QVariantList pages() const;
    // The page's title for the signed-in employee ("Hi, Jordan 👋" on `overview`).
    Q_INVOKABLE QString titleFor(const QString &pageId, const QString &displayName) const;
    // Today as the header shows it: long weekday, long month and day, in the user's locale.
    Q_INVOKABLE QString todayText() const;

    bool windowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible);

    int unreadCount() const { return m_unread; }
    QString badgeText() const;
    // A navigation button's accessible name (the messages button carries the unread count).
    Q_INVOKABLE QString navigationName(const QString &pageId) const;
    bool polling() const;

    QVariantList bellItems() const;
    QString bellLabel() const;
    int bellUrgent() const;

    // The break the employee is on (its start and planned minutes), or none. The bell's break
    // item follows it, recomputed every breakRefresh while on a break.
    void setBreak(std::optional<QDateTime> start, double plannedMinutes = 0);

    // The palette's entries for a query: maps with label, hint, page and focus.
    Q_INVOKABLE QVariantList paletteMatches(const QString &query) const;
    Q_INVOKABLE QString noMatchText(const QString &query) const;

    // Starts the unread poll (at once).
    Q_INVOKABLE void start();
    // Opens a page; `focus` names the element to focus on it once it shows (may be empty).
    Q_INVOKABLE void navigate(const QString &pageId, const QString &focus = {});

signals:
    void appStateChanged();
    void pageChanged();
    void windowVisibleChanged();
    void unreadChanged();
    void pollingChanged();
    void bellChanged();
    // Every navigation (also to the current page): the view closes the sliding sidebar,
    // scrolls to the top and, after the page has changed, focuses `focus`.
    void navigated(const QString &pageId, const QString &focus);

private:
    void setUnread(int count);
    void updatePolling();
    [[nodiscard]] QCoro::Task<> pollUnread();
    QList<workspace_rules::BellItem> items() const;

    QPointer<AppState> m_state;
    PollGuard *m_poll = nullptr;
    QTimer m_breakTimer;
    std::function<QDateTime()> m_clock;
    QString m_page = QStringLiteral("overview");
    bool m_windowVisible = true;
    bool m_started = false;
    bool m_pollGone = false;
    int m_unread = 0;
    std::optional<QDateTime> m_breakStart;
    double m_breakPlanned = 0;
    // Bumped when the poll pauses or stops, so a late answer is dropped.
    quint64 m_generation = 0;
};
