/*
 * Writes a JsonValue tree as UTF-8 JSON text, compact or indented, appending to a byte array.
 * Encoder walks the tree recursively: value picks the form for the kind, and array and object call
 * value again for their children one level deeper. Keys and string values both go through
 * appendString, which does the escaping. The public functions at the end differ in whether they
 * append or return a new array, and in the indentation.
 */
#include "text/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QVarLengthArray>

#include "text/number_text.h"

namespace korvis::JsonWriter {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

bool isHighSurrogate(char16_t codeUnit)
{
    return codeUnit >= 0xD800 && codeUnit <= 0xDBFF;
}

bool isLowSurrogate(char16_t codeUnit)
{
    return codeUnit >= 0xDC00 && codeUnit <= 0xDFFF;
}

// The letter of the two-character escape for an ASCII character that needs one, or 0 when the
// character has none and is written as \u00xx.
char shortEscape(char16_t codeUnit)
{
    switch (codeUnit) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case u'\b':
        return 'b';
    case u'\t':
        return 't';
    case u'\n':
        return 'n';
    case u'\f':
        return 'f';
    case u'\r':
        return 'r';
    default:
        return 0;
    }
}

char *writeUnicodeEscape(char *cursor, char16_t codeUnit)
{
    *cursor++ = '\\';
    *cursor++ = 'u';
    *cursor++ = hexDigits[(codeUnit >> 12) & 0xF];
    *cursor++ = hexDigits[(codeUnit >> 8) & 0xF];
    *cursor++ = hexDigits[(codeUnit >> 4) & 0xF];
    *cursor++ = hexDigits[codeUnit & 0xF];
    return cursor;
}

class Encoder
{
public:
    Encoder(QByteArray &utf8, JsonKeyOrder order, bool indent)
        : m_utf8(utf8)
        , m_order(order)
        , m_indent(indent)
    {}

    // `depth` is the nesting level of this value and affects only the indentation.
    void value(const JsonValue &value, int depth)
    {
        switch (value.kind()) {
        case JsonKind::null:
            m_utf8.append("null", 4);
            break;
        case JsonKind::boolean:
            if (value.toBool())
                m_utf8.append("true", 4);
            else
                m_utf8.append("false", 5);
            break;
        case JsonKind::integer: {
            // The longest qint64, -9223372036854775808, takes 20 characters, so the conversion
            // always fits.
            char buffer[24];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toInteger());
            m_utf8.append(buffer, result.ptr - buffer);
            break;
        }
        case JsonKind::number:
            // JSON has no notation for NaN or the infinities, so they are written as null.
            if (std::isfinite(value.toDouble()))
                appendNumberText(m_utf8, value.toDouble());
            else
                m_utf8.append("null", 4);
            break;
        case JsonKind::string:
            appendString(m_utf8, value.toString());
            break;
        case JsonKind::array:
            array(*value.array(), depth);
            break;
        case JsonKind::object:
            object(*value.object(), depth);
            break;
        }
    }

    void array(const JsonArray &array, int depth)
    {
        if (array.isEmpty()) {
            m_utf8.append("[]", 2);
            return;
        }
        m_utf8.append('[');
        bool first = true;
        for (const JsonValue &element : array) {
            // Elements sit one level deeper than the brackets; closeLine returns to the array's
            // own level for the closing one.
            separate(first, depth + 1);
            first = false;
            value(element, depth + 1);
        }
        closeLine(depth);
        m_utf8.append(']');
    }

    void object(const JsonObject &object, int depth)
    {
        if (object.isEmpty()) {
            m_utf8.append("{}", 2);
            return;
        }
        // Pointers are sorted in place of the members, since the object is const and copying keys
        // and values would be wasted work. Up to 16 of them fit without a heap allocation.
        QVarLengthArray<const JsonObject::Member *, 16> members;
        for (const JsonObject::Member &member : object)
            members.append(&member);
        // Keys are unique within an object, so the order is fully determined although std::sort is
        // not stable. Any other order setting keeps the order of insertion.
        if (m_order == JsonKeyOrder::codeUnits) {
            // QString's operator< compares UTF-16 code units, which is the order wanted here.
            std::sort(members.begin(), members.end(),
                      [](const JsonObject::Member *left, const JsonObject::Member *right) {
                          return left->key < right->key;
                      });
        }
        m_utf8.append('{');
        bool first = true;
        for (const JsonObject::Member *member : members) {
            separate(first, depth + 1);
            first = false;
            appendString(m_utf8, member->key);
            if (m_indent)
                m_utf8.append(": ", 2);
            else
                m_utf8.append(':');
            value(member->value, depth + 1);
        }
        closeLine(depth);
        m_utf8.append('}');
    }

private:
    // Before an element or member: the comma, then in indented form the line break.
    void separate(bool first, int depth)
    {
        if (!first)
            m_utf8.append(',');
        if (m_indent)
            newLine(depth);
    }

    void closeLine(int depth)
    {
        if (m_indent)
            newLine(depth);
    }

    void newLine(int depth)
    {
        m_utf8.append('\n');
        // Two spaces a level: an element at depth 2 starts after four.
        m_utf8.append(QByteArray::size_type(depth) * 2, ' ');
    }

    // Held by reference, so the array must outlive the encoder.
    QByteArray &m_utf8;
    JsonKeyOrder m_order;
    bool m_indent;
};

} // namespace

void appendString(QByteArray &utf8, QStringView text)
{
    // Write straight into the array's storage, sized for the worst case (six bytes per code
    // unit, for \u escapes) and cut back afterwards; one allocation at most per string.
    const qsizetype start = utf8.size();
    utf8.resize(start + 2 + 6 * text.size());
    // Taken only after the resize, which may move the storage.
    char *cursor = utf8.data() + start;
    *cursor++ = '"';
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit < end) {
        const char16_t codeUnit = *unit++;
        if (codeUnit < 0x80) {
            if (codeUnit >= 0x20 && codeUnit != u'"' && codeUnit != u'\\') {
                *cursor++ = char(codeUnit);
                continue;
            }
            if (const char shortForm = shortEscape(codeUnit)) {
                *cursor++ = '\\';
                *cursor++ = shortForm;
            } else {
                cursor = writeUnicodeEscape(cursor, codeUnit);
            }
        } else if (codeUnit < 0x800) {
            *cursor++ = char(0xC0 | (codeUnit >> 6));
            *cursor++ = char(0x80 | (codeUnit & 0x3F));
        } else if (isHighSurrogate(codeUnit) && unit < end && isLowSurrogate(*unit)) {
            // Joins the pair into one code point and consumes its second half: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Encoding the
            // halves separately would not be valid UTF-8.
            const char32_t codePoint =
                0x10000 + ((char32_t(codeUnit) - 0xD800) << 10) + (char32_t(*unit++) - 0xDC00);
            *cursor++ = char(0xF0 | (codePoint >> 18));
            *cursor++ = char(0x80 | ((codePoint >> 12) & 0x3F));
            *cursor++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *cursor++ = char(0x80 | (codePoint & 0x3F));
        } else if (isHighSurrogate(codeUnit) || isLowSurrogate(codeUnit)) {
            // Half a pair has no UTF-8 form. The escape keeps the code unit and leaves the output
            // valid UTF-8.
            cursor = writeUnicodeEscape(cursor, codeUnit);
        } else {
            *cursor++ = char(0xE0 | (codeUnit >> 12));
            *cursor++ = char(0x80 | ((codeUnit >> 6) & 0x3F));
            *cursor++ = char(0x80 | (codeUnit & 0x3F));
        }
    }
    *cursor++ = '"';
    // Drops the unused room: for é and a newline 14 bytes were added, and 6 remain with the
    // quotes.
    utf8.resize(cursor - utf8.constData());
}

void appendCompact(QByteArray &utf8, const JsonValue &value, JsonKeyOrder order)
{
    // Adds no separator or line break around the value, so a caller that appends several must
    // write its own.
    Encoder(utf8, order, false).value(value, 0);
}

void appendCompact(QByteArray &utf8, const JsonObject &object, JsonKeyOrder order)
{
    Encoder(utf8, order, false).object(object, 0);
}

QByteArray compact(const JsonValue &value, JsonKeyOrder order)
{
    QByteArray utf8;
    appendCompact(utf8, value, order);
    return utf8;
}

QByteArray indented(const JsonValue &value, JsonKeyOrder order)
{
    QByteArray utf8;
    // Starts at depth 0, so the outermost closing bracket stands at the margin, with no line break
    // after it.
    Encoder(utf8, order, true).value(value, 0);
    return utf8;
}

} // namespace korvis::JsonWriter
