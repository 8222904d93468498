#pragma once

#include <QLoggingCategory>

// The organisations, single-sign-on and two-factor dialogs' own messages (tasks that ended
// with an unexpected failure). Never a secret, a code or a request body.
Q_DECLARE_LOGGING_CATEGORY(lcIdentity)
