#include "backup/property_list_bounds.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace korvis::backup {

namespace {

using Shape = PropertyListShape;

// libplist takes any list that starts so for binary, and any other bytes for XML.
constexpr QByteArrayView binaryMagic("bplist00", 8);

// A binary list ends in a trailer: six unused bytes, the widths of an offset and of a
// reference, the number of objects, the top object and where the offset table starts.
constexpr qsizetype trailerSize = 32;

quint64 bigEndian(QByteArrayView bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int index = 0; index < width; ++index)
        value = value << 8 | quint8(bytes[at + index]);
    return value;
}

class BinaryList
{
public:
    BinaryList(QByteArrayView bytes, qint64 sizeLimit)
        : m_bytes(bytes)
        // A weight is kept in 32 bits for each object: the limits are far below that.
        , m_sizeLimit(std::min(sizeLimit, qint64(std::numeric_limits<quint32>::max())))
    {}

    Shape shape()
    {
        if (!readTrailer())
            return Shape::notAList;
        const std::optional<Object> top = objectAt(m_topObject);
        if (!top)
            return Shape::notAList;
        // An object's height (levels from it down to its deepest leaf) once walked, and the
        // bytes its subtree takes with every shared object copied out, as libplist copies it.
        m_height.assign(std::size_t(m_objectCount), unseen);
        m_weight.assign(std::size_t(m_objectCount), 0);
        std::vector<Frame> stack;
        stack.reserve(propertyListDepthLimit);
        stack.push_back({m_topObject, *top, 0, 1, top->ownBytes});
        m_height[m_topObject] = onStack;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next == frame.object.references) {
                const Frame done = frame;
                stack.pop_back();
                m_height[done.index] = quint8(done.height);
                m_weight[done.index] = quint32(done.weight);
                if (!stack.empty() && !fold(stack, done.height, done.weight))
                    return m_refusal;
                continue;
            }
            const std::optional<quint64> child = reference(frame.object, frame.next++);
            if (!child || m_height[*child] == onStack)
                return Shape::notAList; // a reference out of the list, or a cycle
            if (m_height[*child] != unseen) {
                if (!fold(stack, m_height[*child], m_weight[*child]))
                    return m_refusal;
                continue;
            }
            if (qsizetype(stack.size()) == propertyListDepthLimit)
                return Shape::tooDeep;
            const std::optional<Object> object = objectAt(*child);
            if (!object)
                return Shape::notAList;
            m_height[*child] = onStack;
            stack.push_back({*child, *object, 0, 1, object->ownBytes});
        }
        return Shape::bounded;
    }

private:
    struct Object
    {
        qint64 ownBytes = 0; // its marker, count, payload and references
        qint64 referencesAt = 0;
        quint64 references = 0; // a dictionary's keys and values, an array's elements
    };

    struct Frame
    {
        quint64 index;
        Object object;
        quint64 next;
        int height;
        qint64 weight;
    };

    static constexpr quint8 unseen = 0;
    static constexpr quint8 onStack = 0xff;

    bool readTrailer()
    {
        if (m_bytes.size() < binaryMagic.size() + trailerSize)
            return false;
        const qsizetype trailer = m_bytes.size() - trailerSize;
        m_offsetWidth = quint8(m_bytes[trailer + 6]);
        m_referenceWidth = quint8(m_bytes[trailer + 7]);
        m_objectCount = bigEndian(m_bytes, trailer + 8, 8);
        m_topObject = bigEndian(m_bytes, trailer + 16, 8);
        const quint64 tableAt = bigEndian(m_bytes, trailer + 24, 8);
        if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_referenceWidth < 1 || m_referenceWidth > 8
            || tableAt < quint64(binaryMagic.size()) || tableAt > quint64(trailer)
            || m_objectCount == 0 || m_objectCount > (quint64(trailer) - tableAt) / m_offsetWidth
            || m_topObject >= m_objectCount)
            return false;
        m_tableAt = qsizetype(tableAt);
        return true;
    }

    // The object's extent, checked to lie between the header and the offset table.
    std::optional<Object> objectAt(quint64 index) const
    {
        const quint64 at =
            bigEndian(m_bytes, m_tableAt + qsizetype(index) * m_offsetWidth, m_offsetWidth);
        if (at < quint64(binaryMagic.size()) || at >= quint64(m_tableAt))
            return std::nullopt;
        const qsizetype start = qsizetype(at);
        const quint8 marker = quint8(m_bytes[start]);
        const int type = marker >> 4;
        const bool counted = type >= 0x4 && type != 0x8 && type <= 0xd;
        if (!counted)
            return Object{1, 0, 0};
        qint64 header = 1;
        quint64 count = marker & 0xf;
        if (count == 0xf) {
            // A count of 15 or more follows as an integer object of 1, 2, 4 or 8 bytes.
            if (start + 2 > m_tableAt)
                return std::nullopt;
            const quint8 integer = quint8(m_bytes[start + 1]);
            const int width = 1 << (integer & 0xf);
            if (integer >> 4 != 0x1 || width > 8 || start + 2 + width > m_tableAt)
                return std::nullopt;
            count = bigEndian(m_bytes, start + 2, width);
            header = 2 + width;
        }
        const quint64 room = quint64(m_tableAt - start - header);
        quint64 width = 1; // data, ASCII and UTF-8 strings: a byte each
        quint64 references = 0;
        if (type == 0x6)
            width = 2;
        if (type >= 0xa) {
            references = type == 0xd ? count * 2 : count;
            width = type == 0xd ? 2 * m_referenceWidth : m_referenceWidth;
        }
        if (count > room / width)
            return std::nullopt;
        return Object{header + qint64(count * width), start + header, references};
    }

    std::optional<quint64> reference(const Object &object, quint64 position) const
    {
        const quint64 index =
            bigEndian(m_bytes, object.referencesAt + qsizetype(position) * m_referenceWidth,
                      m_referenceWidth);
        if (index >= m_objectCount)
            return std::nullopt;
        return index;
    }

    // Adds a walked child to the object on top of the stack; false, with the refusal set,
    // when that takes the list past a limit.
    bool fold(std::vector<Frame> &stack, int childHeight, qint64 childWeight)
    {
        Frame &parent = stack.back();
        if (qsizetype(stack.size()) + childHeight > propertyListDepthLimit) {
            m_refusal = Shape::tooDeep;
            return false;
        }
        parent.height = std::max(parent.height, childHeight + 1);
        parent.weight += childWeight;
        if (parent.weight > m_sizeLimit) {
            m_refusal = Shape::tooLarge;
            return false;
        }
        return true;
    }

    QByteArrayView m_bytes;
    qint64 m_sizeLimit;
    int m_offsetWidth = 0;
    int m_referenceWidth = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    qsizetype m_tableAt = 0;
    std::vector<quint8> m_height;
    std::vector<quint32> m_weight;
    Shape m_refusal = Shape::notAList;
};

// Quotes that pair up, so that a lexer that minds them and one that does not end the
// markup at the same '>'.
bool quotesPaired(QByteArrayView markup)
{
    return markup.count('"') % 2 == 0 && markup.count('\'') % 2 == 0;
}

// The element nesting of an XML list. Only markup that every lexer reads alike is taken: no
// '<' inside a comment, processing instruction, declaration or CDATA section, quotes paired
// inside a tag, and closing tags that match, so that libplist cannot see an element that is
// not counted here.
Shape xmlShape(QByteArrayView bytes)
{
    std::array<QByteArrayView, propertyListDepthLimit> open;
    int depth = 0;
    qsizetype at = bytes.indexOf('<');
    while (at >= 0) {
        const QByteArrayView rest = bytes.sliced(at);
        QByteArrayView terminator(">");
        qsizetype inside = 1;
        if (rest.startsWith("<!--")) {
            terminator = "-->";
            inside = 4;
        } else if (rest.startsWith("<![CDATA[")) {
            terminator = "]]>";
            inside = 9;
        } else if (rest.startsWith("<?")) {
            terminator = "?>";
            inside = 2;
        }
        const qsizetype end = rest.indexOf(terminator, inside);
        if (end < 0)
            return Shape::notAList;
        const QByteArrayView markup = rest.sliced(inside, end - inside);
        if (markup.contains('<'))
            return Shape::notAList;
        at = bytes.indexOf('<', at + end + terminator.size());
        if (inside > 1)
            continue;
        if (markup.startsWith('!')) {
            if (markup.contains('[') || !quotesPaired(markup))
                return Shape::notAList;
            continue;
        }
        if (!quotesPaired(markup))
            return Shape::notAList;
        if (markup.startsWith('/')) {
            if (depth == 0 || markup.sliced(1).trimmed() != open[depth - 1])
                return Shape::notAList;
            --depth;
            continue;
        }
        const qsizetype nameEnd =
            std::find_if(
                markup.begin(), markup.end(),
                [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/'; })
            - markup.begin();
        if (nameEnd == 0)
            return Shape::notAList;
        if (depth == propertyListDepthLimit)
            return Shape::tooDeep;
        if (!markup.endsWith('/'))
            open[depth++] = markup.first(nameEnd);
    }
    return depth == 0 ? Shape::bounded : Shape::notAList;
}

} // namespace

PropertyListShape propertyListShape(QByteArrayView bytes, qint64 sizeLimit)
{
    if (bytes.size() > sizeLimit)
        return Shape::tooLarge;
    if (bytes.isEmpty())
        return Shape::notAList;
    if (bytes.startsWith(binaryMagic))
        return BinaryList(bytes, sizeLimit).shape();
    return xmlShape(bytes);
}

} // namespace korvis::backup
