/*
 * Defines lcMachines, the "veltrateam.machines" logging category for machine-management messages.
 */
#include "machines/machines_log.h"

Q_LOGGING_CATEGORY(lcMachines, "veltrateam.machines")
