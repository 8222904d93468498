#pragma once

#include "core/errors.h"

#include <optional>

// A failed answer of the service, for callers that look at the status (403, 429…) or at the
// service's machine-readable code ("password_change_required"…).
class ApiError : public UserError
{
public:
    ApiError(QString message, int status, std::optional<QString> code = std::nullopt,
             QJsonValue cause = {})
        : UserError(std::move(message), std::move(cause))
        , m_status(status)
        , m_code(std::move(code))
    {}

    // The HTTP status of the answer.
    int status() const noexcept { return m_status; }
    // The service's error code, when the answer had one as text.
    const std::optional<QString> &code() const noexcept { return m_code; }

private:
    int m_status;
    std::optional<QString> m_code;
};
