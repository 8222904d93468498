/*
 * Turns the drawer's raw values into the texts, tones and flags it shows; each function reads only
 * its arguments and the fixed tab order.
 */
#include "machines/machine_detail_rules.h"

#include "core/file_names.h"

#include <QVariantMap>

namespace machine_detail {

namespace {

// Every tab of the drawer in the order it shows them; a tab shows once its view exists.
const QStringList tabOrder = {
    QStringLiteral("overview"), QStringLiteral("policy"),       QStringLiteral("guard"),
    QStringLiteral("metrics"),  QStringLiteral("activity"),     QStringLiteral("recordings"),
    QStringLiteral("report"),   QStringLiteral("certificates"),
};

} // namespace

CertificateBadge certificateBadge(const QString &status, const QDateTime &expiresUtc,
                                  const QDateTime &nowUtc)
{
    // Expiry is checked before status, so an Active certificate whose expiry equals or precedes
    // now shows Expired and cannot be revoked; an invalid expiry never counts as expired.
    const bool expired = expiresUtc.isValid() && expiresUtc <= nowUtc;
    if (expired)
        return {QStringLiteral("Expired"), QStringLiteral("danger"), false};
    if (status == QLatin1String("Active"))
        return {QStringLiteral("Active"), QStringLiteral("success"), true};
    // Any status other than exactly "Active", empty included, ends here.
    return {QStringLiteral("Revoked"), QStringLiteral("danger"), false};
}

QString shortThumbprint(const QString &thumbprint)
{
    // The ellipsis is added even to short thumbprints: "ABC" gives "ABC…".
    return thumbprint.left(16) + QStringLiteral("…");
}

QString passwordBullets(const QString &password)
{
    // A 20-character password gives 12 bullets; an empty one gives an empty string.
    return QString(std::min<qsizetype>(password.size(), 12), QChar(0x2022));
}

bool canSavePassword(const QString &editText)
{
    // Trimming drops only outer spaces: "  ab cd  " counts 5 and cannot be saved.
    return editText.trimmed().size() >= passwordMinimum;
}

QString pfxFileName(const QString &vmCode, const QString &id)
{
    return file_names::stemFrom({vmCode, id}, QStringLiteral("agent")) +
           QStringLiteral("-agent-cert.pfx");
}

QString viewersText(int count)
{
    // Only exactly 1 is singular; 0 gives " viewers".
    return count == 1 ? QStringLiteral(" viewer") : QStringLiteral(" viewers");
}

QString tabLabel(const QString &key)
{
    // Only the first character is raised: "certificates" gives "Certificates".
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

QVariantList tabsFor(const QStringList &available)
{
    QVariantList tabs;
    // Walking tabOrder fixes the order and drops available keys it does not list.
    for (const QString &key : tabOrder) {
        if (available.contains(key))
            tabs.append(QVariantMap{{QStringLiteral("key"), key},
                                    {QStringLiteral("label"), tabLabel(key)}});
    }
    return tabs;
}

QString metricsUnavailableText(const QString &status)
{
    // Every status but "connecting", "connected" included, gives the offline text.
    return status == QLatin1String("connecting") ? QStringLiteral("VM is connecting…")
                                                 : QStringLiteral("VM is offline");
}

QString liveButtonText(const QString &status)
{
    if (status == QLatin1String("connected"))
        return QStringLiteral("Open Live Stream");
    if (status == QLatin1String("connecting"))
        return QStringLiteral("Connecting…");
    return QStringLiteral("Offline");
}

} // namespace machine_detail
