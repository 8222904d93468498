#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rules of the machine detail drawer, as plain functions with their fixed texts.
namespace machine_detail {

// A device certificate's badge: "Active" (success) while its status is Active and its expiry
// has not passed, "Expired" (danger) once the expiry has passed, else "Revoked" (danger).
struct CertificateBadge
{
    QString text;
    QString tone;
    bool canRevoke = false; // only an active certificate can be revoked
};
CertificateBadge certificateBadge(const QString &status, const QDateTime &expiresUtc,
                                  const QDateTime &nowUtc);

// The first 16 characters of a thumbprint and "…".
QString shortThumbprint(const QString &thumbprint);

// The hidden form of an uninstall password: one bullet per character, at most 12.
QString passwordBullets(const QString &password);
inline constexpr int passwordMinimum = 6;
// Save is offered once the trimmed text has at least 6 characters.
bool canSavePassword(const QString &editText);

// The suggested name of the certificate file: the VM code made safe as a file name, else the
// workstation's id, else "agent"; then "-agent-cert.pfx".
QString pfxFileName(const QString &vmCode, const QString &id);

// " viewer" or " viewers" after the number of viewers.
QString viewersText(int count);

// The drawer's tabs in their fixed order: the keys that have a view (the built-in ones and
// those the areas registered), each {key, label} with the label capitalised.
QVariantList tabsFor(const QStringList &available);
QString tabLabel(const QString &key);

// "VM is connecting…" / "VM is offline" under "Metrics unavailable".
QString metricsUnavailableText(const QString &status);
// The footer's live-view button: "Open Live Stream", "Connecting…" or "Offline".
QString liveButtonText(const QString &status);

} // namespace machine_detail
