/*
 * Drives the detail view of one machine: it finds the machine's fleet entry by id, derives status,
 * gauges, tabs and button texts from it, and runs the machine's server actions (disconnect,
 * delete, enrollment token, uninstall password, activity, certificates) as tasks. Each action
 * checks a busy flag, takes a tasks::Guard from a counter, clears its error, emits, awaits the
 * request, and returns without touching state when the guard tests false afterwards; m_generation
 * is raised on a machine change and on close, m_tabGeneration on a tab change and on close. Issued
 * certificate bytes and their password are zero-filled when replaced, on close and on destruction.
 */
#include "machines/machine_detail_controller.h"

#include "core/api_client.h"
#include "core/audit_labels.h"
#include "core/errors.h"
#include "core/tasks.h"
#include "live/live_state.h"
#include "live/live_view_launcher.h"
#include "machines/machine_detail_rules.h"
#include "machines/machines_api.h"
#include "shell/design/clipboard.h"
#include "shell/design/save_as.h"

#include <QDir>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMachines, "veltrateam.machines")

namespace {

// Fallbacks for when the error carries no text; reading the password and the activity store the
// raw message instead.
const QString disconnectFailure = QStringLiteral("Could not disconnect the machine.");
const QString deleteFailure = QStringLiteral("Could not delete the machine.");
const QString tokenFailure = QStringLiteral("Failed to generate an enrollment token.");
const QString passwordSaveFailure = QStringLiteral("Could not save the uninstall password.");
const QString certificatesFailure = QStringLiteral("Could not load certificates.");
const QString issueFailure = QStringLiteral("Could not issue a certificate.");
const QString revokeFailure = QStringLiteral("Could not revoke the certificate.");

// The fixed tabs, offered before any registered ones.
const QStringList builtInTabs = {QStringLiteral("overview"), QStringLiteral("metrics"),
                                 QStringLiteral("activity"), QStringLiteral("certificates")};

// Shared by every controller; registering a key again replaces its URL.
QHash<QString, QUrl> &registeredTabs()
{
    static QHash<QString, QUrl> tabs;
    return tabs;
}

// The error's text, else the view's own sentence.
QString textOf(const UserError &error, const QString &fallback)
{
    return error.message().isEmpty() ? fallback : error.message();
}

QString localDate(const QDateTime &utc)
{
    // An invalid time shows a dash; a valid one is converted to local time and shown as a short
    // locale date.
    return utc.isValid() ? QLocale().toString(utc.toLocalTime().date(), QLocale::ShortFormat)
                         : QStringLiteral("—");
}

void wipe(QByteArray &bytes)
{
    // The secret's bytes are overwritten with zeros before the array is emptied.
    bytes.fill('\0');
    bytes.clear();
}

void wipe(QString &text)
{
    text.fill(QChar(0));
    text.clear();
}

} // namespace

MachineDetailController::MachineDetailController(QObject *parent)
    : QObject(parent)
{}

MachineDetailController::~MachineDetailController()
{
    // Destruction wipes any certificate and export password still held.
    forgetIssued();
}

void MachineDetailController::registerTab(const QString &key, const QUrl &source)
{
    // The registry is static, so a tab registered later also shows in existing controllers the
    // next time tabs() is read.
    registeredTabs().insert(key, source);
}

Services *MachineDetailController::services() const
{
    // Services given explicitly win; otherwise they are looked up for this object.
    return m_services ? m_services.data() : Services::of(this);
}

ApiClient *MachineDetailController::api() const
{
    Services *given = services();
    // Null when no services are found; that null is then passed on to the machines calls.
    return given ? given->api() : nullptr;
}

QDateTime MachineDetailController::now() const
{
    // An injected clock, when set, replaces the current UTC time for the certificate badges.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void MachineDetailController::setVmId(const QString &id)
{
    if (id == m_vmId)
        return;
    m_vmId = id;
    // The new generation makes the guards of requests for the previous machine test false;
    // m_everFound is reset so an id not found yet does not request a close.
    ++m_generation;
    m_everFound = false;
    emit vmIdChanged();
    refreshEntry();
    // The entry is looked up first, then reads for the current tab start for the new machine.
    tabShown();
}

void MachineDetailController::setRole(const QString &role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit roleChanged();
    // On the activity or certificates tab a role change also starts a fresh read of that tab.
    tabShown(); // the password is read for a Super Administrator only
}

bool MachineDetailController::superAdministrator() const
{
    // An exact, case-sensitive comparison.
    return m_role == u"SuperAdministrator";
}

FleetModel *MachineDetailController::fleet() const
{
    // An explicitly set fleet wins; otherwise the shared live state's fleet, which can be null.
    if (m_fleet)
        return m_fleet;
    LiveState *live = LiveState::instance();
    return live ? live->fleet() : nullptr;
}

void MachineDetailController::setFleet(FleetModel *fleet)
{
    if (fleet == m_fleet)
        return;
    m_fleet = fleet;
    emit fleetChanged();
    // Connections move to whichever model fleet() now resolves to.
    connectFleet();
    refreshEntry();
}

void MachineDetailController::connectFleet()
{
    // Disconnecting a connection that was never made does nothing, so the first call is harmless.
    for (QMetaObject::Connection &connection : m_fleetConnections)
        QObject::disconnect(connection);
    FleetModel *model = fleet();
    if (!model)
        return;
    // Inserts, removals, moves and resets can shift the machine's row, so each reruns the lookup
    // by id.
    const auto refresh = [this] { refreshEntry(); };
    m_fleetConnections[0] = connect(model, &QAbstractItemModel::modelReset, this, refresh);
    m_fleetConnections[1] = connect(model, &QAbstractItemModel::rowsRemoved, this, refresh);
    m_fleetConnections[2] = connect(model, &QAbstractItemModel::rowsInserted, this, refresh);
    m_fleetConnections[3] = connect(model, &QAbstractItemModel::rowsMoved, this, refresh);
    // Only a change whose row range covers this machine refreshes it, e.g. its row 4 inside rows 2
    // to 6; a missing id gives -1, which no range covers.
    m_fleetConnections[4] = connect(model, &QAbstractItemModel::dataChanged, this,
                                    [this, model](const QModelIndex &from, const QModelIndex &to) {
                                        const int row = model->indexOfId(m_vmId);
                                        if (row >= from.row() && row <= to.row())
                                            refreshEntry();
                                    });
}

void MachineDetailController::refreshEntry()
{
    FleetModel *model = fleet();
    // When the fleet comes from the live state without setFleet, the first refresh makes the
    // connections; an empty first slot means none were made.
    if (model && !m_fleetConnections[0])
        connectFleet();
    // -1 when there is no model or no id.
    const int row = model && !m_vmId.isEmpty() ? model->indexOfId(m_vmId) : -1;
    if (row >= 0) {
        // The entry is copied, so later reads do not depend on the model's row staying put.
        m_entry = model->entries().at(row);
        m_everFound = true;
        emit entryChanged();
        return;
    }
    // Only a machine that was found before requests a close; an id that has never been found
    // leaves the view open and waiting.
    if (m_everFound) {
        // Deleted by someone else (or the fleet was dropped): nothing left to show.
        m_everFound = false;
        emit closeRequested();
    }
}

QVariantMap MachineDetailController::entry() const
{
    return m_entry ? m_entry->toVariantMap() : QVariantMap();
}

QString MachineDetailController::status() const
{
    // After a successful disconnect from here the status reads offline whatever the entry says,
    // until the status push changes the list.
    if (m_disconnected || !m_entry)
        return QStringLiteral("offline");
    return m_entry->status;
}

QString MachineDetailController::statusLabel() const
{
    return fleet::statusLabel(status());
}

QString MachineDetailController::statusTone() const
{
    return fleet::statusTone(status());
}

bool MachineDetailController::statusPulses() const
{
    return fleet::statusPulses(status());
}

QVariantMap MachineDetailController::headerCpu() const
{
    // CPU uses the same thresholds in the header and the metrics tab; RAM uses the card thresholds
    // here and the list thresholds in metrics.
    return fleet::loadGauge(m_entry ? m_entry->cpu : std::nullopt, fleet::cpuUpper, fleet::cpuLower)
        .toVariantMap();
}

QVariantMap MachineDetailController::headerRam() const
{
    return fleet::loadGauge(m_entry ? m_entry->ram : std::nullopt, fleet::ramCardUpper,
                            fleet::ramCardLower)
        .toVariantMap();
}

QVariantMap MachineDetailController::headerNet() const
{
    // The service reports no network load yet: the gauge reads "not reported".
    return fleet::loadGauge(std::nullopt, fleet::netUpper, fleet::netLower).toVariantMap();
}

QVariantMap MachineDetailController::metricsCpu() const
{
    return headerCpu();
}

QVariantMap MachineDetailController::metricsRam() const
{
    return fleet::loadGauge(m_entry ? m_entry->ram : std::nullopt, fleet::ramListUpper,
                            fleet::ramListLower)
        .toVariantMap();
}

QVariantMap MachineDetailController::metricsNet() const
{
    return headerNet();
}

QString MachineDetailController::metricsUnavailableText() const
{
    return machine_detail::metricsUnavailableText(status());
}

QString MachineDetailController::liveButtonText() const
{
    return machine_detail::liveButtonText(status());
}

bool MachineDetailController::enrolled() const
{
    return m_entry && m_entry->enrollmentState == u"Enrolled";
}

QVariantList MachineDetailController::tabs() const
{
    // Built-in keys come first, then registered keys in the hash's own order; built-in tabs get an
    // empty source, since they are not in the registry.
    QStringList available = builtInTabs;
    available.append(registeredTabs().keys());
    QVariantList tabs = machine_detail::tabsFor(available);
    for (QVariant &tab : tabs) {
        QVariantMap map = tab.toMap();
        map.insert(QStringLiteral("source"),
                   registeredTabs().value(map.value(QStringLiteral("key")).toString()));
        tab = map;
    }
    return tabs;
}

void MachineDetailController::setCurrentTab(const QString &key)
{
    if (key == m_currentTab)
        return;
    m_currentTab = key;
    // Raising the tab counter makes the guards of activity and certificate reads for the tab just
    // left test false.
    ++m_tabGeneration;
    // What was read for the tab left is dropped, and so is an answer still on its way.
    m_activityLoading = false;
    m_activityFailed = false;
    m_activityError.clear();
    m_activity.clear();
    m_certificatesLoading = false;
    m_certificatesError.clear();
    m_certificates.clear();
    emit activityChanged();
    emit certificatesChanged();
    emit currentTabChanged();
    // Starts whatever read the new tab needs.
    tabShown();
}

void MachineDetailController::tabShown()
{
    // Nothing is read before a machine id is set.
    if (m_vmId.isEmpty())
        return;
    if (m_currentTab == u"overview") {
        // The password is read once: a loaded or failed state is not read again on returning to
        // the overview; a failure is read again only through retryPassword.
        if (superAdministrator() && m_passwordState == PasswordState::NotRead)
            tasks::start(this, runReadPassword(), lcMachines(), "read the uninstall password");
    } else if (m_currentTab == u"activity") {
        // Activity and certificates are read afresh every time their tab is shown.
        tasks::start(this, runReadActivity(), lcMachines(), "read the recent activity");
    } else if (m_currentTab == u"certificates") {
        tasks::start(this, runReadCertificates(), lcMachines(), "read the certificates");
    }
}

// --- Disconnect and delete ---------------------------------------------------------------

void MachineDetailController::disconnect()
{
    tasks::start(this, runDisconnect(), lcMachines(), "disconnect the machine");
}

// Every call below names its task before awaiting it: g++ 12 destroys the temporaries of a
// co_await expression too early (see FleetModel::load).

QCoro::Task<> MachineDetailController::runDisconnect()
{
    // Does nothing while a disconnect runs, when the machine already reads offline (including
    // after an earlier disconnect here), or for any role but Super Administrator.
    if (m_disconnecting || status() == u"offline" || !superAdministrator())
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_disconnecting = true;
    m_actionError.clear();
    emit actionChanged();
    QString error;
    try {
        QCoro::Task<> request = machines::disconnectMachine(api(), m_vmId);
        co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, disconnectFailure);
    }
    if (!guard)
        co_return;
    m_disconnecting = false;
    if (error.isEmpty()) {
        m_disconnected = true; // the status push brings the change to the lists
        // entryChanged makes the status bindings read offline again.
        emit entryChanged();
    }
    m_actionError = error;
    emit actionChanged();
}

void MachineDetailController::askDelete()
{
    // Only shows the confirmation; the request starts with confirmDelete.
    m_confirmingDelete = true;
    emit actionChanged();
}

void MachineDetailController::cancelDelete()
{
    // The confirmation cannot be dismissed while the delete request is in flight.
    if (m_deleting)
        return;
    m_confirmingDelete = false;
    emit actionChanged();
}

void MachineDetailController::confirmDelete()
{
    tasks::start(this, runDelete(), lcMachines(), "delete the machine");
}

QCoro::Task<> MachineDetailController::runDelete()
{
    // A second confirm while deleting is ignored; the confirmation flag itself is not checked
    // here.
    if (m_deleting || !superAdministrator())
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_deleting = true;
    m_actionError.clear();
    emit actionChanged();
    QString error;
    try {
        QCoro::Task<> request = machines::deleteMachine(api(), m_vmId);
        co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, deleteFailure);
    }
    if (!guard)
        co_return;
    m_deleting = false;
    m_confirmingDelete = false;
    m_actionError = error;
    emit actionChanged();
    // deleted is emitted before close(), and m_everFound is cleared first so the row leaving the
    // fleet causes no second closeRequested from refreshEntry.
    if (error.isEmpty()) {
        m_everFound = false; // leaving the fleet now is expected
        emit deleted();
        close();
    }
}

// --- Enrolment token ---------------------------------------------------------------------

QString MachineDetailController::tokenHeading() const
{
    // The expiry is added only when the server gave a valid time.
    QString heading = QStringLiteral("Enrollment token generated");
    if (m_tokenExpiresUtc.isValid())
        heading += QStringLiteral(" — expires ") + fleet::lastSeenText(m_tokenExpiresUtc);
    return heading;
}

QString MachineDetailController::apiAddress() const
{
    ApiClient *client = api();
    return client ? client->baseAddress() : QString();
}

void MachineDetailController::generateToken()
{
    tasks::start(this, runGenerateToken(), lcMachines(), "generate an enrollment token");
}

QCoro::Task<> MachineDetailController::runGenerateToken()
{
    // Only one token request runs at a time.
    if (m_tokenBusy)
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_tokenBusy = true;
    m_tokenError.clear();
    emit tokenChanged();
    std::optional<machines::EnrollmentToken> token;
    QString error;
    try {
        QCoro::Task<machines::EnrollmentToken> request =
            machines::generateEnrollmentToken(api(), m_vmId);
        token = co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, tokenFailure);
    }
    if (!guard)
        co_return;
    m_tokenBusy = false;
    // A failed request keeps the previous token and expiry; only the error is replaced.
    if (token) {
        m_token = token->token;
        m_tokenExpiresUtc = token->expiresUtc;
    }
    m_tokenError = error;
    emit tokenChanged();
}

// --- Uninstall password ------------------------------------------------------------------

QString MachineDetailController::passwordBullets() const
{
    return machine_detail::passwordBullets(password());
}

void MachineDetailController::setPasswordRevealed(bool revealed)
{
    if (revealed == m_passwordRevealed)
        return;
    m_passwordRevealed = revealed;
    emit passwordChanged();
}

void MachineDetailController::setPasswordEdit(const QString &text)
{
    if (text == m_passwordEdit)
        return;
    m_passwordEdit = text;
    emit passwordChanged();
}

bool MachineDetailController::canSavePassword() const
{
    // Saving is blocked while a save runs, otherwise the rule on the edit text decides.
    return !m_savingPassword && machine_detail::canSavePassword(m_passwordEdit);
}

void MachineDetailController::retryPassword()
{
    // Only a failed read can be retried here; other states return at once.
    if (m_passwordState != PasswordState::Failed)
        return;
    tasks::start(this, runReadPassword(), lcMachines(), "read the uninstall password");
}

QCoro::Task<> MachineDetailController::runReadPassword()
{
    // Guards against two concurrent reads and against roles other than Super Administrator.
    if (m_passwordState == PasswordState::Loading || !superAdministrator())
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_passwordState = PasswordState::Loading;
    m_passwordError.clear();
    emit passwordChanged();
    std::optional<QString> value;
    bool failed = false;
    QString error;
    try {
        QCoro::Task<std::optional<QString>> request =
            machines::readUninstallPassword(api(), m_vmId);
        value = co_await std::move(request);
    } catch (const UserError &e) {
        failed = true;
        error = e.message(); // under the view's own sentence
    }
    if (!guard)
        co_return;
    // A successful read can carry no value, which means no password is set, unlike Failed.
    if (!failed) {
        m_passwordState = PasswordState::Loaded;
        m_password = value;
    } else {
        // Not the same as "not set": the view offers a retry and no clear.
        m_passwordState = PasswordState::Failed;
        m_password.reset();
        m_passwordError = error;
    }
    emit passwordChanged();
}

void MachineDetailController::editPassword()
{
    // Editing opens only after a successful read and starts from the current password.
    if (m_passwordState != PasswordState::Loaded)
        return;
    m_editingPassword = true;
    m_passwordEdit = password();
    m_passwordSaveError.clear();
    emit passwordChanged();
}

void MachineDetailController::cancelPasswordEdit()
{
    // A save in flight cannot be cancelled.
    if (m_savingPassword)
        return;
    m_editingPassword = false;
    m_passwordEdit.clear();
    m_passwordSaveError.clear();
    emit passwordChanged();
}

void MachineDetailController::savePassword()
{
    if (!canSavePassword())
        return;
    tasks::start(this, runSavePassword(m_passwordEdit.trimmed()), lcMachines(),
                 "save the uninstall password");
}

void MachineDetailController::clearPassword()
{
    // Clearing needs a password to clear, and no save in flight.
    if (!hasPassword() || m_savingPassword)
        return;
    tasks::start(this, runSavePassword(std::nullopt), lcMachines(), "clear the uninstall password");
}

QCoro::Task<> MachineDetailController::runSavePassword(std::optional<QString> password)
{
    // Saving needs a successful read first.
    if (m_savingPassword || m_passwordState != PasswordState::Loaded)
        co_return;
    // The text is trimmed, and a value that trims to empty is sent as no value, so "  " would
    // clear the password.
    if (password) {
        *password = password->trimmed();
        if (password->isEmpty())
            password.reset();
    }
    const tasks::Guard guard(this, m_generation);
    m_savingPassword = true;
    m_passwordSaveError.clear();
    emit passwordChanged();
    QString error;
    try {
        QCoro::Task<> request = machines::setUninstallPassword(api(), m_vmId, password);
        co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, passwordSaveFailure);
    }
    if (!guard)
        co_return;
    m_savingPassword = false;
    if (error.isEmpty()) {
        // The shown password becomes what was sent, without reading it back.
        m_password = password;
        m_editingPassword = false;
        m_passwordEdit.clear();
    }
    m_passwordSaveError = error;
    emit passwordChanged();
}

void MachineDetailController::copyPassword() const
{
    // Nothing is copied while no password is set.
    if (m_password)
        Clipboard::copySecret(*m_password);
}

// --- Activity ----------------------------------------------------------------------------

QCoro::Task<> MachineDetailController::runReadActivity()
{
    // Either guard failing drops the answer: a machine change or close, or leaving the tab.
    const tasks::Guard guard(this, m_generation);
    const tasks::Guard tabGuard(this, m_tabGeneration);
    m_activityLoading = true;
    m_activityFailed = false;
    m_activityError.clear();
    // The old rows are emptied at once, so none show while the new ones load.
    m_activity.clear();
    emit activityChanged();
    QList<machines::AuditEvent> events;
    bool failed = false;
    QString error;
    try {
        QCoro::Task<QList<machines::AuditEvent>> request = machines::recentActivity(api(), m_vmId);
        events = co_await std::move(request);
    } catch (const UserError &e) {
        failed = true;
        error = e.message();
    }
    if (!guard || !tabGuard)
        co_return;
    m_activityLoading = false;
    m_activityFailed = failed;
    m_activityError = error;
    m_activity.clear();
    for (const machines::AuditEvent &event : std::as_const(events)) {
        // The detail is the result, then " · " and the source address when there is one.
        QString detail = event.result;
        if (!event.sourceAddress.isEmpty())
            detail += QStringLiteral(" · ") + event.sourceAddress;
        // An empty event type shows "Event"; an invalid time shows empty; any result but exactly
        // "Success", including an empty one, is marked failed.
        m_activity.append(QVariantMap{
            {QStringLiteral("id"), event.id},
            {QStringLiteral("type"), event.eventType.isEmpty()
                                         ? QStringLiteral("Event")
                                         : audit_labels::label(event.eventType)},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("time"),
             event.utcTimestamp.isValid() ? fleet::lastSeenText(event.utcTimestamp) : QString()},
            {QStringLiteral("failed"), event.result != u"Success"},
        });
    }
    emit activityChanged();
}

// --- Certificates ------------------------------------------------------------------------

QString MachineDetailController::pfxFileName() const
{
    // Passes the entry's id, empty while no entry is found, alongside the requested id.
    return machine_detail::pfxFileName(m_entry ? m_entry->vmId : QString(), m_vmId);
}

QCoro::Task<> MachineDetailController::runReadCertificates()
{
    const tasks::Guard guard(this, m_generation);
    const tasks::Guard tabGuard(this, m_tabGeneration);
    // Unlike activity, the list already shown stays while the new one loads.
    m_certificatesLoading = true;
    m_certificatesError.clear();
    emit certificatesChanged();
    QList<machines::DeviceCertificate> list;
    QString error;
    try {
        QCoro::Task<QList<machines::DeviceCertificate>> request =
            machines::listCertificates(api(), m_vmId);
        list = co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, certificatesFailure);
    }
    if (!guard || !tabGuard)
        co_return;
    m_certificatesLoading = false;
    // A failure keeps whatever list was shown and sets only the message.
    if (!error.isEmpty()) {
        m_certificatesError = error;
        emit certificatesChanged();
        co_return;
    }
    // One time for every badge, so all certificates are judged against the same moment.
    const QDateTime nowUtc = now();
    m_certificates.clear();
    for (const machines::DeviceCertificate &certificate : std::as_const(list)) {
        const machine_detail::CertificateBadge badge =
            machine_detail::certificateBadge(certificate.status, certificate.expiresUtc, nowUtc);
        m_certificates.append(QVariantMap{
            {QStringLiteral("id"), certificate.id},
            {QStringLiteral("thumbprint"), machine_detail::shortThumbprint(certificate.thumbprint)},
            {QStringLiteral("badge"), badge.text},
            {QStringLiteral("tone"), badge.tone},
            {QStringLiteral("canRevoke"), badge.canRevoke},
            {QStringLiteral("dates"), QStringLiteral("Issued ") + localDate(certificate.issuedUtc) +
                                          QStringLiteral(" · Expires ") +
                                          localDate(certificate.expiresUtc)},
        });
    }
    emit certificatesChanged();
}

void MachineDetailController::issueCertificate()
{
    tasks::start(this, runIssueCertificate(), lcMachines(), "issue a certificate");
}

QCoro::Task<> MachineDetailController::runIssueCertificate()
{
    // Only one issue request runs at a time.
    if (m_issuing)
        co_return;
    const tasks::Guard guard(this, m_generation);
    m_issuing = true;
    m_certificatesError.clear();
    emit certificatesChanged();
    std::optional<machines::IssuedCertificate> issued;
    QString error;
    try {
        QCoro::Task<machines::IssuedCertificate> request =
            machines::issueCertificate(api(), m_vmId);
        issued = co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, issueFailure);
    }
    if (!guard)
        co_return;
    m_issuing = false;
    if (issued) {
        // The previous certificate is wiped before the new one is stored, and the copies left in
        // the result are then wiped so only the members hold the secret.
        forgetIssued();
        m_pfx = issued->pfx;
        m_pfxPassword = issued->exportPassword;
        wipe(issued->pfx);
        wipe(issued->exportPassword);
    }
    m_certificatesError = error;
    emit certificatesChanged();
    // The list is read again only while the certificates tab is shown, inside this same task.
    if (error.isEmpty() && m_currentTab == u"certificates") {
        QCoro::Task<> reading = runReadCertificates();
        co_await std::move(reading);
    }
}

void MachineDetailController::revokeCertificate(const QString &certificateId)
{
    tasks::start(this, runRevokeCertificate(certificateId), lcMachines(), "revoke a certificate");
}

QCoro::Task<> MachineDetailController::runRevokeCertificate(QString certificateId)
{
    // No busy flag: each revoke runs on its own, and each successful one rereads the list.
    const tasks::Guard guard(this, m_generation);
    m_certificatesError.clear();
    emit certificatesChanged();
    QString error;
    try {
        QCoro::Task<> request = machines::revokeCertificate(api(), certificateId);
        co_await std::move(request);
    } catch (const UserError &e) {
        error = textOf(e, revokeFailure);
    }
    if (!guard)
        co_return;
    m_certificatesError = error;
    emit certificatesChanged();
    if (error.isEmpty() && m_currentTab == u"certificates") {
        QCoro::Task<> reading = runReadCertificates();
        co_await std::move(reading);
    }
}

void MachineDetailController::savePfx(const QUrl &file)
{
    // Nothing to save until a certificate is issued, or after close or destruction wipes it.
    if (m_pfx.isEmpty())
        return;
    const QString path = save_as::localPath(file);
    const QString error = save_as::writeFile(path, m_pfx);
    m_pfxSaveError = error;
    // A success sets the notice and clears the error, a failure the reverse.
    m_pfxSaveNotice =
        error.isEmpty() ? QStringLiteral("Saved to ") + QDir::toNativeSeparators(path) : QString();
    emit certificatesChanged();
}

void MachineDetailController::copyPfxPassword() const
{
    // The password is copied only while its certificate is still held, since both are wiped
    // together.
    if (!m_pfx.isEmpty())
        Clipboard::copySecret(m_pfxPassword);
}

void MachineDetailController::forgetIssued()
{
    wipe(m_pfx);
    wipe(m_pfxPassword);
}

// --- Closing -----------------------------------------------------------------------------

void MachineDetailController::openLiveView()
{
    if (!connected())
        return;
    // The id is copied before close(), and the launcher is asked after it, so the detail view's
    // close is requested before the live view opens.
    const QString id = m_vmId;
    close();
    if (LiveViewLauncher *launcher = LiveViewLauncher::instance())
        launcher->open(id);
}

void MachineDetailController::close()
{
    // Both counters are raised, so tasks started before the close end as they do after a machine
    // or tab change.
    ++m_generation;
    ++m_tabGeneration;
    forgetIssued();
    emit certificatesChanged();
    emit closeRequested();
}
