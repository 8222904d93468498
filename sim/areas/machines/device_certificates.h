#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace sim {

// A device certificate as the service hands it to a workstation's agent: a new EC P-256 key
// pair and an X.509 client certificate signed by the service's device authority, packed with
// the key and the authority's certificate as PKCS#12 under a random export password.
struct IssuedDeviceCertificate
{
    QString thumbprint;   // SHA-1 of the DER certificate, upper-case hexadecimal
    QString serialNumber; // upper-case hexadecimal
    QString subject;      // "CN=<vm code>, O=VeltraTeam Devices"
    QDateTime notBefore;
    QDateTime notAfter;
    QByteArray pkcs12;
    QString exportPassword;
};

// The device authority lives as long as the process: certificates issued by an earlier run
// stay in the records, and their files were handed out when they were issued.
// `subjectName` becomes the certificate's common name. Throws std::runtime_error when OpenSSL
// fails.
IssuedDeviceCertificate issueDeviceCertificate(const QString &subjectName,
                                               const QDateTime &notBefore,
                                               const QDateTime &notAfter);

} // namespace sim
