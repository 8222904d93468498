// The signed-in administrator's own second factor: status, enrolment with a new authenticator
// key, recovery codes, turning it off. Served while a password change or the enrolment that
// the organisation requires is pending (Router::AllowedWhileGated).

#include "areas/administrators/administrators_area.h"
#include "areas/audit/audit_trail.h"

#include "areas/administrators/administrators.h"
#include "areas/audit/audit_events.h"
#include "core/auth/crypto.h"
#include "core/auth/rate_limiter.h"
#include "core/auth/totp.h"
#include "core/db/database.h"
#include "core/http/responses.h"
#include "core/http/router.h"
#include "core/sim_clock.h"
#include "core/sim_context.h"
#include "core/sim_log.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>

namespace sim {

namespace {

using Status = http::Status;

// Lets a signed-in administrator manage their own authenticator-app second factor through five
// routes that share one MfaApi instance. Enrolment takes two calls in order. begin stores a fresh
// base32 key as pending and returns it. confirm accepts a first code of that key, turns the factor
// on and hands out ten recovery codes. Disabling and making new recovery codes both need the
// factor on and a fresh proof, checked by acceptSecondFactor: it tries the authenticator code
// first and then a recovery code. Wrong codes on confirm, disable and regenerate all feed one
// per-administrator rate limiter held by the shared instance.
constexpr int keyBytes = 20;
constexpr int recoveryCodeCount = 10;
// Each recovery code is two halves of this many characters joined by a hyphen, so 5 + 1 + 5 gives
// the eleven characters newRecoveryCode stops at.
constexpr int recoveryCodeHalf = 5;
// No 0/O, 1/I/L: a code read off paper is typed back without doubt.
constexpr char recoveryAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// Wrong codes per administrator and minute before 429, as at sign-in.
constexpr int maxWrongCodes = 5;
constexpr int wrongCodeWindowSeconds = 60;

// Event name of every audit record this file writes: factor turned on, factor turned off, and new
// recovery codes.
const QString configurationChanged = QStringLiteral("ConfigurationChanged");

// "ABCDE-FGH23": ten characters of the alphabet, drawn without bias.
QString newRecoveryCode()
{
    // The alphabet holds 31 symbols; sizeof also counts the closing null, hence the minus one.
    constexpr int alphabetSize = int(sizeof(recoveryAlphabet)) - 1;
    // Largest multiple of 31 not above 256, here 256 - 8 = 248. Bytes 248 to 255 are thrown away,
    // so each symbol comes from exactly eight byte values and none is more likely than another.
    constexpr int limit = 256 - 256 % alphabetSize;
    QString code;
    // Eleven characters are needed, and the rejection step may use up bytes of a 16-byte batch, so
    // another batch is drawn until the code is full.
    while (code.size() < recoveryCodeHalf * 2 + 1) {
        for (char byte : crypto::randomBytes(16)) {
            const int value = static_cast<quint8>(byte);
            if (value >= limit)
                continue;
            // The hyphen goes in once five symbols are present, before the sixth, giving the
            // ABCDE-FGH23 shape.
            if (code.size() == recoveryCodeHalf)
                code.append(QLatin1Char('-'));
            code.append(QLatin1Char(recoveryAlphabet[value % alphabetSize]));
            // Stops partway through a batch once the code is full; the rest of the batch is
            // dropped.
            if (code.size() == recoveryCodeHalf * 2 + 1)
                break;
        }
    }
    return code;
}

// Ten distinct codes: a draw that repeats an earlier one is discarded and drawn again, so one
// answer never holds the same code twice.
QStringList newRecoveryCodes()
{
    QStringList codes;
    while (codes.size() < recoveryCodeCount) {
        const QString code = newRecoveryCode();
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// The code of a body {"code": "…"}, without any white space.
QString codeOf(ApiRequest &request)
{
    QString code = jsonString(request.jsonBody(), QStringLiteral("code"));
    // Any white space the user types or pastes is dropped, so "123 456" becomes "123456" and
    // "ABCDE - FGH23" becomes "ABCDE-FGH23".
    code.remove(QRegularExpression(QStringLiteral("\\s")));
    // An empty code is a 400 thrown before any failure is recorded, so it does not use up an
    // attempt.
    if (code.isEmpty())
        throw ApiFailure(Status::BadRequest,
                         QStringLiteral("Enter the code from your authenticator app or a recovery "
                                        "code."),
                         QStringLiteral("validation_failed"));
    return code;
}

// Returned rather than thrown, so that each caller can record the failure with the rate limiter
// first and then throw it.
ApiFailure wrongCode()
{
    return ApiFailure(Status::BadRequest, QStringLiteral("That code is not correct."),
                      QStringLiteral("invalid_mfa_code"));
}

// Handlers of the MFA routes. One instance lives as long as the routes that capture it, so the
// wrong-code counts in m_wrongCodes carry over from request to request.
class MfaApi
{
public:
    explicit MfaApi(SimContext &ctx)
        : m_ctx(ctx)
        , m_wrongCodes(maxWrongCodes, wrongCodeWindowSeconds)
    {}

    QHttpServerResponse status(ApiRequest &request)
    {
        const Administrator &self = request.requireAdmin().administrator;
        // The recovery-code count is read only when the factor is on; otherwise 0 is answered
        // without a database call.
        const int remaining =
            self.totpEnabled ? AdministratorStore(m_ctx.db).recoveryCodesRemaining(self.id) : 0;
        return http::json(QJsonObject{{QStringLiteral("enabled"), self.totpEnabled},
                                      {QStringLiteral("recoveryCodesRemaining"), remaining}});
    }

    // A new key, kept as pending until a code of it is confirmed. Refused while a factor is on,
    // so that a session in other hands cannot swap the authenticator unseen.
    QHttpServerResponse begin(ApiRequest &request)
    {
        const Administrator &self = request.requireAdmin().administrator;
        if (self.totpEnabled)
            throw ApiFailure(Status::Conflict,
                             QStringLiteral("Two-factor authentication is already on. Turn it off "
                                            "first to set up a new authenticator."),
                             QStringLiteral("mfa_already_enabled"));
        // 20 random bytes (160 bits), encoded as the base32 text authenticator apps take. Calling
        // begin again draws a new key and passes that one to setPendingTotp.
        const QString secret = totp::base32Encode(crypto::randomBytes(keyBytes));
        AdministratorStore(m_ctx.db).setPendingTotp(self.id, secret);
        qCInfo(lcSim).noquote() << "administrator started setting up two-factor authentication:"
                                << self.email;
        return http::json(QJsonObject{{QStringLiteral("secret"), secret}});
    }

    QHttpServerResponse confirm(ApiRequest &request)
    {
        const Administrator &self = request.requireAdmin().administrator;
        // The pending key is read from totpSecret. With the factor off, an empty secret means
        // begin has not been called.
        if (self.totpEnabled || self.totpSecret.isEmpty())
            throw ApiFailure(Status::Conflict,
                             self.totpEnabled
                                 ? QStringLiteral("Two-factor authentication is already on.")
                                 : QStringLiteral("No authenticator is being set up. Start again "
                                                  "with Enable two-factor authentication."),
                             QStringLiteral("mfa_not_pending"));
        // Checked before the body is read, so a blocked administrator gets 429 even for an empty
        // code.
        checkAttemptsLeft(self);
        const QString code = codeOf(request);
        const auto key = totp::base32Decode(self.totpSecret);
        // A key that does not decode gives no step, and it counts as a wrong code just like a code
        // that matches no step.
        const auto step =
            key ? totp::matchStep(*key, code, m_ctx.clock.nowSeconds()) : std::nullopt;
        // A step at or before the last accepted one belongs to a code already used. It is refused
        // as wrong, so a code that has been seen cannot be replayed.
        if (!step || (self.totpLastStep && *step <= *self.totpLastStep)) {
            m_wrongCodes.recordFailure(self.id, m_ctx.clock.nowSeconds());
            throw wrongCode();
        }
        m_wrongCodes.reset(self.id);

        // Codes are drawn before the transaction. Turning the factor on with the matched step,
        // storing the codes and the audit record are then written in one transaction.
        const QStringList codes = newRecoveryCodes();
        Transaction tx(m_ctx.db);
        AdministratorStore store(m_ctx.db);
        store.enableTotp(self.id, *step);
        store.replaceRecoveryCodes(self.id, codes);
        recordAudit(m_ctx, request, configurationChanged, self.id, audit::success,
                    QStringLiteral("Two-factor authentication turned on for %1").arg(self.email));
        tx.commit();
        qCInfo(lcSim).noquote() << "administrator turned on two-factor authentication:"
                                << self.email;
        // The plain codes go back only in this answer and in regenerate's; status gives just the
        // number left.
        return http::json(
            QJsonObject{{QStringLiteral("recoveryCodes"), QJsonArray::fromStringList(codes)}});
    }

    QHttpServerResponse disable(ApiRequest &request)
    {
        // enabledSelf answers 409 when the factor is off. That check comes before the organisation
        // rule and before any code is checked.
        const Administrator &self = enabledSelf(request);
        if (self.organizationRequiresMfa)
            throw ApiFailure(Status::Conflict,
                             QStringLiteral("Your organisation requires two-factor "
                                            "authentication, so it cannot be turned off."),
                             QStringLiteral("mfa_required_by_organization"));
        // When the code is accepted, a recovery code is used up or an authenticator step is
        // recorded before the transaction opens.
        checkCode(request, self);
        Transaction tx(m_ctx.db);
        AdministratorStore(m_ctx.db).disableTotp(self.id);
        recordAudit(m_ctx, request, configurationChanged, self.id, audit::success,
                    QStringLiteral("Two-factor authentication turned off for %1").arg(self.email));
        tx.commit();
        qCInfo(lcSim).noquote() << "administrator turned off two-factor authentication:"
                                << self.email;
        return http::noContent();
    }

    QHttpServerResponse regenerate(ApiRequest &request)
    {
        const Administrator &self = enabledSelf(request);
        // Proof is required first, under the same attempt limit as disable.
        checkCode(request, self);
        const QStringList codes = newRecoveryCodes();
        Transaction tx(m_ctx.db);
        AdministratorStore(m_ctx.db).replaceRecoveryCodes(self.id, codes);
        recordAudit(m_ctx, request, configurationChanged, self.id, audit::success,
                    QStringLiteral("New recovery codes made for %1").arg(self.email));
        tx.commit();
        qCInfo(lcSim).noquote() << "administrator made new recovery codes:" << self.email;
        return http::json(
            QJsonObject{{QStringLiteral("recoveryCodes"), QJsonArray::fromStringList(codes)}});
    }

private:
    const Administrator &enabledSelf(ApiRequest &request)
    {
        const Administrator &self = request.requireAdmin().administrator;
        if (!self.totpEnabled)
            throw ApiFailure(Status::Conflict,
                             QStringLiteral("Two-factor authentication is not on."),
                             QStringLiteral("mfa_not_enabled"));
        return self;
    }

    void checkAttemptsLeft(const Administrator &self)
    {
        // retryAfter gives the seconds still to wait, and 0 while attempts remain; the wait is
        // passed back in the Retry-After header.
        if (const int wait = m_wrongCodes.retryAfter(self.id, m_ctx.clock.nowSeconds()))
            throw ApiFailure(Status::TooManyRequests,
                             QStringLiteral("Too many attempts. Please wait a minute and try "
                                            "again."),
                             QStringLiteral("too_many_attempts"))
                .withHeader("Retry-After", QByteArray::number(wait));
    }

    // A current authenticator code or an unused recovery code (used up by this).
    void checkCode(ApiRequest &request, const Administrator &self)
    {
        checkAttemptsLeft(self);
        const QString code = codeOf(request);
        // Each rejected code adds one failure against the limit of five a minute; an accepted one
        // clears the count.
        if (!acceptSecondFactor(m_ctx, self, code)) {
            m_wrongCodes.recordFailure(self.id, m_ctx.clock.nowSeconds());
            throw wrongCode();
        }
        m_wrongCodes.reset(self.id);
    }

    SimContext &m_ctx;
    RateLimiter m_wrongCodes;
};

} // namespace

// Checks a second-factor code and changes stored state when it passes: a matched authenticator
// step is stored as the last one used, and a matched recovery code is spent by useRecoveryCode.
// The key is tried first when it decodes to something non-empty. A code that matches no step falls
// through to the recovery codes, but a replayed step returns false at once without trying them.
bool acceptSecondFactor(SimContext &ctx, const Administrator &administrator, const QString &code)
{
    AdministratorStore store(ctx.db);
    const auto key = totp::base32Decode(administrator.totpSecret);
    if (key && !key->isEmpty()) {
        const auto step = totp::matchStep(*key, code, ctx.clock.nowSeconds());
        if (step) {
            if (administrator.totpLastStep && *step <= *administrator.totpLastStep)
                return false; // already used: a code seen once must not count twice
            store.setTotpLastStep(administrator.id, *step);
            return true;
        }
    }
    // Also reached when the key is empty or does not decode, in which case only recovery codes are
    // checked.
    return store.useRecoveryCode(administrator.id, code, ctx.clock.now());
}

void installMfaApi(Router &router, SimContext &ctx)
{
    // Held by a shared_ptr so that each route's handler owns a reference; the instance and its
    // rate limiter therefore live as long as the routes.
    auto api = std::make_shared<MfaApi>(ctx);
    // router is captured by reference only for the five calls below. The stored handler captures
    // api and the member pointer by value.
    const auto route = [&router, api](Router::Method method, const QString &path,
                                      QHttpServerResponse (MfaApi::*handler)(ApiRequest &)) {
        // Every route needs a signed-in administrator and stays reachable while the account is
        // gated, so a required enrolment can still be finished.
        router.add(
            method, path, Router::Access::Administrator,
            [api, handler](ApiRequest &r) { return (api.get()->*handler)(r); },
            Router::AllowedWhileGated);
    };
    route(Router::Method::Get, QStringLiteral("/api/auth/mfa/status"), &MfaApi::status);
    route(Router::Method::Post, QStringLiteral("/api/auth/mfa/enroll/begin"), &MfaApi::begin);
    route(Router::Method::Post, QStringLiteral("/api/auth/mfa/enroll/confirm"), &MfaApi::confirm);
    route(Router::Method::Post, QStringLiteral("/api/auth/mfa/disable"), &MfaApi::disable);
    route(Router::Method::Post, QStringLiteral("/api/auth/mfa/recovery-codes/regenerate"),
          &MfaApi::regenerate);
}

} // namespace sim
