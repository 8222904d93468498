/*
 * Uploads or removes a profile picture and reports the service's updated record. upload decodes
 * the chosen file on a worker thread, crops it to a centred square, scales and encodes it as a
 * JPEG data URL, then hands it to submit. removePicture hands submit a null value instead. submit
 * calls send, which uses an injected uploader if set, or else a PUT to the upload path through the
 * employee or administrator fetch. It then clears the busy action and either sets the error text
 * or emits recordUpdated. A new action is refused while busy() reports one in progress.
 */
#include "shell/avatar_editor_controller.h"

#include "core/api_client.h"
#include "core/api_response.h"
#include "core/services.h"
#include "core/tasks.h"
#include "shell/shell_log.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

const QString AvatarEditorController::defaultUploadPath =
    QStringLiteral("/api/administrators/me/avatar");
const QString AvatarEditorController::notAnImageText =
    QStringLiteral("Please choose an image file.");
const QString AvatarEditorController::cannotProcessText =
    QStringLiteral("Could not process the image.");
const QString AvatarEditorController::callFailedText =
    QStringLiteral("Failed to update your profile picture.");
const QString AvatarEditorController::uploadFailedText = QStringLiteral("Upload failed.");
const QString AvatarEditorController::removeFailedText = QStringLiteral("Failed to remove.");
const QString AvatarEditorController::hintText =
    QStringLiteral("JPG or PNG — a square photo looks best.");

AvatarEditorController::AvatarEditorController(QObject *parent)
    : QObject(parent)
{}

AvatarEditorController::AvatarEditorController(Services *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{}

Services *AvatarEditorController::services() const
{
    // Services given at construction win; otherwise they are looked up from the object with
    // Services::of.
    return m_services ? m_services.data() : Services::of(this);
}

AvatarEditorController::~AvatarEditorController() = default;

void AvatarEditorController::setUploadPath(const QString &path)
{
    if (path == m_uploadPath)
        return;
    m_uploadPath = path;
    emit uploadPathChanged();
}

void AvatarEditorController::setEmployeeSession(bool employee)
{
    if (employee == m_employeeSession)
        return;
    m_employeeSession = employee;
    emit employeeSessionChanged();
}

void AvatarEditorController::uploadFile(const QUrl &file)
{
    // A local file URL is turned into a path; any other URL is passed on as its string.
    tasks::start(this, upload(file.isLocalFile() ? file.toLocalFile() : file.toString()), lcShell(),
                 "upload the picture");
}

void AvatarEditorController::remove()
{
    tasks::start(this, removePicture(), lcShell(), "remove the picture");
}

void AvatarEditorController::clearError()
{
    setError({});
}

QCoro::Task<> AvatarEditorController::upload(QString filePath)
{
    // A second upload or removal while one runs is dropped.
    if (busy())
        co_return;
    const QPointer<AvatarEditorController> self(this);
    setError({});
    setBusyAction(QStringLiteral("upload"));
    // Named rather than a temporary of the co_await expression: g++ 12 destroys such
    // temporaries twice.
    QFuture<PreparedAvatar> preparing =
        QtConcurrent::run(&AvatarEditorController::prepareFile, filePath);
    // prepareFile is static and touches no members, so it can run on the thread pool.
    co_await qCoro(preparing).waitForFinished();
    const PreparedAvatar prepared = preparing.result();
    // The object may be gone after the await; then nothing more is touched.
    if (!self)
        co_return;
    if (!prepared.error.isEmpty()) {
        setBusyAction({});
        setError(prepared.error);
        co_return;
    }
    // submit clears the busy action once the call ends.
    co_await submit(prepared.dataUrl, uploadFailedText);
}

QCoro::Task<> AvatarEditorController::removePicture()
{
    if (busy())
        co_return;
    const QPointer<AvatarEditorController> self(this);
    setError({});
    setBusyAction(QStringLiteral("remove"));
    // nullopt is sent as a JSON null avatarUrl.
    co_await submit(std::nullopt, removeFailedText);
}

QCoro::Task<> AvatarEditorController::submit(std::optional<QString> avatarUrl, QString fallback)
{
    const QPointer<AvatarEditorController> self(this);
    QJsonObject record;
    QString failure;
    try {
        record = co_await send(std::move(avatarUrl));
    } catch (const UserError &error) {
        // An error with no message falls back to the action's own text, such as "Upload failed."
        failure = error.message().isEmpty() ? fallback : error.message();
    }
    if (!self)
        co_return;
    // Cleared before the error or the signal, so listeners see the editor idle.
    setBusyAction({});
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    emit recordUpdated(record.toVariantMap());
}

QCoro::Task<QJsonObject> AvatarEditorController::send(std::optional<QString> avatarUrl)
{
    // An injected uploader replaces the HTTP call entirely.
    if (m_uploader)
        co_return co_await m_uploader(std::move(avatarUrl));
    const QJsonObject body{{QStringLiteral("avatarUrl"),
                            avatarUrl ? QJsonValue(*avatarUrl) : QJsonValue(QJsonValue::Null)}};
    const RequestOptions options = RequestOptions::json(QByteArrayLiteral("PUT"), body);
    Services *given = services();
    // With no API client a UserError is thrown, which submit turns into the error text.
    const QPointer<ApiClient> client(given ? given->api() : nullptr);
    if (!client)
        throw UserError(callFailedText);
    ApiResponse response;
    // Employee sessions go through employeeFetch, administrators through apiFetch.
    if (m_employeeSession)
        response = co_await client->employeeFetch(m_uploadPath, options);
    else
        response = co_await client->apiFetch(m_uploadPath, options);
    // Both checks are given callFailedText as their message.
    requireSuccess(response, callFailedText);
    co_return jsonObject(response, callFailedText);
}

PreparedAvatar AvatarEditorController::prepareFile(const QString &filePath)
{
    QImageReader reader(filePath);
    // Photos are shown upright, as the camera held them.
    reader.setAutoTransform(true);
    // A file the reader cannot handle is reported as not an image.
    if (!reader.canRead())
        return {{}, notAnImageText};
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, cannotProcessText};
    const QString dataUrl = encodeSquare(image);
    if (dataUrl.isEmpty())
        return {{}, cannotProcessText};
    return {dataUrl, {}};
}

QString AvatarEditorController::encodeSquare(const QImage &image)
{
    if (image.isNull())
        return {};
    // For a 400×300 image, side is 300 and the square starts at (50, 0), so the centre is kept. It
    // is already square, so IgnoreAspectRatio never stretches it.
    const int side = qMin(image.width(), image.height());
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    // JPEG has no transparency: transparent parts become white rather than black.
    QImage canvas(pictureSize, pictureSize, QImage::Format_RGB32);
    // A canvas that could not be allocated ends in an empty string, reported as cannotProcessText.
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    {
        // Scoped so the painter finishes before the writer reads the canvas.
        QPainter painter(&canvas);
        if (!painter.isActive())
            return {};
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pictureSize, pictureSize),
                          image.copy(square).scaled(pictureSize, pictureSize, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    writer.setQuality(jpegQuality);
    if (!writer.write(canvas))
        return {};
    // Base64 output is ASCII, so a Latin-1 conversion is exact.
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

void AvatarEditorController::setBusyAction(const QString &action)
{
    // An empty action means idle.
    if (action == m_busyAction)
        return;
    m_busyAction = action;
    emit busyChanged();
}

void AvatarEditorController::setError(const QString &text)
{
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}
