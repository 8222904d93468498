#pragma once

#include <QString>

// The rules Windows puts on names of files and folders, applied on every platform so that a
// name written here stays valid wherever the file is later copied.
namespace windows_names {

// Whether Windows takes the name for a device in every folder ("NUL", "com1.txt", "CON .pfx"):
// whatever the extension, a write there writes nowhere.
bool isReservedDeviceName(const QString &name);

} // namespace windows_names
