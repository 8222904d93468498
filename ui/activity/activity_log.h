#pragma once

#include <QLoggingCategory>

// The activity area: the audit trail, analytics and categorisation, daily reports.
Q_DECLARE_LOGGING_CATEGORY(lcActivity)
