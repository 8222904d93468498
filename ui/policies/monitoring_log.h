#pragma once

#include <QLoggingCategory>

// Monitoring policies: the policy editors and the Privacy Controls panel.
Q_DECLARE_LOGGING_CATEGORY(lcMonitoringPolicies)
