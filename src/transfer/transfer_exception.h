#pragma once

#include <stdexcept>

#include <QString>

namespace korvis {

// A transfer that cannot start, with the text the send sheet shows as it is.
class TransferException : public std::runtime_error
{
public:
    explicit TransferException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace korvis
