/*
 * Drives the console frame from the window state: the address picks the current page, and the
 * sign-in state starts and stops the data feeds. At sign-in it bumps the generation and starts
 * three loads (tab access, the VeltraDNS status and the security posture) plus every plugged-in
 * feed. At sign-out it stops them all and forgets their data. The role and the tab access decide
 * the allowed pages, and applyGuard() moves the address away whenever the current page is not
 * allowed. QML gets one instance, either set by setInstance() or made on first use by create().
 */
#include "shell/console_shell.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/local_store.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "shell/app_state.h"
#include "shell/capability_set.h"
#include "shell/design/theme.h"
#include "shell/shell_log.h"
#include "shell/theme_preference.h"

#include <QJsonArray>
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcShell, "veltrateam.shell")

namespace {

// The instance handed to QML. The destructor clears it only when it still points at the shell
// being destroyed.
ConsoleShell *s_instance = nullptr;

const QString tabAccessFailed = QStringLiteral("Failed to load your access.");
const QString postureFailed = QStringLiteral("Failed to load the security posture.");
const QString veltraDnsPage = QStringLiteral("veltradns");

} // namespace

ConsoleShell::ConsoleShell(AppState &state, SessionService &session, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_session(session)
    , m_capabilities(new CapabilitySet(&session.client(), this))
{
    // The page is taken from the starting address before any change signal arrives, so currentPage
    // is right from construction.
    m_currentPage = Navigation::pageForPath(state.path());
    connect(&state, &AppState::consoleStateChanged, this, &ConsoleShell::onConsoleStateChanged);
    // Root changes go to the same handler because signed-in needs both the console root and the
    // signed-in console state.
    connect(&state, &AppState::rootChanged, this, &ConsoleShell::onConsoleStateChanged);
    connect(&state, &AppState::addressChanged, this, &ConsoleShell::onAddressChanged);
    connect(Theme::instance(), &Theme::darkChanged, this, &ConsoleShell::themeChanged);
    // Runs once here so a shell created while already signed in starts its feeds at once.
    onConsoleStateChanged();
}

ConsoleShell::~ConsoleShell()
{
    // Feeds are stopped only when signed in, so feeds that never started receive no stop.
    if (m_signedIn)
        stopFeeds();
    if (s_instance == this)
        s_instance = nullptr;
}

void ConsoleShell::setInstance(ConsoleShell *shell)
{
    s_instance = shell;
}

ConsoleShell *ConsoleShell::instance()
{
    return s_instance;
}

ConsoleShell *ConsoleShell::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance) {
        // A view loaded on its own: the shell of the process's window state.
        s_instance = new ConsoleShell(*AppState::create(nullptr, nullptr),
                                      SessionService::instance(), nullptr);
    }
    // C++ ownership keeps a QML engine from deleting the shared shell, which create() may hand out
    // more than once.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void ConsoleShell::addFeed(std::function<void()> start, std::function<void()> stop)
{
    m_feeds.append({std::move(start), std::move(stop)});
    // A feed added after sign-in starts at once. One added while signed out waits for
    // startFeeds().
    if (m_signedIn && m_feeds.last().start)
        m_feeds.last().start();
}

void ConsoleShell::setPageSource(const QString &pageId, const QUrl &source)
{
    m_pageSources.insert(pageId, source);
    // Only a change to the shown page's source alters pageSource; other pages pick up their source
    // when they are shown.
    if (pageId == m_currentPage)
        emit pageSourceChanged();
}

void ConsoleShell::setFramePart(const QString &name, const QUrl &source)
{
    m_frameParts.insert(name, source);
    emit framePartsChanged();
}

void ConsoleShell::addFramePart(const QString &name, const QUrl &source)
{
    QVariantList sources = m_frameParts.value(name).toList();
    sources.append(source);
    m_frameParts.insert(name, sources);
    emit framePartsChanged();
}

QString ConsoleShell::currentPageLabel() const
{
    const std::optional<Navigation::Page> page = Navigation::page(m_currentPage);
    return page ? page->label : QString();
}

QUrl ConsoleShell::pageSource() const
{
    // The veltradns page shows nothing while the module is disabled, even when a source is
    // registered. loadVeltraDnsStatus() emits pageSourceChanged when this flips.
    if (m_currentPage == veltraDnsPage && !m_veltraDnsEnabled)
        return {};
    return m_pageSources.value(m_currentPage);
}

QStringList ConsoleShell::allowedPages() const
{
    // A nullopt m_tabAccess (not yet loaded, or failed) leaves the decision to the role alone.
    return Navigation::allowedPages(m_session.currentRole(), m_tabAccess);
}

QVariantList ConsoleShell::sidebarPages() const
{
    QVariantList entries;
    const QStringList allowed = allowedPages();
    // Walking Navigation::pages() instead of the allowed list keeps the sidebar in navigation
    // order.
    for (const Navigation::Page &page : Navigation::pages()) {
        if (!allowed.contains(page.id))
            continue;
        if (page.id == veltraDnsPage && !m_veltraDnsEnabled)
            continue;
        entries.append(QVariantMap{{QStringLiteral("id"), page.id},
                                   {QStringLiteral("label"), page.label},
                                   {QStringLiteral("icon"), pageIcon(page.id)}});
    }
    return entries;
}

void ConsoleShell::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

bool ConsoleShell::searchEnabled() const
{
    return m_currentPage == QLatin1String("dashboard") || m_currentPage == QLatin1String("vms") ||
           m_currentPage == QLatin1String("employees");
}

void ConsoleShell::setSidebarCollapsed(bool collapsed)
{
    if (collapsed == m_sidebarCollapsed)
        return;
    m_sidebarCollapsed = collapsed;
    emit sidebarCollapsedChanged();
}

void ConsoleShell::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    emit narrowChanged();
    // Widening the window closes the drawer, and setDrawerOpen() also refuses to open it unless
    // the window is narrow.
    if (!narrow)
        setDrawerOpen(false);
}

void ConsoleShell::setDrawerOpen(bool open)
{
    // When the window is not narrow, open becomes false; if the drawer is already closed, nothing
    // is emitted.
    open = open && m_narrow;
    if (open == m_drawerOpen)
        return;
    m_drawerOpen = open;
    emit drawerOpenChanged();
}

bool ConsoleShell::darkTheme() const
{
    return Theme::instance()->isDark();
}

QString ConsoleShell::themeTooltip() const
{
    return ThemePreference::toggleTooltip(darkTheme() ? QStringLiteral("dark")
                                                      : QStringLiteral("light"));
}

void ConsoleShell::applyInitialTheme()
{
    const QString theme =
        ThemePreference::initial(LocalStore::instance(), ThemePreference::systemPrefersDark());
    Theme::instance()->setDark(theme == QLatin1String("dark"));
}

void ConsoleShell::choosePage(const QString &pageId)
{
    // The search and the drawer are cleared even for an unknown pageId; only the address push is
    // skipped. A pushed address reaches onAddressChanged(), which switches the page.
    setSearchText({});
    setDrawerOpen(false);
    if (!Navigation::page(pageId))
        return;
    m_state.pushAddress(Navigation::addressForPage(pageId));
}

void ConsoleShell::toggleTheme()
{
    // The toggle stores the new choice in the session's store and answers it, and the theme
    // follows that answer.
    const QString next = ThemePreference::toggle(
        m_session.store(), darkTheme() ? QStringLiteral("dark") : QStringLiteral("light"));
    Theme::instance()->setDark(next == QLatin1String("dark"));
}

void ConsoleShell::toggleSidebar()
{
    // On narrow windows the drawer always shows the sidebar expanded.
    if (!m_narrow)
        setSidebarCollapsed(!m_sidebarCollapsed);
}

void ConsoleShell::goBack()
{
    m_state.goBack();
}

void ConsoleShell::goForward()
{
    m_state.goForward();
}

QString ConsoleShell::pageIcon(const QString &pageId)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("dashboard"), QStringLiteral("dashboard")},
        {QStringLiteral("live"), QStringLiteral("videocam")},
        {QStringLiteral("vms"), QStringLiteral("computer")},
        {QStringLiteral("employees"), QStringLiteral("groups")},
        {QStringLiteral("messages"), QStringLiteral("forum")},
        {QStringLiteral("recordings"), QStringLiteral("video_library")},
        {QStringLiteral("screenshots"), QStringLiteral("photo_library")},
        {QStringLiteral("security"), QStringLiteral("security")},
        {QStringLiteral("logs"), QStringLiteral("history")},
        {QStringLiteral("analytics"), QStringLiteral("insights")},
        {QStringLiteral("admins"), QStringLiteral("admin_panel_settings")},
        {QStringLiteral("policies"), QStringLiteral("policy")},
        {QStringLiteral("veltradns"), QStringLiteral("dns")},
        {QStringLiteral("settings"), QStringLiteral("settings")},
    };
    // Pages without an entry get the generic "article" icon.
    return icons.value(pageId, QStringLiteral("article"));
}

void ConsoleShell::onConsoleStateChanged()
{
    const bool signedIn = m_state.root() == AppState::Root::Console &&
                          m_state.consoleState() == AppState::ConsoleState::SignedIn;
    // Only a real transition acts, so repeated state signals neither restart the feeds nor bump
    // the generation twice.
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    if (signedIn)
        startFeeds();
    else
        stopFeeds();
    emit signedInChanged();
    // Right after sign-in the tab access is still loading, so this first guard goes by the role
    // alone.
    applyGuard();
}

void ConsoleShell::onAddressChanged()
{
    // Addresses outside the console root are ignored, so currentPage keeps the last console page.
    if (m_state.root() != AppState::Root::Console)
        return;
    const QString page = Navigation::pageForPath(m_state.path());
    // A new path that maps to the same page id keeps the page area, the serial and the search
    // text.
    if (page != m_currentPage) {
        m_currentPage = page;
        ++m_pageSerial;
        setSearchText({});
        emit currentPageChanged();
        emit pageSourceChanged();
    }
    applyGuard();
}

void ConsoleShell::startFeeds()
{
    // The generation moves on before the loads start, so any answer from an earlier sign-in is
    // dropped by its guard.
    ++m_generation;
    tasks::start(this, loadTabAccess(), lcShell(), "load the tab access");
    tasks::start(this, loadVeltraDnsStatus(), lcShell(), "load the VeltraDNS status");
    tasks::start(this, loadPosture(), lcShell(), "load the posture");
    for (const Feed &feed : std::as_const(m_feeds))
        if (feed.start)
            feed.start();
}

void ConsoleShell::stopFeeds()
{
    // The generation is bumped first so loads still in flight drop their answers. Everything is
    // then reset, and the signals let bindings fall back to their defaults.
    ++m_generation;
    for (const Feed &feed : std::as_const(m_feeds))
        if (feed.stop)
            feed.stop();
    // This also releases any capability waiters with the empty set.
    m_capabilities->reset();
    m_tabAccess.reset();
    m_veltraDnsEnabled = false;
    m_posture.reset();
    setSearchText({});
    setDrawerOpen(false);
    emit accessChanged();
    emit postureChanged();
    emit pageSourceChanged();
}

void ConsoleShell::applyGuard()
{
    if (!m_signedIn)
        return;
    if (const std::optional<QString> target =
            Navigation::guardedPage(m_currentPage, allowedPages()))
        m_state.replaceAddress(Navigation::addressForPage(*target));
}

QCoro::Task<> ConsoleShell::loadTabAccess()
{
    const tasks::Guard guard(this, m_generation);
    ApiClient &client = m_session.client();
    std::optional<QList<Navigation::TabAccess>> records;
    QString path = QStringLiteral("/api/tab-permissions/me");
    try {
        const ApiResponse response = co_await client.apiFetch(path);
        requireSuccessOrApiError(response, tabAccessFailed);
        QList<Navigation::TabAccess> list;
        for (const QJsonValue &value : jsonArray(response, tabAccessFailed)) {
            const QJsonObject record = value.toObject();
            list.append({record.value(QLatin1String("tab")).toString(),
                         record.value(QLatin1String("level")).toString()});
        }
        records = std::move(list);
    } catch (const std::exception &) {
        // Pages are then decided by the role alone.
    }
    if (!guard)
        co_return;
    // A failure stores nullopt too, so a failed reload clears earlier access and the role alone
    // decides.
    m_tabAccess = std::move(records);
    emit accessChanged();
    // The guard runs again once access is known, because a page the role allowed may now be
    // refused.
    applyGuard();
}

QCoro::Task<> ConsoleShell::loadVeltraDnsStatus()
{
    const tasks::Guard guard(this, m_generation);
    ApiClient &client = m_session.client();
    bool enabled = false;
    QString path = QStringLiteral("/api/veltradns/status");
    try {
        const ApiResponse response = co_await client.apiFetch(path);
        // A non-ok response leaves enabled false without throwing; only a successful body with
        // enabled true turns the module on.
        if (response.ok())
            enabled = jsonObject(response, {}).value(QLatin1String("enabled")).toBool();
    } catch (const std::exception &) {
        // Any failure reads as a disabled module.
    }
    if (!guard)
        co_return;
    // Signals go out only on a change. Since stopFeeds() sets the flag false, a sign-in with the
    // module disabled emits nothing.
    if (enabled == m_veltraDnsEnabled)
        co_return;
    m_veltraDnsEnabled = enabled;
    emit accessChanged();
    if (m_currentPage == veltraDnsPage)
        emit pageSourceChanged();
}

QCoro::Task<> ConsoleShell::loadPosture()
{
    const tasks::Guard guard(this, m_generation);
    ApiClient &client = m_session.client();
    std::optional<std::pair<int, int>> posture;
    QString path = QStringLiteral("/api/security/posture");
    try {
        const ApiResponse response = co_await client.apiFetch(path);
        requireSuccessOrApiError(response, postureFailed);
        const QJsonObject body = jsonObject(response, postureFailed);
        // Missing counts read as 0. For example, {"enforcedCount":3,"totalCount":5} gives the pair
        // (3, 5), which enforcedCount and totalCount then report.
        posture = std::pair(body.value(QLatin1String("enforcedCount")).toInt(),
                            body.value(QLatin1String("totalCount")).toInt());
    } catch (const std::exception &) {
        // The posture pill stays hidden.
    }
    if (!guard)
        co_return;
    // A failure stores nullopt, which hides the pill because postureKnown becomes false.
    m_posture = posture;
    emit postureChanged();
}
