/*
 * Drives the signed-in administrator's second-factor dialog through the service's MFA endpoints: a
 * status load, then the begin, confirm, regenerate and disable steps, each sent through send(),
 * which marks the step busy and turns a failure into the shown error. Each step that succeeds ends
 * by reloading the status, so the enabled flag and the count of codes left come from the service.
 * Two counters keep stale answers out: m_session ties step answers to one opening, and
 * m_statusGeneration lets only the latest status load apply.
 */
#include "people/two_factor_controller.h"

#include "core/api_call.h"
#include "core/api_client.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "people/identity_log.h"
#include "people/identity_rules.h"
#include "shell/design/clipboard.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString statusFailure = QStringLiteral("Failed to load MFA status.");
const QString beginFailure = QStringLiteral("Could not start enrollment.");
const QString confirmFailure = QStringLiteral("That code is not correct.");
const QString disableFailure = QStringLiteral("Could not disable MFA.");
const QString regenerateFailure = QStringLiteral("Could not regenerate recovery codes.");

// The busyStep values naming which call is running; busy() is true while any of them is set.
const QString stepStart = QStringLiteral("start");
const QString stepVerify = QStringLiteral("verify");
const QString stepRegenerate = QStringLiteral("regenerate");
const QString stepDisable = QStringLiteral("disable");

// The error's own message unless it is blank after trimming: a message of "  " gives the fallback,
// while any other message is returned untrimmed.
QString shown(const UserError &error, const QString &fallback)
{
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Collects an answer's recovery codes, trimmed, dropping blanks and non-strings: [" ab12 ", "", 5]
// gives ["ab12"], since a number's toString() is empty. A missing key gives an empty list.
QStringList codesOf(const QJsonObject &answer)
{
    QStringList codes;
    for (const QJsonValue &value : answer.value(QLatin1String("recoveryCodes")).toArray()) {
        const QString code = value.toString().trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

// Overwrites every character with zero before clearing, so the dropped text is not merely released
// with its characters intact.
void wipe(QString &text)
{
    text.fill(QChar(0));
    text.clear();
}

RequestOptions withCode(const QString &code)
{
    return RequestOptions::json("POST", QJsonObject{{QStringLiteral("code"), code.trimmed()}});
}

} // namespace

TwoFactorController::TwoFactorController(QObject *parent)
    : QObject(parent)
{
    // Single-shot: each copyAll() starts it, and only its timeout turns copied back off.
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(std::chrono::milliseconds(1500));
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        emit copiedChanged();
    });
}

// Overwrites the key and every code before the strings are freed.
TwoFactorController::~TwoFactorController()
{
    dropSecret();
    for (QString &code : m_recoveryCodes)
        wipe(code);
    wipe(m_verificationCode);
    wipe(m_currentCode);
}

ApiClient *TwoFactorController::api() const
{
    // Services set explicitly win; otherwise they are looked up from this object. The result is
    // null when neither exists.
    Services *given = m_services ? m_services.data() : Services::of(this);
    return given ? given->api() : nullptr;
}

void TwoFactorController::setCopiedFor(std::chrono::milliseconds duration)
{
    m_copiedTimer.setInterval(duration);
}

QString TwoFactorController::statusText() const
{
    return m_enabled ? QStringLiteral("Enabled") : QStringLiteral("Not enabled");
}

QString TwoFactorController::remainingText() const
{
    // Empty until a status has loaded, and while the factor is off.
    return m_loaded && m_enabled ? identity_rules::recoveryCodesLeft(m_remaining) : QString();
}

QString TwoFactorController::setupKey() const
{
    return identity_rules::groupedKey(m_secret);
}

void TwoFactorController::setVerificationCode(const QString &code)
{
    if (m_verificationCode == code)
        return;
    m_verificationCode = code;
    emit codesChanged();
}

bool TwoFactorController::canVerify() const
{
    // False while any step runs, outside an enrolment, or when identity_rules rejects the typed
    // code.
    return !busy() && m_enrolling && identity_rules::canVerify(m_verificationCode);
}

void TwoFactorController::setCurrentCode(const QString &code)
{
    if (m_currentCode == code)
        return;
    m_currentCode = code;
    emit codesChanged();
}

bool TwoFactorController::canUseCurrentCode() const
{
    return !busy() && m_enabled && identity_rules::hasCode(m_currentCode);
}

void TwoFactorController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorChanged();
}

// One step at a time: send() sets the step before its call and clears it after, and each entry
// point refuses while it is set.
void TwoFactorController::setBusyStep(const QString &step)
{
    if (m_busyStep == step)
        return;
    m_busyStep = step;
    emit busyChanged();
    emit codesChanged(); // canVerify and canUseCurrentCode follow
}

// Replaces the shown codes, wiping the old ones first, and ends any "Copied" state so it never
// refers to codes no longer shown. It emits no stepChanged; its callers do.
void TwoFactorController::setCodes(QStringList codes)
{
    for (QString &code : m_recoveryCodes)
        wipe(code);
    m_recoveryCodes = std::move(codes);
    if (m_copied) {
        m_copiedTimer.stop();
        m_copied = false;
        emit copiedChanged();
    }
}

void TwoFactorController::dropSecret()
{
    wipe(m_secret);
}

void TwoFactorController::open()
{
    forget();
    tasks::start(this, loadStatus(), lcIdentity(), "load the two-factor status");
}

void TwoFactorController::forget()
{
    // Bumping both counters makes every step and status load still running fail its guard and
    // return without applying its answer.
    ++m_session;
    ++m_statusGeneration;
    dropSecret();
    m_enrolling = false;
    setCodes({});
    wipe(m_verificationCode);
    wipe(m_currentCode);
    // Cleared directly rather than through setBusyStep, since the signals below announce every
    // group at once. m_loaded, m_enabled and m_remaining are kept, so the last known status shows
    // until the new one arrives.
    m_busyStep.clear();
    m_loading = false;
    m_errorText.clear();
    emit stepChanged();
    emit codesChanged();
    emit busyChanged();
    emit statusChanged();
    emit errorChanged();
}

QCoro::Task<> TwoFactorController::loadStatus()
{
    // Each load takes a new generation, so when two overlap only the later one applies; forget()
    // bumps it too.
    const tasks::Guard guard(this, ++m_statusGeneration);
    m_loading = true;
    emit statusChanged();
    QString failure;
    QJsonObject status;
    try {
        QCoro::Task<ApiResponse> request =
            callService(api(), QStringLiteral("/api/auth/mfa/status"), {}, statusFailure);
        const ApiResponse response = co_await std::move(request);
        status = jsonObject(response, statusFailure);
    } catch (const UserError &error) {
        failure = shown(error, statusFailure);
    }
    if (!guard)
        co_return;
    m_loading = false;
    // On failure the earlier status stays and only the error is shown.
    if (failure.isEmpty()) {
        m_loaded = true;
        m_enabled = status.value(QLatin1String("enabled")).toBool();
        // Negative or missing counts become 0: -2 gives 0, and an absent key reads as 0.
        m_remaining = qMax(0, status.value(QLatin1String("recoveryCodesRemaining")).toInt());
    }
    emit statusChanged();
    emit codesChanged();
    if (!failure.isEmpty())
        setError(failure);
}

void TwoFactorController::begin()
{
    tasks::start(this, beginNow(), lcIdentity(), "start an enrolment");
}

QCoro::Task<std::optional<QJsonObject>>
TwoFactorController::send(QString step, QString path, RequestOptions options, QString fallback)
{
    // Guarded by the session without bumping it, so overlapping steps do not cancel each other;
    // only forget() does.
    const tasks::Guard guard(this, m_session);
    setBusyStep(step);
    setError({});
    QString failure;
    QJsonObject answer;
    try {
        QCoro::Task<ApiResponse> request = callService(api(), path, std::move(options), fallback);
        const ApiResponse response = co_await std::move(request);
        // An empty body still counts as success and yields an empty object, not nullopt.
        if (!response.body.isEmpty())
            answer = jsonObject(response, fallback);
    } catch (const UserError &error) {
        failure = shown(error, fallback);
    }
    // After the dialog closed, this returns without clearing busy or showing the failure; forget()
    // already reset both.
    if (!guard)
        co_return std::nullopt;
    setBusyStep({});
    if (!failure.isEmpty()) {
        setError(failure);
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<> TwoFactorController::beginNow()
{
    if (busy() || m_enrolling)
        co_return;
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    QCoro::Task<std::optional<QJsonObject>> sending = send(
        stepStart, QStringLiteral("/api/auth/mfa/enroll/begin"), std::move(options), beginFailure);
    const std::optional<QJsonObject> answer = co_await std::move(sending);
    if (!answer)
        co_return;
    QString secret = jsonString(*answer, QLatin1String("secret"));
    // A success without a usable key is shown as a failed start, and no enrolment begins.
    if (secret.trimmed().isEmpty()) {
        setError(beginFailure);
        co_return;
    }
    m_secret = std::move(secret);
    m_enrolling = true;
    wipe(m_verificationCode);
    emit stepChanged();
    emit codesChanged();
    // The status is reloaded after each successful step, here and in confirm, regenerate and
    // disable, so it reflects the service.
    QCoro::Task<> reading = loadStatus();
    co_await std::move(reading);
}

void TwoFactorController::cancelEnrolment()
{
    // Ignored while a call runs, so a confirm in flight still finds the enrolment it belongs to.
    if (!m_enrolling || busy())
        return;
    dropSecret();
    m_enrolling = false;
    wipe(m_verificationCode);
    setError({});
    emit stepChanged();
    emit codesChanged();
}

void TwoFactorController::confirm()
{
    tasks::start(this, confirmNow(), lcIdentity(), "confirm an enrolment");
}

QCoro::Task<> TwoFactorController::confirmNow()
{
    if (!canVerify())
        co_return;
    QCoro::Task<std::optional<QJsonObject>> sending =
        send(stepVerify, QStringLiteral("/api/auth/mfa/enroll/confirm"),
             withCode(m_verificationCode), confirmFailure);
    const std::optional<QJsonObject> answer = co_await std::move(sending);
    if (!answer)
        co_return;
    // The codes are read from the answer before the key is dropped; an answer without codes shows
    // an empty list.
    QStringList codes = codesOf(*answer);
    dropSecret();
    m_enrolling = false;
    wipe(m_verificationCode);
    setCodes(std::move(codes));
    emit stepChanged();
    emit codesChanged();
    // Emitted before the status reload is awaited, so listeners learn of the enrolment even if
    // that reload fails.
    emit enrolled();
    QCoro::Task<> reading = loadStatus();
    co_await std::move(reading);
}

void TwoFactorController::regenerate()
{
    tasks::start(this, regenerateNow(), lcIdentity(), "regenerate recovery codes");
}

QCoro::Task<> TwoFactorController::regenerateNow()
{
    if (!canUseCurrentCode())
        co_return;
    QCoro::Task<std::optional<QJsonObject>> sending =
        send(stepRegenerate, QStringLiteral("/api/auth/mfa/recovery-codes/regenerate"),
             withCode(m_currentCode), regenerateFailure);
    const std::optional<QJsonObject> answer = co_await std::move(sending);
    if (!answer)
        co_return;
    QStringList codes = codesOf(*answer);
    // The code was used up.
    wipe(m_currentCode);
    setCodes(std::move(codes));
    emit stepChanged();
    emit codesChanged();
    QCoro::Task<> reading = loadStatus();
    co_await std::move(reading);
}

void TwoFactorController::disable()
{
    tasks::start(this, disableNow(), lcIdentity(), "turn the second factor off");
}

QCoro::Task<> TwoFactorController::disableNow()
{
    if (!canUseCurrentCode())
        co_return;
    QCoro::Task<std::optional<QJsonObject>> sending =
        send(stepDisable, QStringLiteral("/api/auth/mfa/disable"), withCode(m_currentCode),
             disableFailure);
    const std::optional<QJsonObject> answer = co_await std::move(sending);
    if (!answer)
        co_return;
    // Once the factor is off, the typed code and any shown recovery codes are dropped.
    wipe(m_currentCode);
    setCodes({});
    emit stepChanged();
    emit codesChanged();
    QCoro::Task<> reading = loadStatus();
    co_await std::move(reading);
}

void TwoFactorController::copyAll()
{
    if (m_recoveryCodes.isEmpty())
        return;
    Clipboard::copySecret(recoveryCodesText());
    m_copied = true;
    emit copiedChanged();
    // start() restarts a running timer, so a second press keeps "Copied" for a full interval from
    // that press.
    m_copiedTimer.start();
}
