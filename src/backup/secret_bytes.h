#pragma once

#include <memory>

#include <QByteArrayView>
#include <QtGlobal>

namespace korvis::backup {

// Key material in one heap block of its own: never shared or copied behind the owner's back
// (as QByteArray's implicit sharing would), and overwritten before the block is freed, so that
// no key lingers in memory that the allocator hands out again.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(qsizetype size);
    explicit SecretBytes(QByteArrayView bytes);
    ~SecretBytes();
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    unsigned char *data() { return m_bytes.get(); }
    const unsigned char *data() const { return m_bytes.get(); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return QByteArrayView(m_bytes.get(), m_size); }

private:
    void wipe() noexcept;

    std::unique_ptr<unsigned char[]> m_bytes;
    qsizetype m_size = 0;
};

} // namespace korvis::backup
