#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QObject;

// Links into the program from outside: the system launches it with a `veltrateam:` address as
// its one argument (a password-reset link from an e-mail). Only the employee root with a
// reset token is accepted; the token is opaque, passed through exactly as it came (its
// percent-encoding kept) and never logged.
namespace applinks {

// The scheme the program registers with the system.
inline const QString scheme = QStringLiteral("veltrateam");

// Longest accepted token, in characters of its percent-encoded form.
constexpr qsizetype maxTokenLength = 1024;
// Longest accepted link, in characters.
constexpr qsizetype maxLinkLength = 2048;

// The window's address a link opens ("/employee?reset=TOKEN"), or nullopt when the link is
// refused: another scheme, host or path, user information, a port, a fragment, a query key
// other than one `reset`, an empty or over-long token, broken percent-encoding, or anything
// outside printable ASCII (control characters included, encoded or not). `why` receives the
// reason of a refusal, which never holds the token.
std::optional<QString> appLinkAddress(const QString &link, QString *why = nullptr);

// Whether an address for the window is one that a link may open (the receiving side of a
// hand-over checks what it is sent with this).
bool isAppLinkAddress(const QString &address);

// Whether a command-line argument is meant as a link (it starts with "veltrateam:").
bool isLinkArgument(const QString &argument);

// The address the first link among the arguments opens (the first, the program's own path,
// is skipped). A refused link is logged with its reason and gives nullopt.
std::optional<QString> linkAddressFrom(const QStringList &arguments);

// An address as the log may show it: the path and the query's keys, each value replaced by
// its length ("/employee?reset=(43 characters)").
QString addressForLog(const QString &address);

// Registers the program (`executable`) as the current user's handler of its links, then runs
// the desktop's tools for it in the background (their processes are children of `owner`).
// Failures are logged, never fatal. Skipped when VELTRATEAM_NO_SCHEME_REGISTRATION is set
// (and not "0"): tests and the demo leave the user's registration alone.
void registerWithSystem(const QString &executable, QObject *owner);

} // namespace applinks
