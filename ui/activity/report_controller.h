#pragma once

#include "activity/report_rules.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>
#include <optional>

class ApiClient;
class Services;

// One workstation's end-of-day report for one UTC day: the stored report of the chosen day,
// read when the view opens and whenever the day or the workstation changes (a 404 is a day
// without a report, not a failure), and generated (again) on request.
//
// Every load and generation belongs to one (workstation, day): a change of either, or a newer
// request, drops the answers of the older ones. A failed generation keeps the report shown.
//
//     ReportController { vmId: root.vmId }
class ReportController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    // The chosen day as ISO text ("2026-03-04"); it starts on today's UTC date, which is also
    // the latest it takes.
    Q_PROPERTY(QString day READ dayText WRITE setDayText NOTIFY dayChanged)
    Q_PROPERTY(QString latestDay READ latestDay NOTIFY dayChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString generateLabel READ generateLabel NOTIFY stateChanged)
    // Neither a report nor a load under way nor a failure: "No report for this day yet".
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY stateChanged)

    // The report shown.
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY reportChanged)
    Q_PROPERTY(QString pillTooltip READ pillTooltip NOTIFY reportChanged)
    Q_PROPERTY(QString narrative READ narrative NOTIFY reportChanged)
    Q_PROPERTY(QString productivityText READ productivityText NOTIFY reportChanged)
    Q_PROPERTY(QString breaksText READ breaksText NOTIFY reportChanged)
    Q_PROPERTY(int productivePercent READ productivePercent NOTIFY reportChanged)
    Q_PROPERTY(int neutralPercent READ neutralPercent NOTIFY reportChanged)
    Q_PROPERTY(int unproductivePercent READ unproductivePercent NOTIFY reportChanged)
    // Fractions of the bar's width (together at most 1).
    Q_PROPERTY(double productiveWidth READ productiveWidth NOTIFY reportChanged)
    Q_PROPERTY(double neutralWidth READ neutralWidth NOTIFY reportChanged)
    Q_PROPERTY(double unproductiveWidth READ unproductiveWidth NOTIFY reportChanged)
    // The first five of each: [{name, duration}].
    Q_PROPERTY(QVariantList topApps READ topApps NOTIFY reportChanged)
    Q_PROPERTY(QVariantList topSites READ topSites NOTIFY reportChanged)
    Q_PROPERTY(QStringList tasks READ tasks NOTIFY reportChanged)
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY reportChanged)

public:
    using Clock = std::function<QDateTime()>;

    static const QString loadFailure;
    static const QString generateFailure;

    explicit ReportController(QObject *parent = nullptr);
    ~ReportController() override;

    // The services the calls use; those of the engine that made the controller when none are
    // given.
    void setServices(Services *services);
    // The time now (tests give their own); the chosen day starts again on its UTC date.
    void setClock(Clock now);

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QDate day() const { return m_day; }
    QString dayText() const { return m_day.toString(Qt::ISODate); }
    // Refused (false) for no day or a day after today's UTC date.
    bool setDay(QDate day);
    void setDayText(const QString &iso);
    QString latestDay() const;

    bool loading() const { return m_loading; }
    bool generating() const { return m_generating; }
    QString errorText() const { return m_error; }
    QString generateLabel() const;
    bool showEmpty() const { return !m_report && !m_loading && m_error.isEmpty(); }

    bool hasReport() const { return m_report.has_value(); }
    const std::optional<reports::Report> &report() const { return m_report; }
    QString pillText() const;
    QString pillTooltip() const;
    QString narrative() const;
    QString productivityText() const;
    QString breaksText() const;
    int productivePercent() const { return m_split.productivePercent; }
    int neutralPercent() const { return m_split.neutralPercent; }
    int unproductivePercent() const { return m_split.unproductivePercent; }
    double productiveWidth() const { return m_split.productiveWidth; }
    double neutralWidth() const { return m_split.neutralWidth; }
    double unproductiveWidth() const { return m_split.unproductiveWidth; }
    QVariantList topApps() const;
    QVariantList topSites() const;
    QStringList tasks() const;
    QString generatedText() const;

    // Reads the chosen day's report again.
    Q_INVOKABLE void reload();
    // "Generate report" / "Regenerate".
    Q_INVOKABLE void generate();

    // What reload() and generate() start, awaitable (tests).
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> generateNow();

    void classBegin() override;
    void componentComplete() override;

signals:
    void vmIdChanged();
    void dayChanged();
    void stateChanged();
    void reportChanged();

private:
    ApiClient *api() const;
    // A change of workstation or day: what was shown goes, and the new pair is read.
    void restart();
    void setReport(std::optional<reports::Report> report);

    QPointer<Services> m_services;
    Clock m_now;
    bool m_complete = true;
    QString m_vmId;
    QDate m_day;
    // Bumped by every load, generation and change of workstation or day.
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_generating = false;
    QString m_error;
    std::optional<reports::Report> m_report;
    reports::Split m_split;
};
