/*
 * Defines the logging category declared for the Administrators page.
 */
#include "people/admins_log.h"

Q_LOGGING_CATEGORY(lcAdmins, "veltrateam.admins")
