#pragma once

// The service's monitoring-policy calls. Each throws a UserError whose text is ready to show:
// the service's text where it gave one, else the call's own sentence. Workstation identifiers
// go into paths percent-encoded, as one segment. (The maintenance list is polled by the live
// state, which owns that call.)

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;

namespace policy_api {

// A monitoring policy as the service returns it.
struct MonitoringPolicy
{
    // Every entry the service sent, unknown ones included (they go back unchanged on a save).
    QJsonObject toggles;
    // 0: nothing stored yet, the built-in defaults are shown.
    qint64 version = 0;
    QDateTime updatedUtc;     // invalid when absent
    QString virtualMachineId; // set on a workstation's own override
};

extern const QString loadGlobalFailure;
extern const QString storeGlobalFailure;
extern const QString loadWorkstationFailure;
extern const QString storeWorkstationFailure;

// Reads an answer. Nothing the service leaves out or sends in the wrong type fails the read:
// no `toggles` object reads as no entries, a `version` that is no whole number above 0 as 0,
// an unreadable time as none, an identifier as text (a number too).
MonitoringPolicy readPolicy(const QJsonObject &object);

// The body of a workstation's store: every entry of the toggles plus `version`.
QJsonObject workstationBody(const QJsonObject &toggles, qint64 version);

// GET /api/monitoring-policies/global
[[nodiscard]] QCoro::Task<MonitoringPolicy> loadGlobal(ApiClient *api);
// PUT /api/monitoring-policies/global with the toggles alone.
[[nodiscard]] QCoro::Task<MonitoringPolicy> storeGlobal(ApiClient *api, QJsonObject toggles);
// GET /api/monitoring-policies/vm/{vmId}/effective
[[nodiscard]] QCoro::Task<MonitoringPolicy> loadEffective(ApiClient *api, QString vmId);
// PUT /api/monitoring-policies/vm/{vmId} with the toggles and the loaded policy's version.
[[nodiscard]] QCoro::Task<MonitoringPolicy>
storeForWorkstation(ApiClient *api, QString vmId, QJsonObject toggles, qint64 version);

} // namespace policy_api
