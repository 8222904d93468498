#include "workspace/workspace_controller.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/errors.h"
#include "core/poll_guard.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/app_state.h"
#include "workspace/workspace_log.h"

#include <QJsonObject>
#include <QLocale>
#include <QVariantMap>

namespace {

const QString messagesPage = QStringLiteral("messages");
const QString unreadPath = QStringLiteral("/api/employee/messages/unread");
const QString unreadFailed = QStringLiteral("Failed to check your messages.");

} // namespace

WorkspaceController::WorkspaceController(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_poll = new PollGuard([this] { return pollUnread(); }, this);
    m_poll->setInterval(Intervals{}.unread);
    m_breakTimer.setInterval(Intervals{}.breakRefresh);
    connect(&m_breakTimer, &QTimer::timeout, this, &WorkspaceController::bellChanged);
}

WorkspaceController::~WorkspaceController() = default;

void WorkspaceController::setIntervals(Intervals intervals)
{
    m_poll->setInterval(intervals.unread);
    m_breakTimer.setInterval(intervals.breakRefresh);
}

void WorkspaceController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    emit bellChanged();
}

void WorkspaceController::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit appStateChanged();
    updatePolling();
}

QString WorkspaceController::pageLabel() const
{
    const std::optional<workspace_rules::Page> page = workspace_rules::pageFor(m_page);
    return page ? page->label : QString();
}

QString WorkspaceController::quote() const
{
    return workspace_rules::quoteFor(m_page);
}

QVariantList WorkspaceController::pages() const
{
    QVariantList list;
    for (const workspace_rules::Page &page : workspace_rules::pages())
        list.append(QVariantMap{{QStringLiteral("id"), page.id},
                                {QStringLiteral("label"), page.label},
                                {QStringLiteral("icon"), page.icon}});
    return list;
}

QString WorkspaceController::titleFor(const QString &pageId, const QString &displayName) const
{
    return workspace_rules::titleFor(pageId, displayName);
}

QString WorkspaceController::todayText() const
{
    return workspace_rules::longDate(QLocale(), m_clock().toLocalTime().date());
}

void WorkspaceController::setWindowVisible(bool visible)
{
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged();
    // Back from the tray (or from a minimised window): ask now rather than at the next tick.
    if (visible && polling())
        m_poll->request();
}

QString WorkspaceController::badgeText() const
{
    return workspace_rules::badgeText(m_unread);
}

QString WorkspaceController::navigationName(const QString &pageId) const
{
    const std::optional<workspace_rules::Page> page = workspace_rules::pageFor(pageId);
    if (!page)
        return {};
    return workspace_rules::navigationName(page->label, pageId == messagesPage ? m_unread : 0);
}

bool WorkspaceController::polling() const
{
    return m_poll->active();
}

QList<workspace_rules::BellItem> WorkspaceController::items() const
{
    QList<workspace_rules::BellItem> list;
    if (const auto messages = workspace_rules::messagesItem(m_unread))
        list.append(*messages);
    if (m_breakStart)
        list.append(workspace_rules::breakItem(*m_breakStart, m_breakPlanned, m_clock()));
    return list;
}

QVariantList WorkspaceController::bellItems() const
{
    QVariantList list;
    for (const workspace_rules::BellItem &item : items())
        list.append(QVariantMap{{QStringLiteral("kind"), item.kind},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("detail"), item.detail},
                                {QStringLiteral("page"), item.page},
                                {QStringLiteral("urgent"), item.urgent}});
    return list;
}

QString WorkspaceController::bellLabel() const
{
    return workspace_rules::bellLabel(items());
}

int WorkspaceController::bellUrgent() const
{
    return workspace_rules::urgentCount(items());
}

void WorkspaceController::setBreak(std::optional<QDateTime> start, double plannedMinutes)
{
    m_breakStart = std::move(start);
    m_breakPlanned = plannedMinutes;
    if (m_breakStart)
        m_breakTimer.start();
    else
        m_breakTimer.stop();
    emit bellChanged();
}

QVariantList WorkspaceController::paletteMatches(const QString &query) const
{
    QVariantList list;
    for (const workspace_rules::PaletteEntry &entry : workspace_rules::matchPalette(query))
        list.append(QVariantMap{{QStringLiteral("label"), entry.label},
                                {QStringLiteral("hint"), entry.hint},
                                {QStringLiteral("page"), entry.page},
                                {QStringLiteral("focus"), entry.focus}});
    return list;
}

QString WorkspaceController::noMatchText(const QString &query) const
{
    return workspace_rules::noMatchText(query);
}

void WorkspaceController::start()
{
    m_started = true;
    updatePolling();
}

void WorkspaceController::navigate(const QString &pageId, const QString &focus)
{
    if (!workspace_rules::pageFor(pageId))
        return;
    if (pageId != m_page) {
        m_page = pageId;
        emit pageChanged();
        updatePolling();
    }
    emit navigated(pageId, focus);
}

void WorkspaceController::setUnread(int count)
{
    if (count == m_unread)
        return;
    m_unread = count;
    emit unreadChanged();
    emit bellChanged();
}

void WorkspaceController::updatePolling()
{
    const bool wanted = m_started && m_state && !m_pollGone && m_page != messagesPage;
    if (m_page == messagesPage)
        setUnread(0);
    if (wanted == m_poll->active())
        return;
    if (wanted) {
        m_poll->start();
    } else {
        ++m_generation;
        m_poll->stop();
    }
    emit pollingChanged();
}

QCoro::Task<> WorkspaceController::pollUnread()
{
    if (!m_windowVisible || !m_state)
        co_return;
    const tasks::Guard guard(this, m_generation);
    ApiClient &client = m_state->session().client();
    ApiResponse response;
    try {
        response = co_await client.employeeFetch(unreadPath);
    } catch (const UserError &) {
        co_return; // no answer: the next turn asks again
    }
    if (!guard)
        co_return;
    if (response.status == 404) {
        // The service has no such feature: stop asking for the rest of this workspace.
        m_pollGone = true;
        setUnread(0);
        updatePolling();
        co_return;
    }
    if (!response.ok())
        co_return;
    try {
        const QJsonObject body = jsonObject(response, unreadFailed);
        setUnread(qMax(0, body.value(QStringLiteral("count")).toInt()));
    } catch (const UserError &) {
    }
}
