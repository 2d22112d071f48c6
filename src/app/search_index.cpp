#include "app/search_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include <QChar>

#include "app/message_search.h"
#include "text/parallel_ranges.h"

namespace korvis {

namespace {

constexpr char separator = '\n';

// Units taken a fixed block at a time where they are all ASCII, as most message text is: a
// loop of fixed length without a branch per unit, which compilers turn into vector code.
constexpr qsizetype asciiBlock = 16;

// Writes encoded bytes into room made for them beforehand (see ByteCounter and
// encodedSizeBound).
class ByteWriter
{
public:
    explicit ByteWriter(char *cursor)
        : m_cursor(cursor)
    {}

    char *cursor() const { return m_cursor; }

    void put(unsigned value) { *m_cursor++ = char(value); }

    // asciiBlock ASCII units, lower-cased.
    void putAsciiBlockLowered(const char16_t *units)
    {
        for (qsizetype offset = 0; offset < asciiBlock; ++offset) {
            const char16_t unit = units[offset];
            const bool capital = char16_t(unit - u'A') < 26;
            m_cursor[offset] = char(unit + (capital ? u'a' - u'A' : 0));
        }
        m_cursor += asciiBlock;
    }

    void putCodePoint(char32_t codePoint)
    {
        if (codePoint < 0x80) {
            put(codePoint);
        } else if (codePoint < 0x800) {
            put(0xC0 | (codePoint >> 6));
            put(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            put(0xE0 | (codePoint >> 12));
            put(0x80 | ((codePoint >> 6) & 0x3F));
            put(0x80 | (codePoint & 0x3F));
        } else {
            put(0xF0 | (codePoint >> 18));
            put(0x80 | ((codePoint >> 12) & 0x3F));
            put(0x80 | ((codePoint >> 6) & 0x3F));
            put(0x80 | (codePoint & 0x3F));
        }
    }

    // A surrogate without its partner goes in as its own value, in three bytes like any
    // other unit of the basic plane.
    void putUnits(QStringView text)
    {
        const qsizetype size = text.size();
        for (qsizetype index = 0; index < size; ++index) {
            const char16_t unit = text[index].unicode();
            if (QChar::isHighSurrogate(unit) && index + 1 < size
                && text[index + 1].isLowSurrogate()) {
                putCodePoint(QChar::surrogateToUcs4(unit, text[++index].unicode()));
            } else {
                putCodePoint(unit);
            }
        }
    }

private:
    char *m_cursor;
};

// Counts the bytes that a ByteWriter would write, so that the texts of many rows can be laid
// out before any is written.
class ByteCounter
{
public:
    qsizetype count() const { return m_count; }

    void put(unsigned) { ++m_count; }
    void putAsciiBlockLowered(const char16_t *) { m_count += asciiBlock; }

    void putCodePoint(char32_t codePoint)
    {
        m_count += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    }

private:
    qsizetype m_count = 0;
};

// The most bytes that a text and its separator take, lower-cased or not: one for an ASCII
// unit, three for any other. (A unit of the basic plane lowers to one unit of at most three
// bytes, or, for the capital I with dot, to "i" and a two-byte mark; a pair takes four bytes.)
qsizetype encodedSizeBound(QStringView text)
{
    qsizetype size = text.size() + 1;
    for (const QChar unit : text)
        size += unit.unicode() < 0x80 ? 0 : 2;
    return size;
}

bool isAsciiBlock(const char16_t *units)
{
    char16_t high = 0;
    for (qsizetype offset = 0; offset < asciiBlock; ++offset)
        high |= units[offset] & 0xFF80;
    return high == 0;
}

// Lower-cases as the search through the messages does, so that both find the same.
template<typename Writer> void appendLowered(Writer &writer, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    qsizetype index = 0;
    while (index < size) {
        if (index + asciiBlock <= size && isAsciiBlock(units + index)) {
            writer.putAsciiBlockLowered(units + index);
            index += asciiBlock;
            continue;
        }
        const char16_t unit = units[index];
        if (unit < 0x80) {
            writer.put(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
            ++index;
            continue;
        }
        char16_t lowered[2];
        const int count = MessageSearch::lowerCodePoint(text, index, lowered);
        if (count == 2 && QChar::isHighSurrogate(lowered[0])) {
            writer.putCodePoint(QChar::surrogateToUcs4(lowered[0], lowered[1]));
        } else {
            for (int part = 0; part < count; ++part)
                writer.putCodePoint(lowered[part]);
        }
    }
    writer.put(separator);
}

// Appends `text` lower-cased, and its separator, to `bytes`.
void appendLowered(std::string &bytes, QStringView text)
{
    const std::size_t start = bytes.size();
    bytes.resize(start + std::size_t(encodedSizeBound(text)));
    ByteWriter writer(bytes.data() + start);
    appendLowered(writer, text);
    bytes.resize(std::size_t(writer.cursor() - bytes.data()));
}

// Calls `use` with each of the transaction's texts that the search reads beside the message's
// own, in the order they are laid out.
template<typename Use> void forEachTransactionText(const Transaction &transaction, Use &&use)
{
    if (transaction.account)
        use(QStringView(*transaction.account));
    if (transaction.reference)
        use(QStringView(*transaction.reference));
    if (const std::optional<QString> counterparty = transaction.counterparty())
        use(QStringView(*counterparty));
}

// What one row takes: its bytes, and which of the transaction's texts it keeps (bit i for the
// i-th of forEachTransactionText). A text that the body holds whole is left out, since any term
// found in it is found in the body too: an account, a reference or a counterparty is most often
// a piece of the body, and the index would otherwise hold it twice.
struct RowLayout
{
    qsizetype size = 0;
    quint8 keptTexts = 0;
};

// Whether `text` is a piece of `body`'s own buffer that splits no surrogate pair, as a captured
// text most often is: then the body holds it whole, lower-cased too, without comparing them.
bool isWholePieceOf(QStringView body, QStringView text)
{
    const auto address = [](const char16_t *unit) {
        return reinterpret_cast<std::uintptr_t>(unit);
    };
    const std::uintptr_t bodyStart = address(body.utf16());
    const std::uintptr_t textStart = address(text.utf16());
    if (textStart < bodyStart
        || textStart + std::uintptr_t(text.size()) * sizeof(char16_t)
               > bodyStart + std::uintptr_t(body.size()) * sizeof(char16_t))
        return false;
    const qsizetype start = qsizetype((textStart - bodyStart) / sizeof(char16_t));
    const qsizetype end = start + text.size();
    const auto splitsPair = [&](qsizetype at) {
        return at > 0 && at < body.size() && body[at - 1].isHighSurrogate()
               && body[at].isLowSurrogate();
    };
    return !splitsPair(start) && !splitsPair(end);
}

// Works out row layouts, reusing its buffers from one row to the next.
class RowPlanner
{
public:
    RowLayout plan(const ScannedMessage &message)
    {
        ByteCounter counter;
        appendLowered(counter, message.body);
        appendLowered(counter, message.sender.text());
        RowLayout layout{counter.count(), 0};
        if (!message.transaction)
            return layout;
        m_body.clear();
        int position = 0;
        forEachTransactionText(*message.transaction, [&](QStringView text) {
            if (!text.isEmpty() && !isWholePieceOf(message.body, text)
                && !bodyFinds(message, text)) {
                layout.size += qsizetype(m_text.size());
                layout.keptTexts |= quint8(1 << position);
            }
            ++position;
        });
        return layout;
    }

private:
    // Whether the body, lower-cased, holds `text` lower-cased; leaves `text` encoded in m_text.
    bool bodyFinds(const ScannedMessage &message, QStringView text)
    {
        if (m_body.empty())
            appendLowered(m_body, message.body);
        m_text.clear();
        appendLowered(m_text, text);
        const std::string_view body(m_body.data(), m_body.size() - 1);
        return body.find(std::string_view(m_text).substr(0, m_text.size() - 1))
               != std::string_view::npos;
    }

    std::string m_body; // the body encoded with its separator, once a row needs it
    std::string m_text;
};

void writeRow(ByteWriter &writer, const ScannedMessage &message, quint8 keptTexts)
{
    appendLowered(writer, message.body);
    appendLowered(writer, message.sender.text());
    if (!message.transaction)
        return;
    int position = 0;
    forEachTransactionText(*message.transaction, [&](QStringView text) {
        if (keptTexts & (1 << position++))
            appendLowered(writer, text);
    });
}

#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

// Sixteen bytes compared at once. The vector extension of GCC and Clang compiles to the
// vector instructions of each target (SSE2, NEON) without naming them.
using Block = unsigned char __attribute__((vector_size(16)));

Block loadBlock(const char *bytes)
{
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

Block splat(char value)
{
    Block block;
    for (std::size_t lane = 0; lane < sizeof block; ++lane)
        block[lane] = static_cast<unsigned char>(value);
    return block;
}

// Whether any lane of a comparison result is set.
bool anyLane(Block lanes)
{
    std::uint64_t words[2];
    std::memcpy(words, &lanes, sizeof lanes);
    return (words[0] | words[1]) != 0;
}

// The lanes of a comparison result (each 0 or 0xFF) as a mask, lane i at bit i. The product
// gathers the top bit of each of a word's eight bytes into its top byte.
std::uint32_t laneMask(Block lanes)
{
    std::uint64_t words[2];
    std::memcpy(words, &lanes, sizeof lanes);
    const auto gather = [](std::uint64_t word) {
        constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
        constexpr std::uint64_t spread = 0x0102040810204080ULL;
        return std::uint32_t((((word >> 7) & lowBits) * spread) >> 56);
    };
    return gather(words[0]) | (gather(words[1]) << 8);
}

// Tests the needle's two rarest bytes at 32 positions per step and compares the whole needle
// only where both agree (a needle of one or two bytes is decided by that test alone). On
// message texts this runs at several bytes per cycle, where memmem manages well under one for
// short needles. A step may read past `to` (though never past the texts) and ignores what it
// finds there, so that a search through one short row rarely ends byte by byte.
qsizetype findBlocks(const char *texts, qsizetype textsSize, qsizetype from, qsizetype to,
                     std::string_view needle, qsizetype rarest, qsizetype nextRarest)
{
    constexpr qsizetype step = 2 * sizeof(Block);
    const qsizetype needleSize = qsizetype(needle.size());
    const Block rare = splat(needle[rarest]);
    const Block nextRare = splat(needle[nextRarest]);
    // One past the last position where the needle can start and still end by `to`.
    const qsizetype startsEnd = to - needleSize + 1;
    // One past the last step start whose reads stay inside the texts.
    const qsizetype stepsEnd = textsSize - needleSize - step + 2;
    qsizetype start = from;
    for (; start < startsEnd && start < stepsEnd; start += step) {
        const char *bytes = texts + start;
        const Block low =
            (loadBlock(bytes + rarest) == rare) & (loadBlock(bytes + nextRarest) == nextRare);
        const Block high = (loadBlock(bytes + 16 + rarest) == rare)
                           & (loadBlock(bytes + 16 + nextRarest) == nextRare);
        if (!anyLane(low | high))
            continue;
        for (std::uint32_t lanes = laneMask(low) | (laneMask(high) << 16); lanes != 0;
             lanes &= lanes - 1) {
            const qsizetype position = start + std::countr_zero(lanes);
            if (position >= startsEnd)
                return -1;
            if (needleSize <= 2 || std::memcmp(texts + position, needle.data(), needleSize) == 0)
                return position;
        }
    }
    for (; start < startsEnd; ++start) {
        if (texts[start + rarest] == needle[rarest]
            && std::memcmp(texts + start, needle.data(), needle.size()) == 0)
            return start;
    }
    return -1;
}

#else

qsizetype findBlocks(const char *texts, qsizetype, qsizetype from, qsizetype to,
                     std::string_view needle, qsizetype, qsizetype)
{
    const std::string_view range(texts + from, std::size_t(to - from));
    const std::size_t found = range.find(needle);
    return found == std::string_view::npos ? -1 : from + qsizetype(found);
}

#endif

// Indexes are built over all cores in ranges of rows.
constexpr qsizetype rowsPerRange = 4096;

} // namespace

SearchIndex::SearchIndex(const QList<ScannedMessage> &messages)
{
    layFacts(messages);
    layTexts(messages);
}

SearchIndex SearchIndex::factsOf(const QList<ScannedMessage> &messages)
{
    SearchIndex index;
    index.layFacts(messages);
    return index;
}

SearchIndex SearchIndex::withTexts(const QList<ScannedMessage> &messages) const
{
    SearchIndex index;
    index.m_facts = m_facts;
    index.layTexts(messages);
    return index;
}

void SearchIndex::layFacts(const QList<ScannedMessage> &messages)
{
    // Made at its size: growing by resize would round its room up to a power of two.
    m_facts = QList<MessageFacts>(messages.size());
    MessageFacts *const facts = m_facts.data();
    forEachRange(messages.size(), rowsPerRange, 0, [&](int, qsizetype first, qsizetype last) {
        for (qsizetype row = first; row < last; ++row) {
            const ScannedMessage &message = messages[row];
            facts[row] = MessageFacts{message.epochMs(), message.bankId.value_or(0),
                                      quint32(qHash(message.id())), message.status,
                                      message.bankId.has_value()};
        }
    });
}

void SearchIndex::layTexts(const QList<ScannedMessage> &messages)
{
    // First each row's layout and each range's size, then, with every range's place in the
    // buffer known, its texts.
    const qsizetype count = messages.size();
    std::vector<quint8> keptTexts(std::size_t(count), 0);
    std::vector<qsizetype> rangeStarts(std::size_t((count + rowsPerRange - 1) / rowsPerRange + 1));
    forEachRange(count, rowsPerRange, 0, [&](int, qsizetype first, qsizetype last) {
        RowPlanner planner;
        qsizetype size = 0;
        for (qsizetype row = first; row < last; ++row) {
            const RowLayout layout = planner.plan(messages[row]);
            size += layout.size;
            keptTexts[std::size_t(row)] = layout.keptTexts;
        }
        rangeStarts[std::size_t(first / rowsPerRange + 1)] = size;
    });
    std::partial_sum(rangeStarts.begin(), rangeStarts.end(), rangeStarts.begin());

    m_texts.reserve(rangeStarts.back()); // exactly: resizing alone would leave room to grow
    m_texts.resize(rangeStarts.back());
    m_rows = QList<Row>(count);
    char *const begin = m_texts.data();
    Row *const rows = m_rows.data();
    forEachRange(count, rowsPerRange, 0, [&](int, qsizetype first, qsizetype last) {
        ByteWriter writer(begin + rangeStarts[std::size_t(first / rowsPerRange)]);
        for (qsizetype row = first; row < last; ++row) {
            const ScannedMessage &message = messages[row];
            writeRow(writer, message, keptTexts[std::size_t(row)]);
            const double amount = message.transaction ? message.transaction->amount
                                                      : std::numeric_limits<double>::quiet_NaN();
            rows[row] = Row{writer.cursor() - begin, amount};
        }
    });

    // A sample is enough to tell common bytes from rare ones.
    constexpr qsizetype sampleStep = 31;
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_texts.constData());
    for (qsizetype offset = 0; offset < m_texts.size(); offset += sampleStep)
        ++m_byteCounts[bytes[offset]];
}

// Hits cluster: the row wanted is most often the first or one shortly after, so the search
// widens from there before it halves.
qsizetype SearchIndex::rowAt(qsizetype offset, qsizetype first, qsizetype last) const
{
    const Row *rows = m_rows.constData();
    qsizetype low = first;
    qsizetype high = first;
    for (qsizetype width = 1; high < last && rows[high].end <= offset; width *= 2) {
        low = high + 1;
        high = std::min(high + width, last);
    }
    const Row *found =
        std::upper_bound(rows + low, rows + high + 1, offset,
                         [](qsizetype value, const Row &row) { return value < row.end; });
    return found - rows;
}

SearchIndex::Needle SearchIndex::needle(std::string bytes) const
{
    Needle needle;
    needle.m_bytes = std::move(bytes);
    const auto countAt = [&](qsizetype position) {
        return m_byteCounts[static_cast<unsigned char>(needle.m_bytes[std::size_t(position)])];
    };
    const qsizetype size = qsizetype(needle.m_bytes.size());
    for (qsizetype position = 1; position < size; ++position) {
        if (countAt(position) < countAt(needle.m_rarest))
            needle.m_rarest = position;
    }
    needle.m_nextRarest = needle.m_rarest == 0 ? size - 1 : 0;
    for (qsizetype position = 0; position < size; ++position) {
        if (position != needle.m_rarest && countAt(position) < countAt(needle.m_nextRarest))
            needle.m_nextRarest = position;
    }
    return needle;
}

qsizetype SearchIndex::find(const Needle &needle, qsizetype from, qsizetype to) const
{
    const std::string_view bytes = needle.m_bytes;
    if (to - from < qsizetype(bytes.size()))
        return -1;
    return findBlocks(m_texts.constData(), m_texts.size(), from, to, bytes, needle.m_rarest,
                      needle.m_nextRarest);
}

QString SearchIndex::rowText(qsizetype row) const
{
    const qsizetype start = rowStart(row);
    const qsizetype end = rowEnd(row);
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_texts.constData());
    QString text;
    text.reserve(end - start);
    for (qsizetype index = start; index < end;) {
        const unsigned char lead = bytes[index];
        const auto following = [&](int offset) { return char32_t(bytes[index + offset] & 0x3F); };
        if (lead < 0x80) {
            text.append(QChar(char16_t(lead)));
            index += 1;
        } else if (lead < 0xE0) {
            text.append(QChar(char16_t(((lead & 0x1F) << 6) | following(1))));
            index += 2;
        } else if (lead < 0xF0) {
            text.append(
                QChar(char16_t(((lead & 0x0F) << 12) | (following(1) << 6) | following(2))));
            index += 3;
        } else {
            const char32_t codePoint =
                ((lead & 0x07) << 18) | (following(1) << 12) | (following(2) << 6) | following(3);
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
            index += 4;
        }
    }
    return text;
}

qsizetype SearchIndex::memoryBytes() const
{
    return m_texts.capacity() + m_rows.capacity() * qsizetype(sizeof(Row))
           + m_facts.capacity() * qsizetype(sizeof(MessageFacts));
}

std::string SearchIndex::encode(QStringView text)
{
    std::string bytes(std::size_t(encodedSizeBound(text)), '\0');
    ByteWriter writer(bytes.data());
    writer.putUnits(text);
    bytes.resize(std::size_t(writer.cursor() - bytes.data()));
    return bytes;
}

bool SearchIndex::encodedMatchesAgree(QStringView loweredTerm)
{
    return loweredTerm.isEmpty()
           || !(loweredTerm.front().isLowSurrogate() || loweredTerm.back().isHighSurrogate());
}

} // namespace korvis
