/*
 * Loads a picture for a QML item and paints it as a circle. setSource and componentComplete both
 * lead to reload, which reads the image, sets the Null, Ready or Error status and schedules a
 * repaint; paint then scales the stored image to cover the item at the window's pixel ratio.
 */
#include "shell/design/round_image.h"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>

RoundImage::RoundImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundImage::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    // Before completion the source is only stored, so a source set while the item is created is
    // read once, by componentComplete.
    if (isComponentComplete())
        reload();
}

void RoundImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void RoundImage::reload()
{
    m_image = m_source.isEmpty() ? QImage() : readImage();
    const Status status = m_source.isEmpty() ? Null : (m_image.isNull() ? Error : Ready);
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
    update();
}

QImage RoundImage::readImage() const
{
    const QString scheme = m_source.scheme();
    if (scheme == u"data")
        return decodeDataUrl(m_source.toEncoded());
    if (scheme == u"qrc")
        return QImage(QLatin1Char(':') + m_source.path());
    if (m_source.isLocalFile())
        return QImage(m_source.toLocalFile());
    if (scheme == u"image") {
        QQmlEngine *engine = qmlEngine(this);
        // Only providers that return a QImage are used; a missing engine, an unknown host or
        // another provider type gives a null image and so Error.
        auto *provider =
            engine ? dynamic_cast<QQuickImageProvider *>(engine->imageProvider(m_source.host()))
                   : nullptr;
        if (!provider || provider->imageType() != QQmlImageProviderBase::Image)
            return {};
        QSize size;
        return provider->requestImage(m_source.path().mid(1), &size, QSize());
    }
    return {};
}

QImage RoundImage::decodeDataUrl(const QByteArray &encodedUrl)
{
    if (!encodedUrl.startsWith("data:"))
        return {};
    const qsizetype comma = encodedUrl.indexOf(',');
    if (comma < 0)
        return {};
    // The header is what lies between "data:" and the first comma; a trailing ";base64" decodes
    // the percent-decoded payload as base64, else it is used as is.
    const QByteArray header = encodedUrl.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(encodedUrl.mid(comma + 1));
    const QByteArray bytes = header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    return QImage::fromData(bytes);
}

void RoundImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF target(0, 0, width(), height());
    // Cover: scale the picture until it fills the item, centred, and cut the rest away. The
    // circle is filled with the picture as a brush so that its edge is smooth.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Scaling to device pixels keeps the picture sharp; the brush transform divides by dpr and
    // centres the overflow. Example: a 40×40 item at dpr 2 scales 200×100 to 160×80, shifted by
    // (40 - 80) / 2 = -20.
    const QSize pixels = (target.size() * dpr).toSize();
    const QImage scaled =
        m_image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QBrush brush(scaled);
    QTransform transform;
    transform.translate((width() - scaled.width() / dpr) / 2,
                        (height() - scaled.height() / dpr) / 2);
    transform.scale(1 / dpr, 1 / dpr);
    brush.setTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(target);
}
