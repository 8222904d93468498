#pragma once

#include "live/dashboard_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSortFilterProxyModel>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

#include "core/poll_guard.h"
#include "core/services.h"
#include "live/fleet_model.h"

// The dashboard's machine cards: the fleet entries that match the search, in fleet order, with
// the CPU and RAM meters of a card (`cpuGauge`, `ramGauge`: {text, verdict, tone, hasBar,
// percent}) and what the card shows for its status (`face`: `dashboard::CardFace`) besides the
// fleet's own roles.
class DashboardMachines : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read the machines from DashboardModel")

public:
    enum Role {
        CpuGaugeRole = Qt::UserRole + 200,
        RamGaugeRole,
        FaceRole,
    };

    explicit DashboardMachines(QObject *parent = nullptr);

    void setSearchText(const QString &text);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
};

// Everything the overview dashboard shows, from the fleet list, the search text and the last
// week's tracked time:
//
//     DashboardModel { fleet: LiveState.fleet; searchText: ConsoleShell.searchText }
class DashboardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FleetModel *fleet READ fleet WRITE setFleet NOTIFY fleetChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The signed-in administrator's record ({displayName, email, role, avatarUrl,
    // lastLoginUtc}) and what the greeting and the profile panel make of it.
    Q_PROPERTY(QVariantMap administrator READ administrator WRITE setAdministrator NOTIFY
                   administratorChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY administratorChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY administratorChanged)
    Q_PROPERTY(QString lastSignInText READ lastSignInText NOTIFY administratorChanged)

    // Figures of the fleet.
    Q_PROPERTY(int total READ total NOTIFY figuresChanged)
    Q_PROPERTY(int connected READ connected NOTIFY figuresChanged)
    Q_PROPERTY(double uptime READ uptime NOTIFY figuresChanged)
    Q_PROPERTY(int people READ people NOTIFY figuresChanged)
    Q_PROPERTY(int attentionCount READ attentionCount NOTIFY figuresChanged)
    Q_PROPERTY(int connectingCount READ connectingCount NOTIFY figuresChanged)
    Q_PROPERTY(QString connectedFootnote READ connectedFootnote NOTIFY figuresChanged)
    Q_PROPERTY(QString uptimeTrend READ uptimeTrend NOTIFY figuresChanged)
    Q_PROPERTY(QString uptimeTrendDirection READ uptimeTrendDirection NOTIFY figuresChanged)
    Q_PROPERTY(QString attentionTone READ attentionTone NOTIFY figuresChanged)
    Q_PROPERTY(QString peopleFootnote READ peopleFootnote NOTIFY figuresChanged)
    Q_PROPERTY(QString attentionFootnote READ attentionFootnote NOTIFY figuresChanged)
    Q_PROPERTY(QString attentionEmptyText READ attentionEmptyText NOTIFY figuresChanged)
    // The first six entries that need attention (fleet entry maps, with `employeeText`).
    Q_PROPERTY(QVariantList attention READ attention NOTIFY figuresChanged)
    // The header's pill: the fleet health, "All systems healthy" when it is good.
    Q_PROPERTY(QString healthLabel READ healthLabel NOTIFY figuresChanged)
    Q_PROPERTY(QString healthTone READ healthTone NOTIFY figuresChanged)
    // "System Intelligence": its chip and the insights ({mark, tone, text}, at most six).
    Q_PROPERTY(QString chipText READ chipText NOTIFY figuresChanged)
    Q_PROPERTY(QString chipTone READ chipTone NOTIFY figuresChanged)
    Q_PROPERTY(QVariantList insights READ insights NOTIFY figuresChanged)

    // The machine cards and the search.
    Q_PROPERTY(DashboardMachines *machines READ machines CONSTANT)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchTextChanged)
    Q_PROPERTY(QString resultsText READ resultsText NOTIFY matchesChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY searchTextChanged)
    Q_PROPERTY(QString noResultsMarkup READ noResultsMarkup NOTIFY searchTextChanged)

    // Tracked time of the last seven days (empty until loaded, and after a failed load).
    Q_PROPERTY(bool activityLoaded READ activityLoaded NOTIFY activityChanged)
    Q_PROPERTY(QString trackedText READ trackedText NOTIFY activityChanged)
    Q_PROPERTY(QString productiveText READ productiveText NOTIFY activityChanged)
    Q_PROPERTY(QString trackedOfText READ trackedOfText NOTIFY activityChanged)
    Q_PROPERTY(int focus READ focus NOTIFY activityChanged)
    // The four columns: {label, tone, seconds, hasTime, ratio (0…1 of the largest), hoursText,
    // tooltip}.
    Q_PROPERTY(QVariantList activityColumns READ activityColumns NOTIFY activityChanged)

public:
    static const QString activityPath;
    static const QString activityFailure;

    explicit DashboardModel(QObject *parent = nullptr);

    // The services the activity is loaded through: those given here (tests), else those of the
    // engine that made the model (Services::of).
    void setServices(Services *services) { m_services = services; }
    Services *services() const;

    FleetModel *fleet() const { return m_fleet; }
    void setFleet(FleetModel *fleet);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QVariantMap administrator() const { return m_administrator; }
    void setAdministrator(const QVariantMap &record);
    QString greeting() const;
    QString profileName() const;
    QString lastSignInText() const;

    int total() const { return int(m_figures.total); }
    int connected() const { return int(m_figures.connected); }
    double uptime() const { return m_figures.uptime; }
    int people() const { return int(m_figures.people); }
    int attentionCount() const { return int(m_figures.attentionRows.size()); }
    int connectingCount() const { return int(m_figures.connecting); }
    QString connectedFootnote() const
    {
        return dashboard::connectedFootnote(m_figures.connected, m_figures.total);
    }
    QString uptimeTrend() const { return dashboard::uptimeTrend(uptime(), m_figures.total).text; }
    QString uptimeTrendDirection() const
    {
        return dashboard::uptimeTrend(uptime(), m_figures.total).direction;
    }
    QString attentionTone() const { return dashboard::attentionTone(attentionCount()); }
    QString peopleFootnote() const { return dashboard::peopleFootnote(m_figures.people); }
    QString attentionFootnote() const;
    QString attentionEmptyText() const;
    QVariantList attention() const;
    QString healthLabel() const;
    QString healthTone() const;
    QString chipText() const { return m_chip.text; }
    QString chipTone() const { return m_chip.tone; }
    QVariantList insights() const;

    DashboardMachines *machines() const { return m_machines; }
    int matchCount() const { return m_machines->rowCount(); }
    bool searching() const { return !m_searchText.trimmed().isEmpty(); }
    QString resultsText() const;
    QString noResultsText() const { return dashboard::noResultsText(m_searchText); }
    QString noResultsMarkup() const { return dashboard::noResultsMarkup(m_searchText); }

    bool activityLoaded() const { return m_activity.has_value(); }
    QString trackedText() const;
    QString productiveText() const;
    QString trackedOfText() const { return dashboard::trackedOfText(trackedText()); }
    int focus() const;
    QVariantList activityColumns() const;

    // Loads the tracked time of the last seven days; a failure leaves the figures empty. Asked
    // again while a load is in flight, it loads once more after that one.
    Q_INVOKABLE void loadActivity();
    [[nodiscard]] QCoro::Task<> fetchActivity();

    // Today's date line: "Wednesday, December 16 · Here's how your estate is doing."
    Q_INVOKABLE static QString dateLine();
    Q_INVOKABLE static QString greetingName(const QString &displayName);
    // The local date and time of an ISO-8601 UTC text, or "—".
    Q_INVOKABLE static QString localDateTime(const QString &utc);

signals:
    void fleetChanged();
    void searchTextChanged();
    void administratorChanged();
    void figuresChanged();
    void matchesChanged();
    void activityChanged();

private:
    struct Activity
    {
        double total = 0, productive = 0, neutral = 0, unproductive = 0, unknown = 0;
    };

    void recompute();

    QPointer<FleetModel> m_fleet;
    QPointer<Services> m_services;
    QString m_searchText;
    QVariantMap m_administrator;
    DashboardMachines *m_machines;
    dashboard::Figures m_figures;
    QList<dashboard::Insight> m_insights;
    dashboard::Chip m_chip;
    QVariantList m_attention;
    QString m_healthLabel;
    QString m_healthTone;
    std::optional<Activity> m_activity;
    quint64 m_activityRequest = 0;
    PollGuard m_activityPoll;
};
