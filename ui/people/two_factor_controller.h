#pragma once

#include "core/api_response.h"
#include "core/services.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

class ApiClient;

// The signed-in administrator's own second factor, as the "Two-Factor Authentication" dialog
// shows it: the status, the enrolment (the shared key to type into an authenticator app and
// the first code), the recovery codes shown once after confirming or regenerating, and turning
// the factor off. Codes are sent trimmed; a recovery code is taken wherever a code is asked.
//
// The key and the recovery codes live only in this object while they are shown: forget()
// (the dialog closing) drops them with every typed code, and turning the factor off drops the
// codes. Nothing here logs them.
class TwoFactorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY statusChanged)
    Q_PROPERTY(bool factorEnabled READ factorEnabled NOTIFY statusChanged)
    // "Enabled" or "Not enabled".
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // "3 recovery codes left" while enabled; else empty.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY statusChanged)

    // An enrolment is running: the key is shown and the first code is asked for.
    Q_PROPERTY(bool enrolling READ enrolling NOTIFY stepChanged)
    // The key in groups of four.
    Q_PROPERTY(QString setupKey READ setupKey NOTIFY stepChanged)
    Q_PROPERTY(QString verificationCode READ verificationCode WRITE setVerificationCode NOTIFY
                   codesChanged)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY codesChanged)
    // The code of the status view's "Regenerate recovery codes" and "Disable".
    Q_PROPERTY(QString currentCode READ currentCode WRITE setCurrentCode NOTIFY codesChanged)
    Q_PROPERTY(bool canUseCurrentCode READ canUseCurrentCode NOTIFY codesChanged)

    // The recovery codes of the last confirmation or regeneration, until forgotten.
    Q_PROPERTY(QStringList recoveryCodes READ recoveryCodes NOTIFY stepChanged)
    Q_PROPERTY(QString recoveryCodesText READ recoveryCodesText NOTIFY stepChanged)
    // "Copy all" was pressed in the last 1.5 seconds.
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

    // "start", "verify", "regenerate" or "disable" while that step runs; else empty.
    Q_PROPERTY(QString busyStep READ busyStep NOTIFY busyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

public:
    explicit TwoFactorController(QObject *parent = nullptr);
    ~TwoFactorController() override;

    void setServices(Services *services) { m_services = services; }
    ApiClient *api() const;
    // How long "Copied" shows.
    void setCopiedFor(std::chrono::milliseconds duration);

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool factorEnabled() const { return m_enabled; }
    QString statusText() const;
    QString remainingText() const;
    bool enrolling() const { return m_enrolling; }
    QString setupKey() const;
    QString verificationCode() const { return m_verificationCode; }
    void setVerificationCode(const QString &code);
    bool canVerify() const;
    QString currentCode() const { return m_currentCode; }
    void setCurrentCode(const QString &code);
    bool canUseCurrentCode() const;
    QStringList recoveryCodes() const { return m_recoveryCodes; }
    QString recoveryCodesText() const { return m_recoveryCodes.join(QLatin1Char('\n')); }
    bool copied() const { return m_copied; }
    QString busyStep() const { return m_busyStep; }
    bool busy() const { return !m_busyStep.isEmpty(); }
    QString errorText() const { return m_errorText; }

    // The dialog opened: everything shown before is forgotten and the status loads.
    Q_INVOKABLE void open();
    // The dialog closed: the key, the codes and whatever was typed are dropped; answers still
    // on their way are not applied.
    Q_INVOKABLE void forget();
    Q_INVOKABLE void begin();
    // "Cancel" of the enrolment: back to the status, the field cleared.
    Q_INVOKABLE void cancelEnrolment();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void regenerate();
    Q_INVOKABLE void disable();
    // The codes, one per line, on the clipboard as a secret; "Copied" for a moment.
    Q_INVOKABLE void copyAll();

    // For tests to await.
    [[nodiscard]] QCoro::Task<> loadStatus();
    // Sends one step's call with the step shown as busy; the answer (empty without a body), or
    // nothing after a failure, which is shown, or when the dialog was closed meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>>
    send(QString step, QString path, RequestOptions options, QString fallback);
    [[nodiscard]] QCoro::Task<> beginNow();
    [[nodiscard]] QCoro::Task<> confirmNow();
    [[nodiscard]] QCoro::Task<> regenerateNow();
    [[nodiscard]] QCoro::Task<> disableNow();

signals:
    void statusChanged();
    void stepChanged();
    void codesChanged();
    void copiedChanged();
    void busyChanged();
    void errorChanged();
    // The second factor was turned on (the service lets the administrator in again where it
    // required one).
    void enrolled();

private:
    void setError(const QString &text);
    void setBusyStep(const QString &step);
    void setCodes(QStringList codes);
    void dropSecret();

    QPointer<Services> m_services;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_enabled = false;
    int m_remaining = 0;
    bool m_enrolling = false;
    QString m_secret;
    QString m_verificationCode;
    QString m_currentCode;
    QStringList m_recoveryCodes;
    bool m_copied = false;
    QTimer m_copiedTimer;
    QString m_busyStep;
    QString m_errorText;
    // Bumped by forget(): answers of an earlier opening are dropped.
    quint64 m_session = 0;
    quint64 m_statusGeneration = 0;
};
