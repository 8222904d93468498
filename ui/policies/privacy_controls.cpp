/*
 * Shows the fixed privacy catalogue to QML and decides whether each row is enabled from the global
 * policy's toggles, held in m_toggles, using the catalogue's rule. When QML finishes creating the
 * object it calls reload, which starts load as a task. load raises the loading flag, fetches the
 * global policy and stores its toggles, or stores nothing when the fetch fails. rows,
 * enabledCount, countText and cards are rebuilt on every read from the catalogue and m_toggles,
 * and the single rowsChanged signal announces them all.
 */
#include "policies/privacy_controls.h"

#include "core/api_client.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/tasks.h"
#include "policies/monitoring_log.h"
#include "policies/policy_api.h"
#include "policies/policy_catalogue.h"

using policy_catalogue::PrivacyRow;

PrivacyControls::PrivacyControls(QObject *parent)
    : QObject(parent)
{}

PrivacyControls::~PrivacyControls() = default;

void PrivacyControls::setServices(Services *services)
{
    m_services = services;
}

ApiClient *PrivacyControls::api() const
{
    Services *services = m_services ? m_services.data() : Services::of(this);
    return services ? services->api() : nullptr;
}

bool PrivacyControls::rowEnabled(int index) const
{
    // The optional toggles go to the catalogue rule as they are, so the rule alone decides what an
    // absent policy or a missing key means. index must be a position within privacyRows().
    return policy_catalogue::privacyRowEnabled(policy_catalogue::privacyRows().at(index),
                                               m_toggles);
}

QVariantList PrivacyControls::rows() const
{
    QVariantList list;
    const QList<PrivacyRow> &rows = policy_catalogue::privacyRows();
    for (int i = 0; i < rows.size(); ++i) {
        const PrivacyRow &row = rows.at(i);
        const bool enabled = rowEnabled(i);
        QVariantList details;
        // Each detail pair becomes a {label, value} map so QML can read it by role name.
        for (const auto &[label, value] : row.details)
            details.append(
                QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
        list.append(
            QVariantMap{{QStringLiteral("key"), row.key},
                        {QStringLiteral("label"), row.label},
                        {QStringLiteral("hint"), policy_catalogue::privacyRowHint(row)},
                        {QStringLiteral("enabled"), enabled},
                        {QStringLiteral("pill"), policy_catalogue::privacyPill(row, enabled)},
                        // Every row is locked: none is changed here.
                        {QStringLiteral("locked"), true},
                        {QStringLiteral("description"), row.description},
                        {QStringLiteral("details"), details},
                        {QStringLiteral("compliance"), row.compliance}});
    }
    return list;
}

int PrivacyControls::enabledCount() const
{
    int count = 0;
    // Recounted on every read rather than cached, so the count always matches the latest
    // m_toggles.
    for (int i = 0; i < policy_catalogue::privacyRows().size(); ++i)
        count += rowEnabled(i) ? 1 : 0;
    return count;
}

QString PrivacyControls::countText() const
{
    // The total is the catalogue's row count. Example: 4 enabled rows in a catalogue of 9 gives "4
    // of 9 enabled".
    return QStringLiteral("%1 of %2 enabled")
        .arg(enabledCount())
        .arg(policy_catalogue::privacyRows().size());
}

QVariantMap PrivacyControls::cards() const
{
    const policy_catalogue::SideCards &c = policy_catalogue::sideCards();
    QVariantList compliance;
    // The fixed compliance entries always carry the success tone; only the consent framework entry
    // appended below varies.
    for (const auto &[label, status] : c.fixedCompliance)
        compliance.append(QVariantMap{{QStringLiteral("label"), label},
                                      {QStringLiteral("status"), status},
                                      {QStringLiteral("tone"), QStringLiteral("success")}});
    // Recording that is on needs the consent framework looked at again.
    bool recording = false;
    const QList<PrivacyRow> &rows = policy_catalogue::privacyRows();
    // If no row has the key screenRecording, recording stays false and the entry reads as
    // compliant.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).key == u"screenRecording")
            recording = rowEnabled(i);
    // Example: screen recording enabled gives status reviewNeeded with tone warning; disabled
    // gives compliant with success.
    compliance.append(
        QVariantMap{{QStringLiteral("label"), c.consentFramework},
                    {QStringLiteral("status"), recording ? c.reviewNeeded : c.compliant},
                    {QStringLiteral("tone"),
                     recording ? QStringLiteral("warning") : QStringLiteral("success")}});
    return {{QStringLiteral("capabilitiesTitle"), c.capabilitiesTitle},
            {QStringLiteral("consentHeading"), c.consentHeading},
            {QStringLiteral("consentGated"), c.consentGated},
            {QStringLiteral("excludedHeading"), c.excludedHeading},
            {QStringLiteral("excluded"), c.excluded},
            {QStringLiteral("complianceTitle"), c.complianceTitle},
            {QStringLiteral("compliance"), compliance},
            {QStringLiteral("closingNote"), c.closingNote}};
}

void PrivacyControls::reload()
{
    tasks::start(this, load(), lcMonitoringPolicies(), "load the global policy");
}

void PrivacyControls::classBegin() {}

void PrivacyControls::componentComplete()
{
    reload();
}

QCoro::Task<> PrivacyControls::load()
{
    // A fresh generation for each load; a false guard after the await drops the results of a load
    // that has been overtaken.
    const tasks::Guard guard(this, ++m_generation);
    m_loading = true;
    // The loading property has no signal of its own, so rowsChanged is what makes QML see it turn
    // true.
    emit rowsChanged();
    std::optional<QJsonObject> toggles;
    try {
        QCoro::Task<policy_api::MonitoringPolicy> request = policy_api::loadGlobal(api());
        // Only the toggles are kept; the rest of the loaded policy is not used here.
        toggles = (co_await std::move(request)).toggles;
    } catch (const UserError &) {
        // Treated as absent: every row shows its default.
    }
    if (!guard)
        co_return;
    m_loading = false;
    // After a failed load toggles is still empty, so a failed reload also clears toggles loaded
    // earlier and policyLoaded turns false.
    m_toggles = std::move(toggles);
    emit rowsChanged();
}
