/*
 * Defines the logging categories for the service, its HTTP traffic and its mail.
 */
#include "core/sim_log.h"

Q_LOGGING_CATEGORY(lcSim, "veltrateam.sim")
Q_LOGGING_CATEGORY(lcSimHttp, "veltrateam.sim.http")
Q_LOGGING_CATEGORY(lcSimMail, "veltrateam.sim.mail")
