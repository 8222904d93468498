#pragma once

#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

class Services;

// Pictures of the service for views: `image://service/<path>` fetches `/<path>` as the
// administrator through the services' API client (the client resolves it against the service's
// base address and refuses any other origin) and decodes it on a worker thread at the size the
// view asks for (`sourceSize`; one side 0 keeps the aspect ratio), never larger than the
// picture. A failure leaves the image in its Error state with the reason as its error text.
// A view that stops wanting the picture before it arrives (a recycled list delegate, a changed
// source) cancels the response, and the cancel ends the request under way (RequestAbort).
//
//     Image { source: "image://service/api/screenshots/" + shot.id + "/content"
//             sourceSize.width: 320; asynchronous: true }
//
// Services::attach(engine, services) installs it on the engine; the bytes are held only while
// the picture is decoded (the pixmap cache keeps the decoded picture while a view shows it).
class ServiceImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *providerId = "service";
    // Pictures larger than this are not read.
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;

    explicit ServiceImageProvider(Services *services);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

    // The picture decoded from the bytes at the requested size; a null image with `error` set
    // when the bytes are not a picture. Apart, so it can be tried without a service.
    static QImage decode(const QByteArray &bytes, const QSize &requestedSize, QString *error);

private:
    QPointer<Services> m_services;
};
