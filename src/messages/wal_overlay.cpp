/*
 * Lays the committed pages of a SQLite write-ahead log over the database, so that reads see it as
 * of the last valid commit in the log. applyWriteAheadLog() checks the log header, walks the
 * frames in order and records where the newest committed data of each page lies; WalOverlay then
 * answers reads piece by piece from the log or the database. Only offsets are recorded, so the
 * overlay keeps both contents alive. A log without a valid header or a commit gives back the
 * database as it is.
 */
#include "messages/wal_overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <QByteArray>

#include "messages/message_store_exception.h"

namespace korvis {

namespace {

constexpr qint64 frameHeaderSize = 24;
constexpr quint32 magicLittleEndianSums = 0x377f0682;
constexpr quint32 magicBigEndianSums = 0x377f0683;
constexpr quint32 formatVersion = 3007000;

quint32 bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

quint32 littleEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | quint32(b[0]);
}

// The log's running checksum: pairs of 32-bit words, read in the byte order the magic names.
class Checksum
{
public:
    explicit Checksum(bool bigEndianWords)
        : m_bigEndian(bigEndianWords)
    {}

    void add(const char *bytes, qint64 length)
    {
        // Each sum feeds the other, so the order of the words matters: from zero, the words 1 and
        // 2 give the sums 1 and 3, and 3 and 4 then give 7 and 14. The sums wrap at 32 bits.
        for (qint64 at = 0; at + 8 <= length; at += 8) {
            m_first += word(bytes + at) + m_second;
            m_second += word(bytes + at + 4) + m_first;
        }
    }

    bool matches(const char *stored) const
    {
        return bigEndian32(stored) == m_first && bigEndian32(stored + 4) == m_second;
    }

private:
    quint32 word(const char *bytes) const
    {
        return m_bigEndian ? bigEndian32(bytes) : littleEndian32(bytes);
    }

    bool m_bigEndian;
    quint32 m_first = 0;
    quint32 m_second = 0;
};

// The page size that a database header records (1 stands for 65536); 0 when the content is
// too short to tell.
qint64 databasePageSize(const DatabaseContent &database)
{
    char bytes[2];
    if (database.size() < 100 || !database.read(16, bytes, 2))
        return 0;
    // The field is big-endian: the bytes 0x10 0x00 give 4096.
    const qint64 size = qint64(quint8(bytes[0])) << 8 | quint8(bytes[1]);
    return size == 1 ? 65536 : size;
}

MessageStoreException walFailure(const QString &reason)
{
    return MessageStoreException(MessageStoreErrorKind::query,
                                 QStringLiteral("the write-ahead log ") + reason);
}

class WalOverlay final : public DatabaseContent
{
public:
    WalOverlay(SharedDatabaseContent database, SharedDatabaseContent wal, qint64 pageSize,
               qint64 size, std::unordered_map<quint32, qint64> framePages)
        : m_database(std::move(database))
        , m_wal(std::move(wal))
        , m_pageSize(pageSize)
        , m_size(size)
        , m_framePages(std::move(framePages))
    {}

    qint64 size() const override { return m_size; }

    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        while (length > 0) {
            // With pages of 4096 bytes, a read of 4000 bytes at offset 5000 starts 904 bytes into
            // page index 1 and takes 3192 there; the other 808 come from index 2. The log numbers
            // pages from 1, so the lookups are for 2 and 3.
            const qint64 page = offset / m_pageSize;
            const qint64 inPage = offset % m_pageSize;
            const qint64 piece = std::min(length, m_pageSize - inPage);
            const auto frame = m_framePages.find(quint32(page + 1));
            if (frame != m_framePages.end()) {
                if (!m_wal->read(frame->second + inPage, into, piece))
                    return false;
            } else if (offset + piece <= m_database->size()) {
                if (!m_database->read(offset, into, piece))
                    return false;
            } else {
                // A page that the log's commit counts but neither file holds: SQLite's
                // recovery reads it as zeros too.
                std::memset(into, 0, size_t(piece));
            }
            into += piece;
            offset += piece;
            length -= piece;
        }
        return true;
    }

private:
    SharedDatabaseContent m_database;
    SharedDatabaseContent m_wal;
    qint64 m_pageSize;
    qint64 m_size;
    std::unordered_map<quint32, qint64> m_framePages; // page number → offset of its data
};

} // namespace

SharedDatabaseContent applyWriteAheadLog(SharedDatabaseContent database, SharedDatabaseContent wal)
{
    // A log no longer than its header has no frame to apply.
    if (wal->size() <= writeAheadLogHeaderSize)
        return database;
    char header[writeAheadLogHeaderSize];
    if (!wal->read(0, header, writeAheadLogHeaderSize))
        throw walFailure(QStringLiteral("cannot be read"));
    const quint32 magic = bigEndian32(header);
    const qint64 pageSize = bigEndian32(header + 8);
    Checksum running(magic == magicBigEndianSums);
    // The frames' sums go on from the header's, so this one object is fed in log order and not
    // started afresh. The last 8 header bytes hold the expected sums and are left out.
    running.add(header, 24);
    // SQLite itself treats a log with a header that does not hold together as empty.
    if ((magic != magicLittleEndianSums && magic != magicBigEndianSums)
        || bigEndian32(header + 4) != formatVersion || pageSize < 512 || pageSize > 65536
        || (pageSize & (pageSize - 1)) != 0 || !running.matches(header + 24))
        return database;
    // Frames replace whole pages, so the two sizes must agree. With 0 the database tells no size,
    // and the log's is taken.
    const qint64 recordedPageSize = databasePageSize(*database);
    if (recordedPageSize != 0 && recordedPageSize != pageSize)
        throw walFailure(QStringLiteral("has pages of %1 bytes, the database of %2")
                             .arg(pageSize)
                             .arg(recordedPageSize));

    std::unordered_map<quint32, qint64> committed;
    // Frames wait here until a commit frame follows; those after the last commit never reach the
    // map.
    std::vector<std::pair<quint32, qint64>> pending;
    qint64 committedPages = 0;
    const qint64 frameSize = frameHeaderSize + pageSize;
    QByteArray frame(frameSize, Qt::Uninitialized);
    // A frame cut short by the end of the log is not read.
    for (qint64 at = writeAheadLogHeaderSize; at + frameSize <= wal->size(); at += frameSize) {
        if (!wal->read(at, frame.data(), frameSize))
            throw walFailure(QStringLiteral("cannot be read"));
        const char *frameHeader = frame.constData();
        const quint32 page = bigEndian32(frameHeader);
        // Bytes 8 to 15 repeat the salts of the log header. A frame left over from before the log
        // was restarted carries other salts, and the valid part ends there.
        if (page == 0 || std::memcmp(frameHeader + 8, header + 16, 8) != 0)
            break;
        // The sums cover the first 8 bytes of the frame header and the page data, but not the
        // salts or the stored sums between them.
        running.add(frameHeader, 8);
        running.add(frameHeader + frameHeaderSize, pageSize);
        if (!running.matches(frameHeader + 16))
            break;
        pending.emplace_back(page, at + frameHeaderSize);
        // Only the last frame of a transaction has a value other than 0 here: the size of the
        // database in pages after the commit.
        const quint32 pagesAfterCommit = bigEndian32(frameHeader + 4);
        if (pagesAfterCommit != 0) {
            // Log order makes the newest frame win: if page 3 was written twice, its entry ends
            // with the offset of the second.
            for (const auto &[pendingPage, offset] : pending)
                committed[pendingPage] = offset;
            pending.clear();
            committedPages = pagesAfterCommit;
        }
    }
    if (committedPages == 0)
        return database;
    // A commit that shrank the database leaves frames of pages past its end: they are gone.
    std::erase_if(committed, [&](const auto &entry) { return entry.first > committedPages; });
    // The size follows the last commit and not the database file: 10 pages of 4096 bytes make
    // 40960, whether the file is shorter or longer.
    return std::make_shared<WalOverlay>(std::move(database), std::move(wal), pageSize,
                                        committedPages * pageSize, std::move(committed));
}

} // namespace korvis
