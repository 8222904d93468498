#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sim::csv {

// One cell as RFC 4180 writes it, in UTF-8: quoted when it holds a comma, a quote, CR or LF
// (quotes doubled). Texts others control reach a spreadsheet through it, so a cell starting
// with "=", "+", "-", "@", a tab or CR, which a spreadsheet would take for a formula, is
// written with a leading "'" instead.
QByteArray cell(const QString &text);
// The cells joined by commas, ended by CRLF.
QByteArray row(const QStringList &cells);

} // namespace sim::csv
