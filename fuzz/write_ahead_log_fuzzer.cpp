// A database and the write-ahead log beside it, both outside input (chat.db-wal, a backup's
// sms.db-wal): the log is laid over the database or refused, and what SQLite then reads of the
// result fails cleanly or reads, never more. The first two bytes give the database's length.
#include <cstring>

#include "fuzz_input.h"
#include "messages/message_source.h"
#include "messages/message_store.h"

namespace {

class BytesContent final : public korvis::DatabaseContent
{
public:
    explicit BytesContent(QByteArrayView bytes)
        : m_bytes(bytes.toByteArray())
    {}
    qint64 size() const override { return m_bytes.size(); }
    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        std::memcpy(into, m_bytes.constData() + offset, std::size_t(length));
        return true;
    }

private:
    QByteArray m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis;
    if (size < 2)
        return 0;
    const QByteArrayView rest = fuzzing::bytesOf(data + 2, size - 2);
    // In pages of 512 bytes, so that a short length still covers whole pages.
    const qsizetype databaseLength = std::min(rest.size(), qsizetype(data[0] << 8 | data[1]) * 512);
    try {
        const MessageSource source = MessageSource::databaseImage(
            QStringLiteral("fuzzed"), std::make_shared<BytesContent>(rest.first(databaseLength)),
            std::make_shared<BytesContent>(rest.sliced(databaseLength)));
        const MessageStore store(source);
        (void)store.snapshot();
        (void)store.read(0, 100);
    } catch (const MessageStoreException &) {
    }
    return 0;
}
