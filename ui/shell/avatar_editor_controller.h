#pragma once

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Services;

// What became of a chosen picture: the data address to send, or the text of why not.
struct PreparedAvatar
{
    QString dataUrl;
    QString error;
};

// Uploads and removes a profile picture. A chosen file is cut to its largest centred square,
// scaled to 256 × 256 and encoded as JPEG (quality 85) into a data address — off the UI thread,
// so a large photo does not hold up the window — then sent with PUT {avatarUrl} to
// `uploadPath`; removing sends avatarUrl null. The service answers the updated record, which
// `recordUpdated` hands to whoever shows it.
class AvatarEditorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Where the picture is PUT; an administrator's own by default.
    Q_PROPERTY(QString uploadPath READ uploadPath WRITE setUploadPath NOTIFY uploadPathChanged)
    // Send as the signed-in employee instead of the administrator.
    Q_PROPERTY(bool employeeSession READ employeeSession WRITE setEmployeeSession NOTIFY
                   employeeSessionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "upload" or "remove" while busy, else empty.
    Q_PROPERTY(QString busyAction READ busyAction NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static const QString defaultUploadPath; // "/api/administrators/me/avatar"
    static const QString notAnImageText;    // "Please choose an image file."
    static const QString cannotProcessText; // "Could not process the image."
    static const QString callFailedText;    // "Failed to update your profile picture."
    static const QString uploadFailedText;  // "Upload failed."
    static const QString removeFailedText;  // "Failed to remove."
    static const QString hintText;          // "JPG or PNG — a square photo looks best."
    static const int pictureSize = 256;
    static const int jpegQuality = 85;

    // Sends the data address (nullopt: remove) and answers the updated record.
    using Uploader = std::function<QCoro::Task<QJsonObject>(std::optional<QString> avatarUrl)>;

    // On the services of the engine that made it (Services::of), or on those given.
    explicit AvatarEditorController(QObject *parent = nullptr);
    AvatarEditorController(Services *services, QObject *parent = nullptr);
    ~AvatarEditorController() override;

    QString uploadPath() const { return m_uploadPath; }
    void setUploadPath(const QString &path);
    bool employeeSession() const { return m_employeeSession; }
    void setEmployeeSession(bool employee);
    bool busy() const { return !m_busyAction.isEmpty(); }
    QString busyAction() const { return m_busyAction; }
    QString error() const { return m_error; }

    // Replaces the PUT to uploadPath with another way of sending (an empty one restores it).
    void setUploader(Uploader uploader) { m_uploader = std::move(uploader); }

    // Uploads the picture in a local file (a file chooser's answer). Ignored while busy.
    Q_INVOKABLE void uploadFile(const QUrl &file);
    // Removes the picture. Ignored while busy.
    Q_INVOKABLE void remove();
    Q_INVOKABLE void clearError();

    // Awaitable forms, for callers that wait for the outcome.
    [[nodiscard]] QCoro::Task<> upload(QString filePath);
    [[nodiscard]] QCoro::Task<> removePicture();

    // The picture in the file as the data address to send (runs on any thread).
    static PreparedAvatar prepareFile(const QString &filePath);
    // The largest centred square of the image, 256 × 256, as a JPEG data address; empty when
    // it cannot be encoded.
    static QString encodeSquare(const QImage &image);

signals:
    void uploadPathChanged();
    void employeeSessionChanged();
    void busyChanged();
    void errorChanged();
    // The service's updated record after an upload or a removal.
    void recordUpdated(const QVariantMap &record);

private:
    [[nodiscard]] QCoro::Task<QJsonObject> send(std::optional<QString> avatarUrl);
    // Sends the picture (or its removal), then shows the failure (`fallback` when it has no
    // text) or hands on the updated record.
    [[nodiscard]] QCoro::Task<> submit(std::optional<QString> avatarUrl, QString fallback);
    void setBusyAction(const QString &action);
    void setError(const QString &text);

    Services *services() const;

    QPointer<Services> m_services;
    QString m_uploadPath = defaultUploadPath;
    bool m_employeeSession = false;
    QString m_busyAction;
    QString m_error;
    Uploader m_uploader;
};
