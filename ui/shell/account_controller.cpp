/*
 * Backs the account dialog: it keeps which section is shown, the password form with its per-field
 * messages, and the signed-in administrator's recent audit events, and builds the label/value rows
 * the sections show from the administrator record and the session. Section keys come from one
 * table that the lookup and the sections and tabs models all read. choose() routes through
 * account::routeOf, and open() resets the password form before showing a section. The two
 * coroutines, changePassword() and fetchActivity(), each stamp a generation counter before
 * awaiting the session, and apply their result only if the object still exists and no later reset
 * or fetch has bumped that counter.
 */
#include "shell/account_controller.h"

#include "core/api_client.h"
#include "core/api_query.h"
#include "core/api_response.h"
#include "core/audit_labels.h"
#include "core/session_service.h"
#include "core/tasks.h"
#include "core/token_claims.h"
#include "shell/account_rules.h"
#include "shell/app_state.h"
#include "shell/shell_log.h"

#include <QJsonArray>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>

namespace {

// One menu entry: the key that open() and choose() accept, the title used as heading and tab text,
// and the icon's name.
struct SectionInfo
{
    const char *key;
    const char *title;
    const char *iconName;
};

// The menu's order; each tab shows its item's title.
constexpr SectionInfo sectionTable[] = {
    {"profile", "View Profile", "person"},   {"settings", "Account Settings", "manage_accounts"},
    {"password", "Change Password", "lock"}, {"twoFactor", "Two-Factor Auth", "verified_user"},
    {"activity", "My Activity", "history"},  {"security", "Security Info", "security"},
};

// Linear search of sectionTable by key. The pointer refers into the static table. nullptr means an
// unknown key, which sectionTitle() and sectionIcon() turn into empty text and open() ignores.
const SectionInfo *findSection(const QString &key)
{
    for (const SectionInfo &info : sectionTable) {
        if (key == QLatin1String(info.key))
            return &info;
    }
    return nullptr;
}

const QString auditEventsPath = QStringLiteral("/api/audit-events");
const QString auditLoadFailed = QStringLiteral("Failed to load audit events.");

// Uses the shell's session when AppState exists, so the dialog works on the same service as the
// rest of the shell; otherwise it falls back to the process-wide SessionService.
SessionService &defaultSession()
{
    if (AppState *state = AppState::instance())
        return state->session();
    return SessionService::instance();
}

// One {label, value} map, the shape that every profile, session and security row shares.
QVariantMap row(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Empty values show as "Not available" rather than as a blank cell.
QString orNotAvailable(const QString &value)
{
    return value.isEmpty() ? AccountController::notAvailableText : value;
}

} // namespace

const QString AccountController::passwordFailedText = QStringLiteral("Could not change password.");
const QString AccountController::noAdministratorIdText =
    QStringLiteral("Could not identify the signed-in administrator.");
const QString AccountController::activityFailedText =
    QStringLiteral("Could not load your activity.");
const QString AccountController::noActivityText = QStringLiteral("No recorded activity yet.");
const QString AccountController::notAvailableText = QStringLiteral("Not available");

AccountController::AccountController(QObject *parent)
    : AccountController(defaultSession(), parent)
{}

AccountController::AccountController(SessionService &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{}

AccountController::~AccountController() = default;

QString AccountController::sectionTitle() const
{
    const SectionInfo *info = findSection(m_section);
    return info ? QString::fromUtf8(info->title) : QString();
}

QString AccountController::sectionIcon() const
{
    const SectionInfo *info = findSection(m_section);
    return info ? QString::fromLatin1(info->iconName) : QString();
}

// The title goes under both "title" and "label", so the same list can feed views that read either
// key.
QVariantList AccountController::sections()
{
    QVariantList list;
    for (const SectionInfo &info : sectionTable) {
        const QString title = QString::fromUtf8(info.title);
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(info.key)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("label"), title},
                                {QStringLiteral("iconName"), QString::fromLatin1(info.iconName)}});
    }
    return list;
}

// Equal records are skipped, so re-binding the shell's record does not emit administratorChanged
// or rebuild profileRows when nothing changed.
void AccountController::setAdministrator(const QVariantMap &record)
{
    if (record == m_administrator)
        return;
    m_administrator = record;
    emit administratorChanged();
}

QVariantList AccountController::tabs()
{
    QVariantList list;
    for (const SectionInfo &info : sectionTable) {
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(info.key)},
                                {QStringLiteral("label"), QString::fromUtf8(info.title)}});
    }
    return list;
}

QString AccountController::avatarName() const
{
    return m_administrator.value(QStringLiteral("displayName")).toString();
}

QString AccountController::email() const
{
    return m_administrator.value(QStringLiteral("email")).toString();
}

QString AccountController::avatarUrl() const
{
    return m_administrator.value(QStringLiteral("avatarUrl")).toString();
}

// Values are converted before the Not-available fallback applies. An empty role skips roleLabel
// and shows as Not available, and an unreadable createdUtc becomes empty and so also Not
// available. A missing lastLoginUtc shows as "Never", but one that is present and unparsable shows
// as Not available.
QVariantList AccountController::profileRows() const
{
    const auto text = [this](const char *key) {
        return m_administrator.value(QString::fromLatin1(key)).toString();
    };
    const QString role = text("role");
    const QString lastLogin = text("lastLoginUtc");
    return {
        row(QStringLiteral("Full Name"), orNotAvailable(text("displayName"))),
        row(QStringLiteral("Email"), orNotAvailable(text("email"))),
        row(QStringLiteral("Role"),
            orNotAvailable(role.isEmpty() ? role : TokenClaims::roleLabel(role))),
        row(QStringLiteral("Status"), orNotAvailable(statusLabel(text("status")))),
        row(QStringLiteral("Last Login"), lastLogin.isEmpty()
                                              ? QStringLiteral("Never")
                                              : orNotAvailable(localDateTime(lastLogin))),
        row(QStringLiteral("Member Since"), orNotAvailable(localDate(text("createdUtc")))),
    };
}

// Typing in a field clears only that field's message, and passwordErrorsChanged fires only when
// there was a message to clear. The form-wide passwordError stays until the next submit or reset.
void AccountController::setCurrentPassword(const QString &text)
{
    if (text == m_currentPassword)
        return;
    m_currentPassword = text;
    emit currentPasswordChanged();
    if (!m_currentPasswordError.isEmpty()) {
        m_currentPasswordError.clear();
        emit passwordErrorsChanged();
    }
}

void AccountController::setNewPassword(const QString &text)
{
    if (text == m_newPassword)
        return;
    m_newPassword = text;
    emit newPasswordChanged();
    if (!m_newPasswordError.isEmpty()) {
        m_newPasswordError.clear();
        emit passwordErrorsChanged();
    }
}

void AccountController::setConfirmPassword(const QString &text)
{
    if (text == m_confirmPassword)
        return;
    m_confirmPassword = text;
    emit confirmPasswordChanged();
    if (!m_confirmPasswordError.isEmpty()) {
        m_confirmPasswordError.clear();
        emit passwordErrorsChanged();
    }
}

// A load failure replaces the empty-state text, so an empty list after an error says why it is
// empty.
QString AccountController::activityEmptyText() const
{
    return m_activityError.isEmpty() ? noActivityText : m_activityError;
}

QVariantList AccountController::sessionRows() const
{
    // The console is a program of its own, not a page in a web browser: there is no browser
    // to name.
    return {
        row(QStringLiteral("Platform"), platformName()),
        row(QStringLiteral("Session ID"), notAvailableText),
        row(QStringLiteral("Login Time"), notAvailableText),
        row(QStringLiteral("IP Address"), notAvailableText),
    };
}

// The connection counts as encrypted when the client's base address begins with https in any
// letter case. The row then gets a check icon and the success tone; otherwise it gets a warning
// icon and the warning tone.
QVariantList AccountController::securityRows() const
{
    const bool encrypted =
        m_session.client().baseAddress().startsWith(QLatin1String("https"), Qt::CaseInsensitive);
    QVariantMap connection =
        encrypted ? row(QStringLiteral("Server connection"), QStringLiteral("Encrypted (HTTPS)"))
                  : row(QStringLiteral("Server connection"), QStringLiteral("Not encrypted"));
    connection.insert(QStringLiteral("iconName"),
                      encrypted ? QStringLiteral("check_circle") : QStringLiteral("warning"));
    connection.insert(QStringLiteral("tone"),
                      encrypted ? QStringLiteral("success") : QStringLiteral("warning"));
    return {
        connection,
        row(QStringLiteral("Two-factor auth"), QStringLiteral("Available — see Two-Factor Auth")),
        row(QStringLiteral("Password strength"), QStringLiteral("Not measured")),
        row(QStringLiteral("Last password change"), notAvailableText),
    };
}

// Unknown keys are ignored and leave the form untouched. Opening any known section, even the one
// already shown, clears the password form, and "activity" is fetched again on every opening.
void AccountController::open(const QString &key)
{
    if (!findSection(key))
        return;
    resetPasswordForm();
    if (key != m_section) {
        m_section = key;
        emit sectionChanged();
    }
    if (key == QLatin1String("activity"))
        loadActivity();
}

// Only Route::Section shows a section. twoFactor never becomes m_section by this path, and an
// unknown key neither opens a section nor emits a signal.
void AccountController::choose(const QString &key)
{
    switch (account::routeOf(key)) {
    case account::Route::TwoFactorDialog:
        emit twoFactorRequested();
        return;
    case account::Route::Section:
        open(key);
        emit sectionChosen();
        return;
    case account::Route::Nowhere:
        return;
    }
}

QStringList AccountController::passwordRequirements()
{
    return account::passwordRequirements();
}

// Bumping m_passwordGeneration first makes any change still awaiting the session drop its result
// when it resumes. The setters already clear each field's message. The messages are cleared again
// together with the form-wide one, and passwordErrorsChanged is emitted every time, so the view
// always sees a clean form. Busy is also dropped here, so a new submit is accepted at once.
void AccountController::resetPasswordForm()
{
    ++m_passwordGeneration;
    setCurrentPassword({});
    setNewPassword({});
    setConfirmPassword({});
    m_currentPasswordError.clear();
    m_newPasswordError.clear();
    m_confirmPasswordError.clear();
    m_passwordError.clear();
    emit passwordErrorsChanged();
    setPasswordBusy(false);
    setPasswordUpdated(false);
}

// Runs changePassword() without waiting for it, passing this object, the shell's log category and
// a description of the action to tasks::start.
void AccountController::submitPassword()
{
    tasks::start(this, changePassword(), lcShell(), "change the password");
}

QCoro::Task<> AccountController::changePassword()
{
    // A second submit while a change is still in flight is ignored.
    if (m_passwordBusy)
        co_return;
    // All three checks run together and replace every field's message at once. The form-wide error
    // is cleared so that an earlier server failure does not stay on screen. Example: an empty
    // current password with "abc" as new and confirm gives Required and Min 8 characters, and no
    // message under confirm.
    const account::PasswordCheck check =
        account::checkPasswordForm(m_currentPassword, m_newPassword, m_confirmPassword);
    m_currentPasswordError = check.current;
    m_newPasswordError = check.next;
    m_confirmPasswordError = check.confirm;
    m_passwordError.clear();
    emit passwordErrorsChanged();
    if (!check.passes())
        co_return;

    // The generation stamped here is compared after the await. If a reset happened meanwhile or
    // the object was destroyed, the outcome is discarded and no state is touched.
    const QPointer<AccountController> self(this);
    const quint64 generation = ++m_passwordGeneration;
    setPasswordBusy(true);
    SessionService &session = m_session;
    QString failure;
    try {
        co_await session.changeAdministratorPassword(m_currentPassword, m_newPassword);
    } catch (const UserError &error) {
        // A UserError without a message falls back to passwordFailedText, so the form always has
        // something to show.
        failure = error.message().isEmpty() ? passwordFailedText : error.message();
    }
    if (!self || generation != m_passwordGeneration)
        co_return;
    setPasswordBusy(false);
    // On success all three fields are cleared and passwordUpdated is raised.
    if (failure.isEmpty()) {
        setCurrentPassword({});
        setNewPassword({});
        setConfirmPassword({});
        setPasswordUpdated(true);
        co_return;
    }
    // A failure that mentions the current password goes under that field; any other failure goes
    // above the button.
    if (account::blamesCurrentPassword(failure))
        m_currentPasswordError = failure;
    else
        m_passwordError = failure;
    emit passwordErrorsChanged();
}

void AccountController::loadActivity()
{
    tasks::start(this, fetchActivity(), lcShell(), "load the sign-in activity");
}

// Rows and error are cleared before anything else, so a reload never shows stale events.
QCoro::Task<> AccountController::fetchActivity()
{
    const QPointer<AccountController> self(this);
    const quint64 generation = ++m_activityGeneration;
    m_activityRows.clear();
    m_activityError.clear();
    const std::optional<QString> actorId = m_session.currentAdministratorId();
    // Without a known administrator id no request is made, and the section shows
    // noAdministratorIdText instead.
    if (!actorId || actorId->isEmpty()) {
        m_activityLoading = false;
        m_activityError = noAdministratorIdText;
        emit activityChanged();
        co_return;
    }
    m_activityLoading = true;
    emit activityChanged();

    ApiClient &client = m_session.client();
    // Requests the events whose actor is this administrator, with a page size of activityPageSize
    // (10).
    const QString path =
        auditEventsPath + buildQuery({{QStringLiteral("actorId"), *actorId},
                                      {QStringLiteral("pageSize"), QVariant(activityPageSize)}});
    // Rows are collected in a local list and applied only after the generation check. A fetch
    // overtaken by a newer opening of "activity" therefore never overwrites the newer fetch's
    // rows.
    QVariantList rows;
    QString failure;
    try {
        const ApiResponse response = co_await client.apiFetch(path);
        requireSuccess(response, auditLoadFailed);
        const QJsonArray items =
            jsonObject(response, auditLoadFailed).value(QStringLiteral("items")).toArray();
        for (const QJsonValue &item : items)
            rows.append(activityRow(item.toObject()));
    } catch (const UserError &error) {
        // Any UserError raised while fetching or reading the reply becomes the failure text: its
        // own message, or activityFailedText when it has none.
        failure = error.message().isEmpty() ? activityFailedText : error.message();
    }
    if (!self || generation != m_activityGeneration)
        co_return;
    m_activityLoading = false;
    m_activityRows = rows;
    m_activityError = failure;
    emit activityChanged();
}

// An event counts as a success only when its result equals "Success", ignoring case. Anything
// else, including an empty result, gets the danger tone and the close icon. An unknown event type
// gets the label "Event". With result "Failure" and source S, detail is "Failure · S", and
// accessibleName lists the label, the detail, then the time and the date.
QVariantMap AccountController::activityRow(const QJsonObject &event)
{
    const QString result = event.value(QStringLiteral("result")).toString();
    const QString source = event.value(QStringLiteral("sourceAddress")).toString();
    QString label = audit_labels::label(event.value(QStringLiteral("eventType")).toString());
    if (label.isEmpty())
        label = QStringLiteral("Event");
    const QString when = event.value(QStringLiteral("utcTimestamp")).toString();
    const bool succeeded = result.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
    const QString detail = source.isEmpty() ? result : result + QStringLiteral(" · ") + source;
    const QString time = localTime(when);
    const QString date = localDate(when);
    return {
        {QStringLiteral("id"), event.value(QStringLiteral("id")).toVariant()},
        {QStringLiteral("tone"), succeeded ? QStringLiteral("success") : QStringLiteral("danger")},
        {QStringLiteral("iconName"), succeeded ? QStringLiteral("check") : QStringLiteral("close")},
        {QStringLiteral("label"), label},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("time"), time},
        {QStringLiteral("date"), date},
        {QStringLiteral("accessibleName"), label + QStringLiteral(", ") + detail +
                                               QStringLiteral(", ") + time + QLatin1Char(' ') +
                                               date},
    };
}

// Reads ISO text with optional milliseconds and returns it in local time. Unreadable text gives an
// invalid QDateTime, which the three formatters below turn into empty text.
QDateTime AccountController::parseUtc(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // Times without a zone are the service's UTC times.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    return time.toLocalTime();
}

// The output uses the default QLocale's short format. Empty output for an unreadable time becomes
// Not available once it passes through orNotAvailable.
QString AccountController::localDateTime(const QString &utc)
{
    const QDateTime time = parseUtc(utc);
    return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

QString AccountController::localDate(const QString &utc)
{
    const QDateTime time = parseUtc(utc);
    return time.isValid() ? QLocale().toString(time.date(), QLocale::ShortFormat) : QString();
}

QString AccountController::localTime(const QString &utc)
{
    const QDateTime time = parseUtc(utc);
    return time.isValid() ? QLocale().toString(time.time(), QLocale::ShortFormat) : QString();
}

// Only lower-cases the status: "Active" becomes "active", and an empty status stays empty and
// shows as Not available.
QString AccountController::statusLabel(const QString &status)
{
    return status.toLower();
}

// Maps QSysInfo::kernelType() to a display name. Any kernel type not listed here shows as Unknown.
QString AccountController::platformName()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macOS");
    if (kernel == QLatin1String("freebsd"))
        return QStringLiteral("FreeBSD");
    return QStringLiteral("Unknown");
}

// Emits only on a real change, the same pattern the password field setters follow.
void AccountController::setPasswordBusy(bool busy)
{
    if (busy == m_passwordBusy)
        return;
    m_passwordBusy = busy;
    emit passwordBusyChanged();
}

void AccountController::setPasswordUpdated(bool updated)
{
    if (updated == m_passwordUpdated)
        return;
    m_passwordUpdated = updated;
    emit passwordUpdatedChanged();
}
