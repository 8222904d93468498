/*
 * Defines the logging category for monitoring policies.
 */
#include "policies/monitoring_log.h"

Q_LOGGING_CATEGORY(lcMonitoringPolicies, "veltrateam.policies.monitoring")
