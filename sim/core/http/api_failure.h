/*
 * An exception carrying an HTTP status, a message, an optional error code and extra response
 * headers; handlers throw it, and http::failure turns it into the JSON error response.
 */
#pragma once

#include <QByteArray>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

namespace sim {

// A refused request, thrown by handlers and turned into the service's error body
// {"message": …, "code": …} with the given status.
class ApiFailure : public std::runtime_error
{
public:
    using Status = QHttpServerResponder::StatusCode;

    // The message also becomes what(), so code that catches a plain std::runtime_error still sees
    // it.
    ApiFailure(Status status, QString message, QString code = {})
        : std::runtime_error(message.toStdString())
        , m_status(status)
        , m_message(std::move(message))
        , m_code(std::move(code))
    {}

    // Returns *this so headers can be chained onto the throw expression: throw
    // ApiFailure(...).withHeader(name, value).
    ApiFailure &withHeader(QByteArray name, QByteArray value)
    {
        m_headers.append({std::move(name), std::move(value)});
        return *this;
    }

    Status status() const noexcept { return m_status; }
    const QString &message() const noexcept { return m_message; }
    const QString &code() const noexcept { return m_code; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const noexcept { return m_headers; }

private:
    Status m_status;
    QString m_message;
    QString m_code;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

} // namespace sim
