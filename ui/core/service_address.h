#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The base address of the service: scheme, host and optional port, without a trailing slash.
// Every /api/ and /hubs/ path is relative to it. The build compiles a default in; a run can
// override it with "--service URL" on the command line or the environment variable
// VELTRATEAM_SERVICE_URL (the command line wins).
namespace ServiceAddress {

// The address compiled into this build.
QString compiledDefault();

// The address in force for this process.
QString current();

// Replaces the address in force. Returns false, leaving it unchanged, when the text is not an
// absolute http or https address.
bool set(const QString &address);

// Applies the overrides of the environment and the command line (the program's arguments,
// the program name first). Returns false after printing the reason when an override is not
// a usable address; the caller should then stop.
bool applyOverrides(const QStringList &arguments);

// The address in its stored form (no trailing slash), or nothing when it is not an absolute
// http or https address.
std::optional<QString> normalized(const QString &address);

// Whether the address uses TLS.
bool isEncrypted(const QString &address);
inline bool isEncrypted()
{
    return isEncrypted(current());
}

} // namespace ServiceAddress
