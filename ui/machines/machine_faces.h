#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>

// The rules of the machine lists as the views read them per row: the load gauges, the network
// colour and the live-view button. Stateless.
class MachineFaces : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MachineFaces(QObject *parent = nullptr);

    // {text, verdict, tone, hasBar, percent}: CPU against 80 and 60, RAM against 85 and 70.
    // A null value is not reported.
    Q_INVOKABLE static QVariantMap cpuGauge(const QVariant &value);
    Q_INVOKABLE static QVariantMap ramGauge(const QVariant &value);
    // success, primary or neutral.
    Q_INVOKABLE static QString netTone(const QString &netLabel);
    // {enabled, connecting, text, hint} of the live-view button with the label `text`.
    Q_INVOKABLE static QVariantMap viewAction(const QString &status, const QString &text);
};
