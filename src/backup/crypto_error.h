#pragma once

#include <stdexcept>
#include <string>

namespace korvis::backup::crypto {

// OpenSSL failed underneath an operation: no provider of an algorithm, no memory for a context.
// Not the backup's fault, so its readers say so in a sentence of their own instead of calling
// the backup damaged. A std::runtime_error still, for the writer whose callers expect one.
class CryptoError : public std::runtime_error
{
public:
    CryptoError(const std::string &operation, const std::string &reason)
        : std::runtime_error("OpenSSL could not " + operation + ": " + reason)
        , m_operation(operation)
        , m_reason(reason)
    {}

    // "create a cipher", "fetch HMAC"
    const std::string &operation() const noexcept { return m_operation; }
    // OpenSSL's own text for the error it queued.
    const std::string &reason() const noexcept { return m_reason; }

private:
    std::string m_operation;
    std::string m_reason;
};

} // namespace korvis::backup::crypto
