/*
 * Stores administrator accounts, their second-factor state and their hashed recovery codes through
 * a Database that AdministratorStore holds by reference. Every read goes through one shared SELECT
 * that also pulls the organisation's require_mfa flag, and fromRow turns each record into an
 * Administrator value. Most writes are single statements keyed by id. The TOTP methods are meant
 * to run in order: setPendingTotp stores a key, enableTotp turns it on only once a key is stored,
 * and disableTotp clears the key and deletes the recovery codes.
 */
#include "areas/administrators/administrators.h"

#include "core/auth/crypto.h"
#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace roles {
bool isAdministratorRole(const QString &role)
{
    // Exact comparison against the three role constants; any other string, including an empty one,
    // is not an administrator role.
    return role == superAdministrator || role == administrator || role == readOnlyMonitor;
}
} // namespace roles

namespace {

// Ends with a trailing space so callers can append a WHERE or ORDER BY clause directly. The
// correlated subquery gives NULL when organization_id is NULL or matches no organisation, and
// toBool then reads that as false.
const QString selectColumns = QStringLiteral(
    "SELECT id, email, display_name, role, status, organization_id, avatar_url, password_hash, "
    "password_change_required, totp_secret, totp_enabled, totp_last_step, last_login_utc, "
    "created_utc, can_export_logs, (SELECT o.require_mfa FROM organizations o "
    "WHERE o.id = administrators.organization_id) AS organization_requires_mfa "
    "FROM administrators ");

Administrator fromRow(const QSqlRecord &row)
{
    Administrator a;
    a.id = columnText(row, "id");
    a.email = columnText(row, "email");
    a.displayName = columnText(row, "display_name");
    a.role = columnText(row, "role");
    a.status = columnText(row, "status");
    a.organizationId = columnText(row, "organization_id");
    a.avatarUrl = columnText(row, "avatar_url");
    a.passwordHash = columnText(row, "password_hash");
    a.passwordChangeRequired = row.value(QStringLiteral("password_change_required")).toBool();
    a.totpSecret = columnText(row, "totp_secret");
    a.totpEnabled = row.value(QStringLiteral("totp_enabled")).toBool();
    // Read as a QVariant first so a NULL column leaves totpLastStep empty instead of turning it
    // into step 0.
    const QVariant step = row.value(QStringLiteral("totp_last_step"));
    if (!step.isNull())
        a.totpLastStep = step.toLongLong();
    a.lastLoginUtc = columnTime(row, "last_login_utc");
    a.createdUtc = columnTime(row, "created_utc");
    a.canExportLogs = row.value(QStringLiteral("can_export_logs")).toBool();
    a.organizationRequiresMfa = row.value(QStringLiteral("organization_requires_mfa")).toBool();
    return a;
}

} // namespace

QJsonObject Administrator::toJson() const
{
    // The password hash, password-change flag, TOTP secret, step and enablement, and the MFA flags
    // are never put into this object.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("email"), email},
        {QStringLiteral("role"), role},
        {QStringLiteral("status"), status},
        {QStringLiteral("organizationId"), jsonText(organizationId)},
        {QStringLiteral("lastLoginUtc"), jsonTime(lastLoginUtc)},
        {QStringLiteral("createdUtc"), jsonTime(createdUtc)},
        {QStringLiteral("avatarUrl"), jsonText(avatarUrl)},
        {QStringLiteral("canExportLogs"), canExportLogs},
    };
}

std::optional<Administrator> AdministratorStore::byId(const QString &id)
{
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

std::optional<Administrator> AdministratorStore::byEmail(const QString &email)
{
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE email = ?"), {email.trimmed()});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

QList<Administrator> AdministratorStore::all()
{
    QList<Administrator> list;
    for (const QSqlRecord &row : m_db.all(selectColumns + QStringLiteral("ORDER BY display_name")))
        list.append(fromRow(row));
    return list;
}

void AdministratorStore::insert(const Administrator &a)
{
    // totp_last_step and organization_requires_mfa are not among the inserted columns. Empty
    // optional strings and an invalid last-login time go through nullable, and booleans are stored
    // as 1 or 0.
    m_db.exec(
        QStringLiteral("INSERT INTO administrators (id, email, display_name, role, status, "
                       "organization_id, avatar_url, password_hash, password_change_required, "
                       "totp_secret, totp_enabled, last_login_utc, created_utc, can_export_logs) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {a.id, a.email, a.displayName, a.role, a.status, nullable(a.organizationId),
         nullable(a.avatarUrl), a.passwordHash, a.passwordChangeRequired ? 1 : 0,
         nullable(a.totpSecret), a.totpEnabled ? 1 : 0,
         nullable(a.lastLoginUtc.isValid() ? isoUtc(a.lastLoginUtc) : QString()),
         isoUtc(a.createdUtc), a.canExportLogs ? 1 : 0});
}

void AdministratorStore::recordSignIn(const QString &id, const QDateTime &now)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET last_login_utc = ? WHERE id = ?"),
              {isoUtc(now), id});
}

void AdministratorStore::setPassword(const QString &id, const QString &passwordHash,
                                     bool changeRequired)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET password_hash = ?, "
                             "password_change_required = ? WHERE id = ?"),
              {passwordHash, changeRequired ? 1 : 0, id});
}

void AdministratorStore::setTotpLastStep(const QString &id, qint64 step)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET totp_last_step = ? WHERE id = ?"),
              {step, id});
}

void AdministratorStore::setAvatar(const QString &id, const QString &avatarUrl)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET avatar_url = ? WHERE id = ?"),
              {nullable(avatarUrl), id});
}

void AdministratorStore::setCanExportLogs(const QString &id, bool allowed)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET can_export_logs = ? WHERE id = ?"),
              {allowed ? 1 : 0, id});
}

void AdministratorStore::setStatus(const QString &id, const QString &status)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET status = ? WHERE id = ?"), {status, id});
}

void AdministratorStore::setOrganization(const QString &id, const QString &organizationId)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET organization_id = ? WHERE id = ?"),
              {nullable(organizationId), id});
}

// Counts only rows that are both SuperAdministrator and Active, so disabled or locked super
// administrators are left out; 0 when no row comes back.
int AdministratorStore::activeSuperAdministratorCount()
{
    const auto row = m_db.one(QStringLiteral("SELECT COUNT(*) AS n FROM administrators "
                                             "WHERE role = ? AND status = 'Active'"),
                              {roles::superAdministrator});
    return row ? row->value(QStringLiteral("n")).toInt() : 0;
}

void AdministratorStore::replaceRecoveryCodes(const QString &id, const QStringList &codes)
{
    // Every existing code, used or unused, is deleted first, so old codes stop working; an empty
    // list leaves the account with none.
    m_db.exec(QStringLiteral("DELETE FROM admin_recovery_codes WHERE administrator_id = ?"), {id});
    for (const QString &code : codes) {
        // Each code is hashed in normalised form, matching the way useRecoveryCode hashes input,
        // so "ab-cd" stored can be used as "ABCD".
        m_db.exec(
            QStringLiteral(
                "INSERT INTO admin_recovery_codes (administrator_id, code_hash) VALUES (?, ?)"),
            {id, crypto::sha256Hex(normaliseRecoveryCode(code))});
    }
}

bool AdministratorStore::useRecoveryCode(const QString &id, const QString &code,
                                         const QDateTime &now)
{
    const QString normalised = normaliseRecoveryCode(code);
    // Input made only of spaces and hyphens normalises to empty and is rejected without touching
    // the database.
    if (normalised.isEmpty())
        return false;
    // One conditional UPDATE: the used_utc IS NULL check lets each code succeed once, and the
    // value change returns must exceed zero, so reusing the same code returns false.
    return m_db.change(QStringLiteral("UPDATE admin_recovery_codes SET used_utc = ? "
                                      "WHERE administrator_id = ? AND code_hash = ? "
                                      "AND used_utc IS NULL"),
                       {isoUtc(now), id, crypto::sha256Hex(normalised)}) > 0;
}

int AdministratorStore::recoveryCodesRemaining(const QString &id)
{
    const auto row = m_db.one(QStringLiteral("SELECT COUNT(*) AS n FROM admin_recovery_codes "
                                             "WHERE administrator_id = ? AND used_utc IS NULL"),
                              {id});
    return row ? row->value(QStringLiteral("n")).toInt() : 0;
}

void AdministratorStore::setPendingTotp(const QString &id, const QString &base32Secret)
{
    // Replacing the secret also sets totp_enabled to 0 and clears the last step, so an enabled
    // factor stops counting until enableTotp confirms the new key.
    m_db.exec(QStringLiteral("UPDATE administrators SET totp_secret = ?, totp_enabled = 0, "
                             "totp_last_step = NULL WHERE id = ?"),
              {base32Secret, id});
}

void AdministratorStore::enableTotp(const QString &id, qint64 confirmedStep)
{
    // The totp_secret IS NOT NULL guard makes this change nothing without a stored key.
    // confirmedStep becomes the last accepted step, so the confirming code cannot be used again.
    m_db.exec(QStringLiteral("UPDATE administrators SET totp_enabled = 1, totp_last_step = ? "
                             "WHERE id = ? AND totp_secret IS NOT NULL"),
              {confirmedStep, id});
}

void AdministratorStore::disableTotp(const QString &id)
{
    m_db.exec(QStringLiteral("UPDATE administrators SET totp_secret = NULL, totp_enabled = 0, "
                             "totp_last_step = NULL WHERE id = ?"),
              {id});
    // Recovery codes go with the key, so a later enrolment needs a new replaceRecoveryCodes call.
    m_db.exec(QStringLiteral("DELETE FROM admin_recovery_codes WHERE administrator_id = ?"), {id});
}

QString AdministratorStore::normaliseRecoveryCode(const QString &code)
{
    QString out;
    // Example: " ab-cd ef " becomes "ABCDEF". Only whitespace and the hyphen character are
    // dropped; any other punctuation is kept and upper-cased along with the letters.
    for (QChar c : code) {
        if (c.isSpace() || c == QLatin1Char('-'))
            continue;
        out.append(c.toUpper());
    }
    return out;
}

} // namespace sim
