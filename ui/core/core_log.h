#pragma once

#include <QLoggingCategory>

// The service client's own messages (tasks of the client, polls) that no narrower category of
// ui/core names.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
