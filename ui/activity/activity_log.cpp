/*
 * Defines the activity logging category, named "veltrateam.activity".
 */
#include "activity/activity_log.h"

Q_LOGGING_CATEGORY(lcActivity, "veltrateam.activity")
