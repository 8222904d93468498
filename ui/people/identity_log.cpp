/*
 * Defines the logging category for the identity dialogs' failure messages.
 */
#include "people/identity_log.h"

Q_LOGGING_CATEGORY(lcIdentity, "veltrateam.people.identity")
