#include "backup/file_contents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "backup/crypto.h"

namespace korvis::backup {

namespace {

// Subtracts instead of adding, because offset + length could overflow; offset <= size is tested
// first so that the difference is not negative. With size 100, offset 90 allows a length of 10 but
// not 11, and offset 100 allows only 0.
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

// Takes its key id once, at construction, and passes it with every read, so that a thread's cached
// key schedule is matched to this content's key.
class EncryptedContent final : public DatabaseContent
{
public:
    EncryptedContent(std::shared_ptr<const StoredFile> file, SecretBytes key, qint64 size)
        : m_file(std::move(file))
        , m_key(std::move(key))
        , m_keyId(crypto::newKeyId())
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
        const qint64 first = offset / block;
        // Rounds the end up to a block. Offset 20 and length 30 give first 1 and end 65 / 16 = 4,
        // so 48 bytes are decrypted; with the chained block, 64 are read from byte 0, and the
        // result is copied from plain + 4.
        const qint64 end = (offset + length + block - 1) / block;
        const qint64 blocksLength = (end - first) * block;
        // The cipher block before the first is its IV; one read fetches both.
        const qint64 chained = first > 0 ? block : 0;
        // SQLite reads whole pages, which start and end on block boundaries: those decrypt
        // straight into the caller's buffer.
        const bool whole = offset == first * block && length == blocksLength;
        // Kept per thread, so that concurrent reads do not share a buffer and later reads reuse
        // the capacity.
        thread_local std::vector<unsigned char> cipher;
        thread_local std::vector<unsigned char> plain;
        try {
            cipher.resize(std::size_t(chained + blocksLength));
            if (!whole)
                plain.resize(std::size_t(blocksLength));
        } catch (const std::bad_alloc &) {
            // An exception leaving a noexcept function would end the program, so lack of memory
            // becomes a failed read.
            return false;
        }
        static constexpr std::array<unsigned char, block> zeroIv{};
        auto *output = whole ? reinterpret_cast<unsigned char *>(into) : plain.data();
        if (!m_file->readAt(first * block - chained, reinterpret_cast<char *>(cipher.data()),
                            chained + blocksLength)
            || !crypto::decryptBlocksWith(m_keyId, m_key, chained ? cipher.data() : zeroIv.data(),
                                          cipher.data() + chained, blocksLength, output))
            return false;
        if (!whole)
            std::memcpy(into, plain.data() + (offset - first * block), std::size_t(length));
        return true;
    }

private:
    std::shared_ptr<const StoredFile> m_file;
    SecretBytes m_key;
    quint64 m_keyId;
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
