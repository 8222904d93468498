#pragma once

#include "core/activity_category.h"

#include <QString>
#include <QUrl>

// The rules of the analytics page, the categorisation rules editor and the activity list: the
// view binds, these decide. Plain functions, tried by table tests.
namespace analytics {

// Share of a part in whole percent: round(100 × part / total); 0 when the total is none.
int share(double part, double total);

// How much of a bar a value fills against the largest (the first application): 0 to 1, 0 when
// the largest is none or either figure is unreadable, so a bar never gets a width that is not
// a number.
double barFraction(double value, double largest);

// The priority typed into the rules editor: a whole number, anything else (empty, text, a
// fraction, out of range) counts as 0.
int parsePriority(const QString &text);

// The shortest pattern a rule takes, after trimming.
constexpr int minimumPatternLength = 2;
bool patternLongEnough(const QString &pattern);

// A sample's address becomes a link only when it is an absolute http or https address with a
// host; everything else (no scheme, javascript:, file:, ftp:, relative, empty) stays text.
bool isWebLink(const QString &url);
// The address to open for a link, or an empty one when it is not a web link.
QUrl webLink(const QString &url);

using ::categoryTone;

// A rule field's label ("Application", "Window title", "URL"; the raw value when unknown) and
// the placeholder of the pattern input for it.
QString fieldLabel(const QString &field);
QString fieldPlaceholder(const QString &field);

// "{employee} · {vm}", or the machine name alone without an employee name.
QString workstationLabel(const QString &employee, const QString &vm);

// "{name} ({employee name or vmCode})" of the activity list's workstation choice.
QString sampleWorkstationLabel(const QString &name, const QString &employee, const QString &vmCode);

} // namespace analytics
