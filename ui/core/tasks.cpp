/*
 * Defines the core logging category and writes the warning for an exception that escaped a task
 * started by tasks::start.
 */
#include "core/tasks.h"

#include "core/core_log.h"
#include "core/errors.h"

#include <stdexcept>

Q_LOGGING_CATEGORY(lcCore, "veltrateam.core")

namespace tasks {

void logEscaped(const QLoggingCategory &category, const char *what, const char *owner,
                std::exception_ptr error)
{
    QString text;
    try {
        // Rethrowing is the only way to look inside an exception_ptr. UserError is tried before
        // std::exception, and any other type gets a generic text.
        std::rethrow_exception(error);
    } catch (const UserError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("an exception of unknown type");
    }
    qCWarning(category).noquote() << QStringLiteral("%1: \"%2\" ended with: %3")
                                         .arg(QLatin1String(owner), QLatin1String(what), text);
}

} // namespace tasks
