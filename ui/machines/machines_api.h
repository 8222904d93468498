#pragma once

// The service's calls for managing workstations: registering and deleting them, forcing one
// offline, its uninstall password, enrolment tokens, device certificates and its recent
// audit events. Each call throws a UserError (or ApiError) whose text is ready to show: the
// service's text where it gave one, else the call's own sentence.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

namespace machines {

// What a new workstation is registered with (the e-mail address the wizard asks for is not
// part of it).
struct Registration
{
    QString name;
    QString employeeName;
    QString department;
    QString operatingSystem;
    QString tailscaleAddress;
    QString agentVersion;

    QJsonObject toJson() const;
};

struct EnrollmentToken
{
    QString token;
    QDateTime expiresUtc; // invalid when the service gave none
};

struct DeviceCertificate
{
    QString id;
    QString thumbprint;
    QString status;
    QDateTime issuedUtc;
    QDateTime expiresUtc;
};

// A certificate with its private key as the service issued it: the PKCS#12 bytes, already
// decoded, and the password of that file.
struct IssuedCertificate
{
    QByteArray pfx;
    QString exportPassword;
};

struct AuditEvent
{
    QString id;
    QString eventType;
    QString result;
    QString sourceAddress;
    QDateTime utcTimestamp;
};

// A UTC time of the service (ISO 8601; one without a zone is UTC); invalid when unreadable.
QDateTime parseUtc(const QJsonValue &value);

// The answers' readers, apart from the calls so they can be tried on bad answers.
EnrollmentToken readEnrollmentToken(const QJsonObject &object);
QList<DeviceCertificate> readCertificates(const QJsonValue &answer);
// Throws a UserError when the PKCS#12 text is not valid base64 or is empty.
IssuedCertificate readIssuedCertificate(const QJsonObject &object);
QList<AuditEvent> readAuditEvents(const QJsonObject &page);

[[nodiscard]] QCoro::Task<> registerMachine(ApiClient *api, Registration registration);
[[nodiscard]] QCoro::Task<> deleteMachine(ApiClient *api, QString vmId);
[[nodiscard]] QCoro::Task<> disconnectMachine(ApiClient *api, QString vmId);
// None when no password is set.
[[nodiscard]] QCoro::Task<std::optional<QString>> readUninstallPassword(ApiClient *api,
                                                                        QString vmId);
// None removes the password.
[[nodiscard]] QCoro::Task<> setUninstallPassword(ApiClient *api, QString vmId,
                                                 std::optional<QString> password);
[[nodiscard]] QCoro::Task<EnrollmentToken> generateEnrollmentToken(ApiClient *api, QString vmId);
[[nodiscard]] QCoro::Task<QList<DeviceCertificate>> listCertificates(ApiClient *api, QString vmId);
[[nodiscard]] QCoro::Task<IssuedCertificate> issueCertificate(ApiClient *api, QString vmId);
[[nodiscard]] QCoro::Task<> revokeCertificate(ApiClient *api, QString certificateId);
// The ten newest audit events of the workstation.
[[nodiscard]] QCoro::Task<QList<AuditEvent>> recentActivity(ApiClient *api, QString vmId);

} // namespace machines
