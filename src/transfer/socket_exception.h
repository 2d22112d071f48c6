#pragma once

#include <stdexcept>

#include <QAbstractSocket>
#include <QString>

namespace korvis {

// A server socket that could not be set up (binding refused, no free port), with the
// system's own description.
class SocketException : public std::runtime_error
{
public:
    SocketException(QAbstractSocket::SocketError error, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_error(error)
        , m_message(message)
    {}

    QAbstractSocket::SocketError error() const noexcept { return m_error; }
    const QString &message() const noexcept { return m_message; }

private:
    QAbstractSocket::SocketError m_error;
    QString m_message;
};

} // namespace korvis
