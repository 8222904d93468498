#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

// A picture cut to a circle and scaled to cover the item (avatars). Reads data addresses
// (`data:image/jpeg;base64,…`), local and resource files, and images of the engine's image
// providers (`image://`); it never fetches from the network (service pictures arrive through
// the service client as data addresses or provider images).
class RoundImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit RoundImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

    // Decodes a data address; a null image when it is not one or does not hold an image.
    static QImage decodeDataUrl(const QByteArray &encodedUrl);

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void reload();
    QImage readImage() const;

    QUrl m_source;
    QImage m_image;
    Status m_status = Null;
};
