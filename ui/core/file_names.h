#pragma once

#include <QString>
#include <QStringList>

// Names of files the console writes on this computer (archive files, files saved with "Save
// as…"), made from texts the service sent. Windows rules apply on every platform, so a name
// made here is valid wherever the file is later copied.
namespace file_names {

// The text made safe as one file or folder name: the characters Windows refuses (path
// separators among them) and control characters become "_", trailing full stops and spaces go,
// white space is trimmed, an empty result (".." too) becomes `fallback`, and at most 80
// characters (and 120 UTF-8 bytes) are kept.
QString safeFileName(const QString &text, const QString &fallback = QStringLiteral("Unknown"));

// A file name's first part from a service text: safeFileName of the first of `candidates`
// that is neither empty once cleaned nor a device name (windows_names.h), else `fallback`. The
// caller adds its suffix and extension.
QString stemFrom(const QStringList &candidates, const QString &fallback);

} // namespace file_names
