#include "core/service_image_provider.h"

#include "core/api_client.h"
#include "core/core_log.h"
#include "core/errors.h"
#include "core/request_abort.h"
#include "core/services.h"
#include "core/tasks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QQuickTextureFactory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

const QString fetchFailure = QStringLiteral("The picture could not be loaded.");

// One request. It lives on the UI thread (where the API client lives), so its fetch can check
// that it still exists after each wait; the pixmap reader reads the result after finished().
class ServiceImageResponse : public QQuickImageResponse
{
public:
    ServiceImageResponse()
        : m_abort(std::make_shared<RequestAbort>())
    {}

    // Asked for on the pixmap reader's thread; answered and fetched on `thread`.
    void moveAllToThread(QThread *thread)
    {
        moveToThread(thread);
        // The abort switch is a QObject of its own, so it moves too and shares the response's
        // thread affinity.
        m_abort->moveToThread(thread);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // The view no longer wants the picture (its tile was recycled or went): the fetch is
    // ended, not left to run on.
    void cancel() override
    {
        m_cancelled = true;
        m_abort->abort();
    }

    void fail(const QString &error)
    {
        // An empty reason, as from a cancelled fetch, becomes the generic message, so the Error
        // state always has text.
        m_error = error.isEmpty() ? fetchFailure : error;
        emit finished();
    }
    void succeed(QImage image)
    {
        m_image = std::move(image);
        emit finished();
    }
    bool cancelled() const { return m_cancelled; }
    std::shared_ptr<RequestAbort> abortSwitch() const { return m_abort; }

private:
    std::shared_ptr<RequestAbort> m_abort;
    QImage m_image;
    QString m_error;
    std::atomic_bool m_cancelled = false;
};

QCoro::Task<> fetchAndDecode(QPointer<ServiceImageResponse> response, QPointer<Services> services,
                             QString path, QSize requestedSize)
{
    // Without services or a client, the response fails at once and no request is made.
    ApiClient *api = services ? services->api() : nullptr;
    if (!api) {
        response->fail(fetchFailure);
        co_return;
    }
    QByteArray bytes;
    QString error;
    try {
        RequestOptions options;
        // The answer is bounded by maxBytes, and the abort switch lets cancel() end the request
        // under way.
        options.answerLimit = ServiceImageProvider::maxBytes;
        options.abort = response->abortSwitch();
        QCoro::Task<ApiResponse> request = api->apiFetch(path, std::move(options));
        const ApiResponse answer = co_await std::move(request);
        if (answer.ok())
            bytes = answer.body;
        else
            error = fetchFailure;
    } catch (const UserError &e) {
        // An aborted request also lands here, and its message becomes the failure reason.
        error = e.message();
    }
    // The response may have been deleted while the request ran; then there is nothing left to
    // report to.
    if (!response)
        co_return;
    // A cancelled response is failed rather than decoded, even when its bytes arrived.
    if (!error.isEmpty() || response->cancelled()) {
        response->fail(error);
        co_return;
    }
    QFuture<std::pair<QImage, QString>> decoding =
        QtConcurrent::run([bytes = std::move(bytes), requestedSize] {
            QString decodeError;
            QImage image = ServiceImageProvider::decode(bytes, requestedSize, &decodeError);
            return std::make_pair(std::move(image), std::move(decodeError));
        });
    co_await qCoro(decoding).waitForFinished();
    // Checked again, because the response may be deleted while the decode runs.
    if (!response)
        co_return;
    auto [image, decodeError] = decoding.result();
    if (image.isNull())
        response->fail(decodeError);
    else
        response->succeed(std::move(image));
}

} // namespace

ServiceImageProvider::ServiceImageProvider(Services *services)
    : m_services(services)
{}

QQuickImageResponse *ServiceImageProvider::requestImageResponse(const QString &id,
                                                                const QSize &requestedSize)
{
    auto *response = new ServiceImageResponse;
    // Asked on the pixmap reader's thread: the fetch runs on the API client's.
    QThread *uiThread = QCoreApplication::instance()->thread();
    response->moveAllToThread(uiThread);
    const QPointer<ServiceImageResponse> guarded(response);
    const QPointer<Services> services = m_services;
    const QString path = QLatin1Char('/') + id;
    // Queued so the fetch starts on the UI thread's event loop after the response has been
    // returned; the guard covers a response deleted before then.
    QMetaObject::invokeMethod(
        response,
        [guarded, services, path, requestedSize] {
            if (guarded)
                tasks::start(guarded.data(), fetchAndDecode(guarded, services, path, requestedSize),
                             lcCore(), "fetch a picture of the service");
        },
        Qt::QueuedConnection);
    return response;
}

QImage ServiceImageProvider::decode(const QByteArray &bytes, const QSize &requestedSize,
                                    QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling applies only when the reader knows the full size and at least one requested side is
    // positive.
    if (full.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        QSize wanted = full;
        if (requestedSize.width() > 0 && requestedSize.height() > 0) {
            // With both sides given, the picture fits inside them: 2000×1000 asked at 320×320
            // becomes 320×160.
            wanted = full.scaled(requestedSize, Qt::KeepAspectRatio);
        } else if (requestedSize.width() > 0) {
            // With only the width given, the height follows the ratio: 2000×1000 at width 320
            // gives 320×160, with at least 1 row.
            wanted = QSize(
                requestedSize.width(),
                qMax(1, qRound(double(full.height()) * requestedSize.width() / full.width())));
        } else {
            wanted = QSize(
                qMax(1, qRound(double(full.width()) * requestedSize.height() / full.height())),
                requestedSize.height());
        }
        // Never larger than the picture itself.
        if (wanted.width() < full.width() && !wanted.isEmpty())
            reader.setScaledSize(wanted);
    }
    // Reads at the scaled size set above, else at full size, with the picture's stored orientation
    // applied.
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("The service sent a picture that cannot be read.");
    return image;
}
