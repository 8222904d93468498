#pragma once

#include "core/workstation_list.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

class ApiClient;
class Services;

// The Monitoring Policies page's "Applies to" choices: the global default, the separator and
// the first 200 workstations (a workstation beyond them is reached through its machine
// drawer). Read once when the page opens; a failed read leaves only the global default.
//
//     PolicyTargets { id: targets }
//     SelectField { model: targets.entries; textRole: "text"; valueRole: "value";
//                   enabledRole: "enabled" }
class PolicyTargets : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // [{value, text, enabled}]: value "" is the global default (and the separator).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY entriesChanged)

public:
    static constexpr int pageSize = 200;
    static const QString loadFailure;

    explicit PolicyTargets(QObject *parent = nullptr);
    ~PolicyTargets() override;

    void setServices(Services *services);

    QVariantList entries() const { return m_entries; }
    bool loading() const { return m_loading; }

    // The label of a workstation of the list; empty when it is not there.
    Q_INVOKABLE QString labelOf(const QString &vmId) const;

    [[nodiscard]] QCoro::Task<> load();

    void classBegin() override;
    void componentComplete() override;

signals:
    void entriesChanged();

private:
    ApiClient *api() const;

    QPointer<Services> m_services;
    quint64 m_generation = 0;
    bool m_loading = false;
    QVariantList m_entries;
};
