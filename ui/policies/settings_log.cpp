/*
 * Defines lcSettings, which can be filtered by the rule name veltrateam.settings.
 */
#include "policies/settings_log.h"

Q_LOGGING_CATEGORY(lcSettings, "veltrateam.settings")
