#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkCookie;
class QQuickView;
class QQuickWebEngineProfile;
class QWindow;
class ReturnAddressHandler;

// The identity provider's pages of a single sign-on, in a browser window of the console.
// The service sends the browser back to the console's return address
// (veltrateam://app/?sso=success or ?sso=error); the window then closes and hands that address
// on through returned(). Cookies that the service sets in the browser (the renewal cookie) are
// passed to the cookie sink, so that the console's own requests carry them.
class SsoBrowser : public QObject
{
    Q_OBJECT

public:
    using CookieSink = std::function<void(const QNetworkCookie &)>;

    // The scheme and host of the console's return address.
    static const QByteArray returnScheme;
    static const QString returnHost;

    // Declares the return address's scheme to the web engine. Must run before the application
    // object exists.
    static void registerReturnScheme();

    SsoBrowser(QWindow *owner, CookieSink cookies, QObject *parent = nullptr);
    ~SsoBrowser() override;

    // Shows the provider's page in the browser window, replacing any page still open.
    void open(const QUrl &address, const QString &title);

signals:
    void returned(const QUrl &address);
    // The user closed the window before the provider sent it back.
    void closedWithoutReturn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleReturn(const QUrl &address);
    void closeWindow();

    QPointer<QWindow> m_owner;
    QQuickWebEngineProfile *m_profile;
    ReturnAddressHandler *m_handler;
    QQuickView *m_window = nullptr;
};
