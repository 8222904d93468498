#pragma once

#include "activity/analytics_api.h"
#include "core/services.h"
#include "live/fleet_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>
#include <optional>

// The Analytics page's state: the workstation choice (the fleet, or one entry of the live
// fleet), the period (hours back from now; 7 days at first) and the summary of that window.
// The summary loads again when the period, the workstation or the rules change
// (`reload()`); each load carries a generation, and an answer of an older one is dropped.
class AnalyticsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    // [{value, text}]: "All employees" (value "") and one entry per workstation of the fleet.
    Q_PROPERTY(QVariantList workstations READ workstations NOTIFY workstationsChanged)
    // The chosen workstation's id; empty: the whole fleet.
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // [{label, hours}] of the three periods.
    Q_PROPERTY(QVariantList periods READ periods CONSTANT)
    Q_PROPERTY(int periodHours READ periodHours WRITE setPeriodHours NOTIFY periodHoursChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY summaryChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY summaryChanged)
    // A summary is loaded (and not replaced by a failure or a newer load).
    Q_PROPERTY(bool loaded READ loaded NOTIFY summaryChanged)
    // Loaded with a total of 0: the empty state instead of the figures.
    Q_PROPERTY(bool empty READ empty NOTIFY summaryChanged)

    Q_PROPERTY(QString totalText READ totalText NOTIFY summaryChanged)
    // "across the fleet", or the chosen workstation's label.
    Q_PROPERTY(QString totalFootnote READ totalFootnote NOTIFY summaryChanged)
    Q_PROPERTY(int productiveShare READ productiveShare NOTIFY summaryChanged)
    Q_PROPERTY(QString productiveText READ productiveText NOTIFY summaryChanged)
    // "up" when the productive share is 50 or more, else "down".
    Q_PROPERTY(QString productiveTrend READ productiveTrend NOTIFY summaryChanged)
    Q_PROPERTY(int unproductiveShare READ unproductiveShare NOTIFY summaryChanged)
    Q_PROPERTY(QString unproductiveText READ unproductiveText NOTIFY summaryChanged)
    Q_PROPERTY(int applicationCount READ applicationCount NOTIFY summaryChanged)
    // "Top: {first application}" or "—".
    Q_PROPERTY(QString applicationsFootnote READ applicationsFootnote NOTIFY summaryChanged)
    // [{key, label, text, fraction, tone}] of the four category bars.
    Q_PROPERTY(QVariantList splitBars READ splitBars NOTIFY summaryChanged)
    // [{name, text, fraction}] of the top applications, bars relative to the first.
    Q_PROPERTY(QVariantList topApplications READ topApplications NOTIFY summaryChanged)

public:
    explicit AnalyticsController(QObject *parent = nullptr);
    ~AnalyticsController() override;

    // The services to use instead of the engine's (tests).
    void setServices(Services *services) { m_services = services; }
    // The clock of the period's window (tests).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QVariantList workstations() const { return m_workstations; }
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QVariantList periods() const;
    int periodHours() const { return m_periodHours; }
    void setPeriodHours(int hours);

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool loaded() const { return m_summary.has_value(); }
    bool empty() const { return m_summary && m_summary->totalSeconds <= 0; }

    QString totalText() const;
    QString totalFootnote() const;
    int productiveShare() const;
    QString productiveText() const;
    QString productiveTrend() const;
    int unproductiveShare() const;
    QString unproductiveText() const;
    int applicationCount() const;
    QString applicationsFootnote() const;
    QVariantList splitBars() const;
    QVariantList topApplications() const;

    // Loads the summary again (the rules changed, or the page asks).
    Q_INVOKABLE void reload();
    // The same, for tests to await.
    [[nodiscard]] QCoro::Task<> load();

signals:
    void fleetChanged();
    void workstationsChanged();
    void vmIdChanged();
    void periodHoursChanged();
    void summaryChanged();

private:
    Services *services() const;
    void rebuildWorkstations();
    QString chosenLabel() const;

    QPointer<FleetModel> m_fleet;
    QPointer<Services> m_services;
    std::function<QDateTime()> m_now;
    QVariantList m_workstations;
    QString m_vmId;
    // The chosen workstation's label when the summary was asked for.
    QString m_summaryLabel;
    int m_periodHours = 168;
    bool m_loading = false;
    QString m_error;
    std::optional<analytics::Summary> m_summary;
    quint64 m_generation = 0;
    bool m_started = false;
};
