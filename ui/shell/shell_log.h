#pragma once

#include <QLoggingCategory>

// The console shell's messages: its window state, sign-in screen, frame and account menu.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
