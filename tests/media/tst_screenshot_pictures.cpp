// Pictures of screenshots no longer wanted stop their fetch: a request's abort switch ends the
// reply (from any thread, before or while it runs), and the image provider's cancel, which the
// pixmap reader calls when a tile is recycled or goes, throws that switch.
#include "core/api_client.h"
#include "core/errors.h"
#include "core/request_abort.h"
#include "core/service_image_provider.h"
#include "core/services.h"
#include "fake_http_server.h"
#include "task_wait.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QByteArray picturePath = "/api/activity/screenshots/shot-1";

QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Throws the switch from a thread of its own, as the pixmap reader would.
void abortFromAnotherThread(const std::function<void()> &abort)
{
    std::unique_ptr<QThread> thread(QThread::create(abort));
    thread->start();
    thread->wait();
}

QString failureOf(QCoro::Task<ApiResponse> task)
{
    try {
        testsupport::waitFor(std::move(task));
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestScreenshotPictures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void abortEndsRequestUnderWay();
    void abortedBeforeIsNeverSent();
    void requestWithoutAbortRunsToItsEnd();
    void providerCancelEndsFetch();
    void providerStillDeliversWhenWanted();

private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
};

void TestScreenshotPictures::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->listen());
    m_api = std::make_unique<ApiClient>(m_server->baseAddress());
    // Far beyond the test's waits: only the abort can end a held answer in time.
    m_api->setLimits({.answerBytes = qint64(16) << 20, .inactivity = std::chrono::minutes(10)});
    m_api->setAccessToken(QStringLiteral("token"));
}

void TestScreenshotPictures::abortEndsRequestUnderWay()
{
    CannedResponse held;
    held.body = pngOf({32, 20});
    held.hold = true;
    m_server->setResponse(picturePath, held);
    auto abort = std::make_shared<RequestAbort>();
    RequestOptions options;
    options.abort = abort;
    QObject::connect(m_server.get(), &FakeHttpServer::requestReceived, abort.get(),
                     [abort] { abortFromAnotherThread([abort] { abort->abort(); }); });
    const QString failure = failureOf(m_api->apiFetch(QString::fromLatin1(picturePath), options));
    QCOMPARE(failure, ApiClient::abortedFailure);
    QCOMPARE(m_server->requestCount(picturePath), 1);
    QCOMPARE(m_server->answeredCount(picturePath), 0);
    // Throwing it again changes nothing.
    abort->abort();
    QVERIFY(abort->isAborted());
}

void TestScreenshotPictures::abortedBeforeIsNeverSent()
{
    m_server->setResponse(picturePath, {200, {}, pngOf({8, 5})});
    RequestOptions options;
    options.abort = std::make_shared<RequestAbort>();
    options.abort->abort();
    const QString failure = failureOf(m_api->apiFetch(QString::fromLatin1(picturePath), options));
    QCOMPARE(failure, ApiClient::abortedFailure);
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(picturePath), 0);
}

void TestScreenshotPictures::requestWithoutAbortRunsToItsEnd()
{
    const QByteArray bytes = pngOf({16, 10});
    m_server->setResponse(picturePath, {200, {}, bytes});
    RequestOptions options;
    options.abort = std::make_shared<RequestAbort>(); // there, never thrown
    const ApiResponse answer =
        testsupport::waitFor(m_api->apiFetch(QString::fromLatin1(picturePath), options));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, bytes);
}

void TestScreenshotPictures::providerCancelEndsFetch()
{
    CannedResponse held;
    held.body = pngOf({320, 200});
    held.hold = true;
    m_server->setResponse(picturePath, held);
    Services services(m_api.get());
    ServiceImageProvider provider(&services);

    // Asked for and cancelled on a reader thread of its own, as Qt Quick's pixmap reader does.
    QQuickImageResponse *response = nullptr;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        response =
            provider.requestImageResponse(QString::fromLatin1(picturePath.mid(1)), QSize(200, 125));
    }));
    reader->start();
    reader->wait();
    QVERIFY(response);
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    QTRY_COMPARE(m_server->requestCount(picturePath), 1);

    abortFromAnotherThread([response] { response->cancel(); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QCOMPARE(response->errorString(), ApiClient::abortedFailure);
    QCOMPARE(m_server->answeredCount(picturePath), 0);
    // The held answer finds no one waiting for it.
    m_server->release(picturePath);
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    delete response;
}

void TestScreenshotPictures::providerStillDeliversWhenWanted()
{
    m_server->setResponse(picturePath, {200, {}, pngOf({320, 200})});
    Services services(m_api.get());
    ServiceImageProvider provider(&services);
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(QString::fromLatin1(picturePath.mid(1)), QSize(200, 125)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QVERIFY(response->errorString().isEmpty());
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    QCOMPARE(texture->image().size(), QSize(200, 125));
}

QTEST_MAIN(TestScreenshotPictures)

#include "tst_screenshot_pictures.moc"
