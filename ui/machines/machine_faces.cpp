/*
 * Exposes the machine list rules to QML, turning each QVariant argument into an optional number
 * and each result into a map.
 */
#include "machines/machine_faces.h"

#include "machines/machine_list_rules.h"

namespace {

// Invalid, null or non-numeric values such as "abc" become nullopt, which the gauges treat as not
// reported.
std::optional<double> numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return number;
}

} // namespace

MachineFaces::MachineFaces(QObject *parent)
    : QObject(parent)
{}

QVariantMap MachineFaces::cpuGauge(const QVariant &value)
{
    return machines::cpuGauge(numberOf(value)).toVariantMap();
}

QVariantMap MachineFaces::ramGauge(const QVariant &value)
{
    return machines::ramGauge(numberOf(value)).toVariantMap();
}

QString MachineFaces::netTone(const QString &netLabel)
{
    return machines::netTone(netLabel);
}

QVariantMap MachineFaces::viewAction(const QString &status, const QString &text)
{
    return machines::viewAction(status, text).toVariantMap();
}
