#include "host/sso_browser.h"

#include <QCloseEvent>
#include <QNetworkCookie>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

// Catches the navigation to the console's return address: the page never loads, the address
// is handed on.
class ReturnAddressHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl address = job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        if (address.host().compare(SsoBrowser::returnHost, Qt::CaseInsensitive) != 0)
            return;
        // Queued: the window (and the page that asked) may only go once the job is done.
        QMetaObject::invokeMethod(
            this, [this, address] { emit returned(address); }, Qt::QueuedConnection);
    }

signals:
    void returned(const QUrl &address);
};

const QByteArray SsoBrowser::returnScheme = QByteArrayLiteral("veltrateam");
const QString SsoBrowser::returnHost = QStringLiteral("app");

void SsoBrowser::registerReturnScheme()
{
    QWebEngineUrlScheme scheme(returnScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: a page of the provider must be allowed to redirect to it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

SsoBrowser::SsoBrowser(QWindow *owner, CookieSink cookies, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    // Off the record: nothing of the provider's pages is written to disk.
    , m_profile(new QQuickWebEngineProfile(this))
    , m_handler(new ReturnAddressHandler(this))
{
    m_profile->installUrlSchemeHandler(returnScheme, m_handler);
    connect(m_handler, &ReturnAddressHandler::returned, this, &SsoBrowser::handleReturn);
    connect(m_profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
            [sink = std::move(cookies)](const QNetworkCookie &cookie) { sink(cookie); });
}

SsoBrowser::~SsoBrowser()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

void SsoBrowser::open(const QUrl &address, const QString &title)
{
    if (!m_window) {
        m_window = new QQuickView();
        m_window->setTitle(title);
        if (m_owner) {
            m_window->setTransientParent(m_owner);
            m_window->setModality(Qt::WindowModal);
            m_window->setIcon(m_owner->icon());
        }
        m_window->resize(520, 720);
        if (m_owner) // over the console, where the user is looking
            m_window->setPosition(m_owner->geometry().center() - QPoint(260, 360));
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->setInitialProperties(
            {{QStringLiteral("profile"), QVariant::fromValue(m_profile)}});
        m_window->setSource(QUrl(QStringLiteral("qrc:/sso/SsoBrowserPage.qml")));
        if (m_window->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_window->errors())
                qWarning("%s", qPrintable(error.toString()));
        }
        m_window->installEventFilter(this);
    }
    m_window->setTitle(title);
    if (QQuickItem *page = m_window->rootObject())
        page->setProperty("url", address);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool SsoBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Closed by the user: the sign-on did not happen. The window goes once the event is done.
        QQuickView *window = m_window;
        m_window = nullptr;
        window->removeEventFilter(this);
        window->deleteLater();
        emit closedWithoutReturn();
    }
    return QObject::eventFilter(watched, event);
}

void SsoBrowser::handleReturn(const QUrl &address)
{
    closeWindow();
    emit returned(address);
}

void SsoBrowser::closeWindow()
{
    if (!m_window)
        return;
    QQuickView *window = m_window;
    m_window = nullptr;
    window->removeEventFilter(this);
    window->hide();
    window->deleteLater();
}

#include "sso_browser.moc"
