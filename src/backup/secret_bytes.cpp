#include "backup/secret_bytes.h"

#include <cstring>
#include <utility>

#include <openssl/crypto.h>

namespace korvis::backup {

// make_unique zero-fills the block.
SecretBytes::SecretBytes(qsizetype size)
    : m_bytes(std::make_unique<unsigned char[]>(std::size_t(size)))
    , m_size(size)
{}

SecretBytes::SecretBytes(QByteArrayView bytes)
    : SecretBytes(bytes.size())
{
    if (!bytes.isEmpty())
        std::memcpy(m_bytes.get(), bytes.data(), std::size_t(bytes.size()));
}

SecretBytes::~SecretBytes()
{
    wipe();
}

// Setting the source's size to 0 keeps it consistent with its now null pointer.
SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_bytes(std::move(other.m_bytes))
    , m_size(std::exchange(other.m_size, 0))
{}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        // Must precede the move, which frees the old block.
        wipe();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void SecretBytes::wipe() noexcept
{
    // OPENSSL_cleanse, unlike memset, is not dropped by the optimiser as a dead store.
    if (m_bytes)
        OPENSSL_cleanse(m_bytes.get(), std::size_t(m_size));
}

} // namespace korvis::backup
