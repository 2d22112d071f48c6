#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "backup/crypto.h"
#include "backup/file_contents.h"

namespace korvis::backup {

namespace {

bool withinSize(qint64 offset, qint64 length, qint64 size)
{
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

class PlainContent final : public DatabaseContent
{
public:
    PlainContent(std::shared_ptr<const StoredFile> file, qint64 size)
        : m_file(std::move(file))
        , m_size(size)
    {}

    qint64 size() const override { return m_size; }

    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        return withinSize(offset, length, m_size) && m_file->readAt(offset, into, length);
    }

private:
    std::shared_ptr<const StoredFile> m_file;
    qint64 m_size;
};

class EncryptedContent final : public DatabaseContent
{
public:
    EncryptedContent(std::shared_ptr<const StoredFile> file, SecretBytes key, qint64 size)
        : m_file(std::move(file))
        , m_key(std::move(key))
        , m_size(size)
    {}

    qint64 size() const override { return m_size; }

    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        if (!withinSize(offset, length, m_size))
            return false;
        if (length == 0)
            return true;
        constexpr qint64 block = crypto::aesBlockSize;
        // Large reads go through bounded buffers, a chunk of blocks at a time.
        constexpr qint64 chunkBlocks = 4096;
        const qint64 end = offset + length;
        qint64 first = offset / block;
        const qint64 last = (end + block - 1) / block;
        const std::size_t bufferSize = std::size_t(std::min(chunkBlocks, last - first) * block);
        std::unique_ptr<unsigned char[]> cipher(new (std::nothrow) unsigned char[bufferSize]);
        std::unique_ptr<unsigned char[]> plain(new (std::nothrow) unsigned char[bufferSize]);
        if (!cipher || !plain)
            return false;

        std::array<unsigned char, block> iv{};
        if (first > 0 &&
            !m_file->readAt((first - 1) * block, reinterpret_cast<char *>(iv.data()), block))
            return false;
        while (first < last) {
            const qint64 count = std::min(chunkBlocks, last - first);
            if (!m_file->readAt(first * block, reinterpret_cast<char *>(cipher.get()),
                                count * block) ||
                !crypto::decryptBlocks(m_key, iv.data(), cipher.get(), count * block, plain.get()))
                return false;
            std::memcpy(iv.data(), cipher.get() + (count - 1) * block, block);
            const qint64 from = std::max(offset, first * block);
            const qint64 to = std::min(end, (first + count) * block);
            std::memcpy(into + (from - offset), plain.get() + (from - first * block),
                        std::size_t(to - from));
            first += count;
        }
        return true;
    }

private:
    std::shared_ptr<const StoredFile> m_file;
    SecretBytes m_key;
    qint64 m_size;
};

} // namespace

SharedDatabaseContent plainContent(std::shared_ptr<const StoredFile> file, qint64 size)
{
    return std::make_shared<const PlainContent>(std::move(file), size);
}

SharedDatabaseContent encryptedContent(std::shared_ptr<const StoredFile> file, SecretBytes key,
                                       qint64 size)
{
    return std::make_shared<const EncryptedContent>(std::move(file), std::move(key), size);
}

} // namespace korvis::backup
