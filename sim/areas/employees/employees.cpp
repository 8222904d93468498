/*
 * Maps rows of the employees table to the Employee struct and back, and holds the SQL for each
 * account operation. Every read shares one column list and fromRow. Writes turn empty text and
 * unset times into column values through nullable and timeColumn. EmployeeStore keeps only a
 * reference to the Database and opens no transactions, so callers needing several writes together
 * wrap them in one.
 */
#include "areas/employees/employees.h"

#include "core/db/database.h"
#include "core/json_values.h"

namespace sim {

namespace {

// Ends in a space, so a WHERE or ORDER BY clause can be appended directly; fromRow reads columns
// by these names.
const QString selectColumns = QStringLiteral(
    "SELECT id, email, display_name, job_title, phone, avatar_url, status, must_change_password, "
    "password_hash, virtual_machine_id, audio_consent_utc, remote_control_consent_utc, "
    "microphone_consent_utc, last_login_utc, created_utc FROM employees ");

Employee fromRow(const QSqlRecord &row)
{
    Employee e;
    e.id = columnText(row, "id");
    e.email = columnText(row, "email");
    e.displayName = columnText(row, "display_name");
    e.jobTitle = columnText(row, "job_title");
    e.phone = columnText(row, "phone");
    e.avatarUrl = columnText(row, "avatar_url");
    e.status = columnText(row, "status");
    // The flag is written as 1 or 0 and read back through toBool.
    e.mustChangePassword = row.value(QStringLiteral("must_change_password")).toBool();
    e.passwordHash = columnText(row, "password_hash");
    e.virtualMachineId = columnText(row, "virtual_machine_id");
    e.audioConsentUtc = columnTime(row, "audio_consent_utc");
    e.remoteControlConsentUtc = columnTime(row, "remote_control_consent_utc");
    e.microphoneConsentUtc = columnTime(row, "microphone_consent_utc");
    e.lastLoginUtc = columnTime(row, "last_login_utc");
    e.createdUtc = columnTime(row, "created_utc");
    return e;
}

// An invalid QDateTime becomes an empty string before nullable, so unset times go to the column
// the same way as absent text.
QVariant timeColumn(const QDateTime &time)
{
    return nullable(time.isValid() ? isoUtc(time) : QString());
}

} // namespace

// The employee's own view carries job title, phone and consent times, but neither the password
// hash nor the sign-in or creation times.
QJsonObject Employee::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("jobTitle"), jsonText(jobTitle)},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), jsonText(phone)},
        {QStringLiteral("avatarUrl"), jsonText(avatarUrl)},
        {QStringLiteral("status"), status},
        {QStringLiteral("mustChangePassword"), mustChangePassword},
        {QStringLiteral("virtualMachineId"), jsonText(virtualMachineId)},
        {QStringLiteral("audioConsentGrantedUtc"), jsonTime(audioConsentUtc)},
        {QStringLiteral("remoteControlConsentGrantedUtc"), jsonTime(remoteControlConsentUtc)},
        {QStringLiteral("microphoneConsentGrantedUtc"), jsonTime(microphoneConsentUtc)},
    };
}

// The administrators' view adds the last sign-in time and leaves out job title, phone and consent
// times; like toJson it never carries the password hash.
QJsonObject Employee::toAccountJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("email"), email},
        {QStringLiteral("status"), status},
        {QStringLiteral("mustChangePassword"), mustChangePassword},
        {QStringLiteral("virtualMachineId"), jsonText(virtualMachineId)},
        {QStringLiteral("avatarUrl"), jsonText(avatarUrl)},
        {QStringLiteral("lastLoginUtc"), jsonTime(lastLoginUtc)},
    };
}

// "a@b" passes, while "@b", "a@", "a@@b" and "a b@c" fail; dots and the domain's form are not
// checked.
bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' '));
}

std::optional<Employee> EmployeeStore::byId(const QString &id)
{
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

std::optional<Employee> EmployeeStore::byEmail(const QString &email)
{
    // The address is trimmed here too, so callers may pass it untrimmed; any other matching is
    // left to the database's comparison.
    const auto row = m_db.one(selectColumns + QStringLiteral("WHERE email = ?"), {email.trimmed()});
    return row ? std::optional(fromRow(*row)) : std::nullopt;
}

QList<Employee> EmployeeStore::all()
{
    QList<Employee> list;
    // Sorts by name regardless of case, with the address breaking ties between equal names.
    for (const QSqlRecord &row :
         m_db.all(selectColumns + QStringLiteral("ORDER BY display_name COLLATE NOCASE, email")))
        list.append(fromRow(row));
    return list;
}

// The literals match employee_status::active and pendingApproval, so disabled and rejected
// accounts hold no workstation.
bool EmployeeStore::workstationTaken(const QString &virtualMachineId)
{
    return m_db
        .one(QStringLiteral("SELECT 1 FROM employees WHERE virtual_machine_id = ? "
                            "AND status IN ('Active', 'PendingApproval')"),
             {virtualMachineId})
        .has_value();
}

void EmployeeStore::insert(const Employee &e)
{
    // createdUtc goes through isoUtc directly, not timeColumn, so callers must set it; every other
    // time and the optional texts may be empty.
    m_db.exec(
        QStringLiteral(
            "INSERT INTO employees (id, email, display_name, job_title, phone, avatar_url, "
            "status, must_change_password, password_hash, virtual_machine_id, "
            "audio_consent_utc, remote_control_consent_utc, microphone_consent_utc, "
            "last_login_utc, created_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {e.id, e.email, e.displayName, nullable(e.jobTitle), nullable(e.phone),
         nullable(e.avatarUrl), e.status, e.mustChangePassword ? 1 : 0, e.passwordHash,
         nullable(e.virtualMachineId), timeColumn(e.audioConsentUtc),
         timeColumn(e.remoteControlConsentUtc), timeColumn(e.microphoneConsentUtc),
         timeColumn(e.lastLoginUtc), isoUtc(e.createdUtc)});
}

void EmployeeStore::recordSignIn(const QString &id, const QDateTime &now)
{
    m_db.exec(QStringLiteral("UPDATE employees SET last_login_utc = ? WHERE id = ?"),
              {isoUtc(now), id});
}

void EmployeeStore::setPassword(const QString &id, const QString &passwordHash, bool mustChange)
{
    m_db.exec(QStringLiteral(
                  "UPDATE employees SET password_hash = ?, must_change_password = ? WHERE id = ?"),
              {passwordHash, mustChange ? 1 : 0, id});
}

void EmployeeStore::setStatus(const QString &id, const QString &status)
{
    m_db.exec(QStringLiteral("UPDATE employees SET status = ? WHERE id = ?"), {status, id});
}

// Email, id, creation time, consent times and last sign-in keep their stored values.
void EmployeeStore::replaceRegistration(const Employee &e)
{
    m_db.exec(QStringLiteral("UPDATE employees SET display_name = ?, job_title = ?, status = ?, "
                             "must_change_password = ?, password_hash = ?, "
                             "virtual_machine_id = ? WHERE id = ?"),
              {e.displayName, nullable(e.jobTitle), e.status, e.mustChangePassword ? 1 : 0,
               e.passwordHash, nullable(e.virtualMachineId), e.id});
}

void EmployeeStore::voidResetTokens(const QString &id, const QDateTime &now)
{
    m_db.exec(QStringLiteral("UPDATE employee_reset_tokens SET used_utc = ? "
                             "WHERE employee_id = ? AND used_utc IS NULL"),
              {isoUtc(now), id});
}

// Counts the messages first, then deletes messages, reset tokens and sessions before the employee
// row itself.
int EmployeeStore::remove(const QString &id)
{
    const auto counted = m_db.one(
        QStringLiteral("SELECT COUNT(*) FROM support_messages WHERE employee_id = ?"), {id});
    const int messages = counted ? counted->value(0).toInt() : 0;
    m_db.exec(QStringLiteral("DELETE FROM support_messages WHERE employee_id = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM employee_reset_tokens WHERE employee_id = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM employee_sessions WHERE employee_id = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM employees WHERE id = ?"), {id});
    return messages;
}

int EmployeeStore::unreadFromAdministrators(const QString &id)
{
    const auto row = m_db.one(QStringLiteral("SELECT COUNT(*) FROM support_messages "
                                             "WHERE employee_id = ? AND sender = 'Administrator' "
                                             "AND read_utc IS NULL"),
                              {id});
    // With no row the count is 0.
    return row ? row->value(0).toInt() : 0;
}

} // namespace sim
