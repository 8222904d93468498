#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "core/services.h"
#include "live/fleet_entry.h"
#include "live/fleet_model.h"

// The state and calls of the machine detail drawer (MachineDrawer.qml) for one workstation.
//
// Keyed on the workstation's id: the entry is read from the fleet by id and follows its reloads
// and status pushes without the drawer being rebuilt, so what was generated or read here (the
// enrolment token, the issued certificate, the uninstall password) stays shown. When the
// workstation leaves the fleet (deleted elsewhere) `closeRequested()` is sent.
//
// Lifetime: one controller per opened drawer. Everything read here goes with it: the issued
// certificate's bytes and password are cleared when it goes (or on close()). Answers that
// arrive after close() or after the controller went are dropped; the lists of the activity and
// certificates tabs are also dropped when the tab changed meanwhile.
//
//     MachineDetailController { vmId: root.vmId; role: root.role }
class MachineDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // The signed-in administrator's role ("SuperAdministrator", "Administrator", …).
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(bool superAdministrator READ superAdministrator NOTIFY roleChanged)
    // The fleet the entry is read from; the live state's when none is given.
    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)

    // The entry as a map (FleetEntry::toVariantMap); empty until found.
    Q_PROPERTY(QVariantMap entry READ entry NOTIFY entryChanged)
    Q_PROPERTY(bool found READ found NOTIFY entryChanged)
    // The status the drawer shows: the entry's, or "offline" once this drawer disconnected it.
    Q_PROPERTY(QString status READ status NOTIFY entryChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY entryChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY entryChanged)
    Q_PROPERTY(bool statusPulses READ statusPulses NOTIFY entryChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY entryChanged)
    // Load gauges {text, verdict, tone, hasBar, percent}: the header's (80/60 for all three) and
    // the metrics tab's (RAM 85/70).
    Q_PROPERTY(QVariantMap headerCpu READ headerCpu NOTIFY entryChanged)
    Q_PROPERTY(QVariantMap headerRam READ headerRam NOTIFY entryChanged)
    Q_PROPERTY(QVariantMap headerNet READ headerNet NOTIFY entryChanged)
    Q_PROPERTY(QVariantMap metricsCpu READ metricsCpu NOTIFY entryChanged)
    Q_PROPERTY(QVariantMap metricsRam READ metricsRam NOTIFY entryChanged)
    Q_PROPERTY(QVariantMap metricsNet READ metricsNet NOTIFY entryChanged)
    Q_PROPERTY(QString metricsUnavailableText READ metricsUnavailableText NOTIFY entryChanged)
    Q_PROPERTY(QString liveButtonText READ liveButtonText NOTIFY entryChanged)
    Q_PROPERTY(bool enrolled READ enrolled NOTIFY entryChanged)

    // Tabs {key, label, source}: the built-in ones (no source) and those registered by areas.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)

    // Disconnect and delete; their failures share the action error.
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY actionChanged)
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY actionChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY actionChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY actionChanged)
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionChanged)

    // Enrolment token (shown until the drawer closes).
    Q_PROPERTY(bool tokenBusy READ tokenBusy NOTIFY tokenChanged)
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
    Q_PROPERTY(QString tokenHeading READ tokenHeading NOTIFY tokenChanged)
    Q_PROPERTY(QString tokenError READ tokenError NOTIFY tokenChanged)
    Q_PROPERTY(QString apiAddress READ apiAddress CONSTANT)

    // Uninstall password.
    Q_PROPERTY(PasswordState passwordState READ passwordState NOTIFY passwordChanged)
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    Q_PROPERTY(QString passwordBullets READ passwordBullets NOTIFY passwordChanged)
    // Why the read failed (the service's text), shown under "Could not load the uninstall
    // password.".
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordRevealed READ passwordRevealed WRITE setPasswordRevealed NOTIFY
                   passwordChanged)
    Q_PROPERTY(bool editingPassword READ editingPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString passwordEdit READ passwordEdit WRITE setPasswordEdit NOTIFY passwordChanged)
    Q_PROPERTY(bool canSavePassword READ canSavePassword NOTIFY passwordChanged)
    Q_PROPERTY(bool savingPassword READ savingPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString passwordSaveError READ passwordSaveError NOTIFY passwordChanged)

    // Activity tab.
    Q_PROPERTY(bool activityLoading READ activityLoading NOTIFY activityChanged)
    // A failed read ("Could not load activity", then activityError: the error's text).
    Q_PROPERTY(bool activityFailed READ activityFailed NOTIFY activityChanged)
    Q_PROPERTY(QString activityError READ activityError NOTIFY activityChanged)
    Q_PROPERTY(QVariantList activity READ activity NOTIFY activityChanged)

    // Certificates tab.
    Q_PROPERTY(bool certificatesLoading READ certificatesLoading NOTIFY certificatesChanged)
    Q_PROPERTY(QString certificatesError READ certificatesError NOTIFY certificatesChanged)
    Q_PROPERTY(QVariantList certificates READ certificates NOTIFY certificatesChanged)
    Q_PROPERTY(bool issuing READ issuing NOTIFY certificatesChanged)
    Q_PROPERTY(bool hasIssued READ hasIssued NOTIFY certificatesChanged)
    Q_PROPERTY(QString pfxFileName READ pfxFileName NOTIFY entryChanged)
    // After "Download PFX": where it was saved, or why it was not.
    Q_PROPERTY(QString pfxSaveNotice READ pfxSaveNotice NOTIFY certificatesChanged)
    Q_PROPERTY(QString pfxSaveError READ pfxSaveError NOTIFY certificatesChanged)

public:
    enum class PasswordState { NotRead, Loading, Loaded, Failed };
    Q_ENUM(PasswordState)

    explicit MachineDetailController(QObject *parent = nullptr);
    ~MachineDetailController() override;

    // Adds a tab that an area's view fills (the policy editor, the recordings panel…). The
    // view is made with the properties `vmId` and `controller`. Call before a drawer opens.
    static void registerTab(const QString &key, const QUrl &source);

    // The services of the calls: those given here (tests), else the engine's (Services::of).
    void setServices(Services *services) { m_services = services; }
    Services *services() const;
    // "Now" for the certificates' expiry (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool superAdministrator() const;
    FleetModel *fleet() const;
    void setFleet(FleetModel *fleet);

    QVariantMap entry() const;
    bool found() const { return m_entry.has_value(); }
    QString status() const;
    QString statusLabel() const;
    QString statusTone() const;
    bool statusPulses() const;
    bool connected() const { return status() == u"connected"; }
    QVariantMap headerCpu() const;
    QVariantMap headerRam() const;
    QVariantMap headerNet() const;
    QVariantMap metricsCpu() const;
    QVariantMap metricsRam() const;
    QVariantMap metricsNet() const;
    QString metricsUnavailableText() const;
    QString liveButtonText() const;
    bool enrolled() const;

    QVariantList tabs() const;
    QString currentTab() const { return m_currentTab; }
    void setCurrentTab(const QString &key);

    bool disconnecting() const { return m_disconnecting; }
    bool disconnected() const { return m_disconnected; }
    bool confirmingDelete() const { return m_confirmingDelete; }
    bool deleting() const { return m_deleting; }
    QString actionError() const { return m_actionError; }

    bool tokenBusy() const { return m_tokenBusy; }
    QString token() const { return m_token; }
    QString tokenHeading() const;
    QString tokenError() const { return m_tokenError; }
    QString apiAddress() const;

    PasswordState passwordState() const { return m_passwordState; }
    bool hasPassword() const { return m_password.has_value(); }
    QString password() const { return m_password.value_or(QString()); }
    QString passwordBullets() const;
    QString passwordError() const { return m_passwordError; }
    bool passwordRevealed() const { return m_passwordRevealed; }
    void setPasswordRevealed(bool revealed);
    bool editingPassword() const { return m_editingPassword; }
    QString passwordEdit() const { return m_passwordEdit; }
    void setPasswordEdit(const QString &text);
    bool canSavePassword() const;
    bool savingPassword() const { return m_savingPassword; }
    QString passwordSaveError() const { return m_passwordSaveError; }

    bool activityLoading() const { return m_activityLoading; }
    bool activityFailed() const { return m_activityFailed; }
    QString activityError() const { return m_activityError; }
    QVariantList activity() const { return m_activity; }

    bool certificatesLoading() const { return m_certificatesLoading; }
    QString certificatesError() const { return m_certificatesError; }
    QVariantList certificates() const { return m_certificates; }
    bool issuing() const { return m_issuing; }
    bool hasIssued() const { return !m_pfx.isEmpty(); }
    QString pfxFileName() const;
    QString pfxSaveNotice() const { return m_pfxSaveNotice; }
    QString pfxSaveError() const { return m_pfxSaveError; }

    // Operations of the view. Each starts its call and returns at once.
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void generateToken();
    Q_INVOKABLE void retryPassword();
    Q_INVOKABLE void editPassword();
    Q_INVOKABLE void cancelPasswordEdit();
    Q_INVOKABLE void savePassword();
    Q_INVOKABLE void clearPassword();
    Q_INVOKABLE void copyPassword() const;
    Q_INVOKABLE void issueCertificate();
    Q_INVOKABLE void revokeCertificate(const QString &certificateId);
    // Writes the issued PKCS#12 file where the user chose ("Save as…").
    Q_INVOKABLE void savePfx(const QUrl &file);
    Q_INVOKABLE void copyPfxPassword() const;
    // Opens the workstation's live view (the drawer closes first).
    Q_INVOKABLE void openLiveView();
    // Drops late answers and what was shown once, and asks the drawer's owner to close it.
    Q_INVOKABLE void close();

    // The same operations awaitable (tests).
    [[nodiscard]] QCoro::Task<> runDisconnect();
    [[nodiscard]] QCoro::Task<> runDelete();
    [[nodiscard]] QCoro::Task<> runGenerateToken();
    [[nodiscard]] QCoro::Task<> runReadPassword();
    [[nodiscard]] QCoro::Task<> runSavePassword(std::optional<QString> password);
    [[nodiscard]] QCoro::Task<> runReadActivity();
    [[nodiscard]] QCoro::Task<> runReadCertificates();
    [[nodiscard]] QCoro::Task<> runIssueCertificate();
    [[nodiscard]] QCoro::Task<> runRevokeCertificate(QString certificateId);

signals:
    void vmIdChanged();
    void roleChanged();
    void fleetChanged();
    void entryChanged();
    void currentTabChanged();
    void actionChanged();
    void tokenChanged();
    void passwordChanged();
    void activityChanged();
    void certificatesChanged();
    // The owner closes the drawer: "Close", the backdrop, Escape, the live view opened, or the
    // workstation left the fleet.
    void closeRequested();
    // The workstation was deleted from here; the owner reloads the fleet (and closes).
    void deleted();

private:
    void connectFleet();
    void refreshEntry();
    void tabShown();
    void forgetIssued();
    ApiClient *api() const;
    QDateTime now() const;

    QPointer<Services> m_services;
    QPointer<FleetModel> m_fleet;
    QMetaObject::Connection m_fleetConnections[5];
    std::function<QDateTime()> m_clock;

    QString m_vmId;
    QString m_role;
    std::optional<FleetEntry> m_entry;
    bool m_everFound = false;
    QString m_currentTab = QStringLiteral("overview");

    bool m_disconnecting = false;
    bool m_disconnected = false;
    bool m_confirmingDelete = false;
    bool m_deleting = false;
    QString m_actionError;

    bool m_tokenBusy = false;
    QString m_token;
    QDateTime m_tokenExpiresUtc;
    QString m_tokenError;

    PasswordState m_passwordState = PasswordState::NotRead;
    std::optional<QString> m_password;
    QString m_passwordError;
    bool m_passwordRevealed = false;
    bool m_editingPassword = false;
    QString m_passwordEdit;
    bool m_savingPassword = false;
    QString m_passwordSaveError;

    bool m_activityLoading = false;
    bool m_activityFailed = false;
    QString m_activityError;
    QVariantList m_activity;

    bool m_certificatesLoading = false;
    QString m_certificatesError;
    QVariantList m_certificates;
    bool m_issuing = false;
    QByteArray m_pfx;
    QString m_pfxPassword;
    QString m_pfxSaveNotice;
    QString m_pfxSaveError;

    // Bumped when the drawer closes or its workstation changes: every answer after is dropped.
    quint64 m_generation = 0;
    // Bumped when the tab changes: the lists read for the tab before are dropped.
    quint64 m_tabGeneration = 0;
};
