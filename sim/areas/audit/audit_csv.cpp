/*
 * Serialises audit cells and rows as CSV text: row joins each cell's encoding with commas, and
 * cell first neutralises a formula-like start, then quotes only when needed.
 */
#include "areas/audit/audit_csv.h"

namespace sim::csv {

QByteArray cell(const QString &text)
{
    QString value = text;
    if (!value.isEmpty()) {
        const QChar first = value.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            value.prepend(QLatin1Char('\''));
    }
    // The test runs after the apostrophe is added, so =a,b is written as "'=a,b", quoted.
    const bool quoted = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                        value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quoted)
        return value.toUtf8();
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + value.toUtf8() + '"';
}

QByteArray row(const QStringList &cells)
{
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += cell(cells.at(i));
    }
    line += "\r\n";
    return line;
}

} // namespace sim::csv
