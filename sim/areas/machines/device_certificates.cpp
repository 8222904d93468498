/*
 * Issues device client certificates from an authority that lives as long as the process, using
 * OpenSSL. authority() makes a self-signed P-256 authority on its first call, under a mutex.
 * issueDeviceCertificate makes a fresh key and has newCertificate build a leaf certificate signed
 * with the authority's key. It then packs the key, the leaf and the authority certificate into a
 * password-protected PKCS#12 blob. Every OpenSSL object is held by Owned, so an exception thrown
 * by check frees whatever was built so far.
 */
#include "areas/machines/device_certificates.h"

#include "core/auth/crypto.h"

#include <QCryptographicHash>
#include <QMutex>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace sim {

namespace {

// One overloaded deleter per OpenSSL type, so Owned<T> picks the matching free function by type.
struct Free
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
    // sk_X509_free frees only the stack, not the certificates pushed onto it, so the authority's
    // certificate stays owned by Authority.
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};
template<typename T> using Owned = std::unique_ptr<T, Free>;

void check(bool ok, const char *what)
{
    // Turns any failed OpenSSL step into a std::runtime_error that names the step.
    if (!ok)
        throw std::runtime_error(std::string("device certificate: ") + what + " failed");
}

Owned<EVP_PKEY> newKey()
{
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void setName(X509_NAME *name, const QString &commonName, const char *organisation)
{
    const QByteArray cn = commonName.toUtf8();
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(cn.constData()),
                                     int(cn.size()), -1, 0) == 1,
          "subject name");
    // A length of -1 makes OpenSSL measure the organisation as a NUL-terminated string.
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(organisation), -1, -1,
                                     0) == 1,
          "organisation name");
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer given here is where the authority key identifier extension reads its key
    // identifier from.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    const int added = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(added == 1, "extension");
}

// A positive random serial of 128 bits.
QByteArray randomSerial()
{
    QByteArray serial = crypto::randomBytes(16);
    // Clearing the top bit keeps the DER integer positive. A first byte that is then zero becomes
    // 1, so the number keeps all 16 bytes: 0x80… turns into 0x00… and then 0x01….
    serial[0] = char(serial[0] & 0x7f);
    if (serial[0] == 0)
        serial[0] = 1;
    return serial;
}

Owned<X509> newCertificate(EVP_PKEY *subjectKey, const QString &commonName,
                           const char *organisation, X509 *issuer, EVP_PKEY *issuerKey,
                           const QDateTime &notBefore, const QDateTime &notAfter, bool authority,
                           const QByteArray &serial)
{
    Owned<X509> cert(X509_new());
    check(cert != nullptr, "certificate");
    // The value 2 selects X.509 version 3, which the extensions below need.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    Owned<BIGNUM> number(BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.constData()),
                                   int(serial.size()), nullptr));
    // The serial bytes are read as an unsigned big-endian number and written into the
    // certificate's own serial field.
    check(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())),
          "serial number");
    check(ASN1_TIME_set(X509_getm_notBefore(cert.get()), time_t(notBefore.toSecsSinceEpoch())),
          "start of validity");
    check(ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(notAfter.toSecsSinceEpoch())),
          "end of validity");
    // The public key must be set before the subject key identifier extension, whose "hash" value
    // is computed from it.
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    setName(X509_get_subject_name(cert.get()), commonName, organisation);
    // With no issuer the certificate signs itself, so its issuer name is copied from the subject
    // name set just above.
    X509 *signer = issuer ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");
    if (authority) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The authority carries a subject key identifier so that leaf certificates can point to it
        // through their authority key identifier.
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "clientAuth");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // X509_sign returns the size of the signature, so any positive value means success.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

QByteArray derOf(X509 *cert)
{
    // The first call, with no buffer, gets the size; the second writes into a buffer of exactly
    // that size and advances out.
    const int size = i2d_X509(cert, nullptr);
    check(size > 0, "encoding");
    QByteArray der(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    check(i2d_X509(cert, &out) == size, "encoding");
    return der;
}

// The device authority of this process, made on first use.
struct Authority
{
    Owned<EVP_PKEY> key;
    Owned<X509> certificate;
};

Authority &authority()
{
    // Both are function statics. The lock covers the check and the creation, so concurrent first
    // calls make only one authority.
    static QMutex mutex;
    static Authority instance;
    const QMutexLocker lock(&mutex);
    if (!instance.certificate) {
        instance.key = newKey();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Self-signed, with no issuer and its own key, and valid from five years before creation
        // to twenty years after.
        instance.certificate = newCertificate(
            instance.key.get(), QStringLiteral("VeltraTeam Device Authority"), "VeltraTeam",
            nullptr, instance.key.get(), now.addYears(-5), now.addYears(20), true, randomSerial());
    }
    return instance;
}

} // namespace

IssuedDeviceCertificate issueDeviceCertificate(const QString &subjectName,
                                               const QDateTime &notBefore,
                                               const QDateTime &notAfter)
{
    Authority &ca = authority();
    Owned<EVP_PKEY> key = newKey();
    // The same serial bytes go into the certificate and, as hex, into the returned record, so both
    // show one number.
    const QByteArray serial = randomSerial();
    Owned<X509> cert =
        newCertificate(key.get(), subjectName, "VeltraTeam Devices", ca.certificate.get(),
                       ca.key.get(), notBefore, notAfter, false, serial);

    IssuedDeviceCertificate issued;
    // The SHA-1 of the DER encoding, as upper-case hexadecimal.
    issued.thumbprint = QString::fromLatin1(
        QCryptographicHash::hash(derOf(cert.get()), QCryptographicHash::Sha1).toHex().toUpper());
    issued.serialNumber = QString::fromLatin1(serial.toHex().toUpper());
    // Built as text to match the CN and O that setName wrote into the certificate.
    issued.subject = QStringLiteral("CN=%1, O=VeltraTeam Devices").arg(subjectName);
    issued.notBefore = notBefore;
    issued.notAfter = notAfter;
    issued.exportPassword = crypto::randomToken(18);

    // The chain holds the authority certificate, so that the PKCS#12 carries it beside the leaf.
    Owned<STACK_OF(X509)> chain(sk_X509_new_null());
    check(chain && sk_X509_push(chain.get(), ca.certificate.get()) > 0, "chain");
    const QByteArray password = issued.exportPassword.toUtf8();
    const QByteArray friendlyName = subjectName.toUtf8();
    // OpenSSL 3's defaults: AES-256-CBC with PBKDF2 for the key and the certificates, and a
    // SHA-256 MAC.
    Owned<PKCS12> p12(PKCS12_create(password.constData(), friendlyName.constData(), key.get(),
                                    cert.get(), chain.get(), 0, 0, 0, 0, 0));
    check(p12 != nullptr, "PKCS#12 packing");
    // Uses the same two-pass encoding as derOf, writing into the returned pkcs12 buffer.
    const int size = i2d_PKCS12(p12.get(), nullptr);
    check(size > 0, "PKCS#12 encoding");
    issued.pkcs12 = QByteArray(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(issued.pkcs12.data());
    check(i2d_PKCS12(p12.get(), &out) == size, "PKCS#12 encoding");
    return issued;
}

} // namespace sim
