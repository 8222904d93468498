#pragma once

#include <QJsonValue>
#include <QString>

#include <stdexcept>

// A failure whose message is ready to show to the user.
class UserError : public std::runtime_error
{
public:
    explicit UserError(QString message, QJsonValue cause = {})
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_cause(std::move(cause))
    {}

    const QString &message() const noexcept { return m_message; }
    // What the failing party answered, when there was an answer.
    const QJsonValue &cause() const noexcept { return m_cause; }

private:
    QString m_message;
    QJsonValue m_cause;
};
