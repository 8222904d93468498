#pragma once

#include "live/break_toast_model.h"
#include "live/console_alerts.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class LiveState;

// The console's alerts, kept current from the live state: the alerts behind the bell with what
// the notifications panel shows, the fleet health of the status pill, and the break toasts of
// the live status feed's break events (removed at sign-out).
class AlertCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // {kind, severity, title, body} in their fixed order.
    Q_PROPERTY(QVariantList alerts READ alerts NOTIFY alertsChanged)
    Q_PROPERTY(int count READ count NOTIFY alertsChanged)
    // "3 notifications", or "Notifications" when there are none.
    Q_PROPERTY(QString bellHint READ bellHint NOTIFY alertsChanged)
    // What the panel's body shows: "loadError", "checking", "nothingToReport" or "alerts".
    Q_PROPERTY(QString panelCase READ panelCase NOTIFY alertsChanged)
    Q_PROPERTY(QString loadErrorMessage READ loadErrorMessage NOTIFY alertsChanged)
    // "12 machines checked · no one on break."
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY alertsChanged)
    // The fleet health summary, with the design tone that draws it.
    Q_PROPERTY(QString healthLabel READ healthLabel NOTIFY healthChanged)
    Q_PROPERTY(QString healthTone READ healthTone NOTIFY healthChanged)
    Q_PROPERTY(bool healthy READ healthy NOTIFY healthChanged)
    // The status pill: the health, or "Status not updating" in grey while the feed is down.
    Q_PROPERTY(QString pillText READ pillText NOTIFY healthChanged)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY healthChanged)
    Q_PROPERTY(BreakToastModel *toasts READ toasts CONSTANT)

public:
    AlertCenter(LiveState *state, QObject *parent);
    ~AlertCenter() override;

    // The process's alert center; the QML singleton hands it out (made for the process's live
    // state on first use).
    static void setInstance(AlertCenter *center);
    static AlertCenter *instance();
    static AlertCenter *create(QQmlEngine *, QJSEngine *);

    QVariantList alerts() const;
    const QList<alerts::Alert> &alertList() const { return m_alerts; }
    int count() const { return int(m_alerts.size()); }
    QString bellHint() const { return alerts::bellHint(m_alerts.size()); }
    QString panelCase() const { return alerts::panelCaseName(m_panelCase); }
    QString loadErrorMessage() const { return m_loadErrorMessage; }
    QString checkedText() const { return alerts::checkedText(m_fleetSize); }
    QString healthLabel() const { return m_health.label; }
    QString healthTone() const { return alerts::designTone(m_health.tone); }
    bool healthy() const { return m_health.tone == u"ok"; }
    QString pillText() const;
    QString pillTone() const;
    BreakToastModel *toasts() const { return m_toasts; }

    // Computes everything again from the live state (done whenever one of its inputs changes).
    void recompute();

signals:
    void alertsChanged();
    void healthChanged();

private:
    QPointer<LiveState> m_state;
    BreakToastModel *m_toasts;
    QList<alerts::Alert> m_alerts;
    alerts::PanelCase m_panelCase = alerts::PanelCase::NothingToReport;
    QString m_loadErrorMessage;
    qsizetype m_fleetSize = 0;
    alerts::Health m_health;
    bool m_statusDown = false;
};
