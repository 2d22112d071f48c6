/*
 * Parses the text of an ECMAScript pattern into a tree of nodes, including the lenient forms that
 * browsers accept, such as legacy octal escapes and literal braces. A first scan counts the
 * capturing groups, since the meaning of some escapes depends on the whole pattern. Recursive
 * descent then goes from disjunction to alternative to term, with groups leading back to
 * disjunction, while one shared position moves forward through the source. References are noted on
 * the way and completed after the last group is known. Errors leave through fail, which throws.
 */
#include "parsing/ecma/pattern_parser.h"

#include <algorithm>
#include <limits>

#include <QChar>

#include "parsing/ecma/character_sets.h"
#include "parsing/ecma/regex.h"

namespace korvis::ecma {

namespace {

// Lies outside the range of a UTF-16 code unit, so it equals no real unit and fails the digit and
// letter tests below.
constexpr int endOfInput = -1;
constexpr int largestCount = std::numeric_limits<int>::max();

bool isDecimalDigit(int unit)
{
    return unit >= '0' && unit <= '9';
}

bool isOctalDigit(int unit)
{
    return unit >= '0' && unit <= '7';
}

bool isAsciiLetter(int unit)
{
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
}

// Returns -1 for anything that is not a hexadecimal digit, the end of input included, so callers
// need no separate end check.
int hexValue(int unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F')
        return unit - 'A' + 10;
    return -1;
}

// Identifier characters of group names: Unicode ID_Start / ID_Continue, read from Qt's
// character database, plus the few code points the standard adds by hand.
bool isIdentifierStart(char32_t codePoint)
{
    if (codePoint == '$' || codePoint == '_')
        return true;
    switch (codePoint) {
    case 0x1885:
    case 0x1886:
    case 0x2118:
    case 0x212E:
    case 0x309B:
    case 0x309C:
        return true;
    default:
        break;
    }
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        return true;
    default:
        return false;
    }
}

bool isIdentifierPart(char32_t codePoint)
{
    // The zero-width non-joiner and joiner are allowed in a name, but not as its first character.
    if (isIdentifierStart(codePoint) || codePoint == 0x200C || codePoint == 0x200D)
        return true;
    if (codePoint == 0x00B7 || codePoint == 0x0387 || codePoint == 0x19DA
        || (codePoint >= 0x1369 && codePoint <= 0x1371)) {
        return true;
    }
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// One member of a class: a whole set such as \d, or a single unit. Only single units can be the
// ends of a range.
struct ClassAtom
{
    bool isSet = false;
    char16_t unit = 0;
    CodeUnitSet set;
};

// Parses one pattern, once: the position, the group counter and the reference lists are not reset.
// It holds only a view of the source, so the string must outlive the parser.
class PatternParser
{
public:
    explicit PatternParser(const QString &source)
        : m_source(source)
    {}

    ParsedPattern parse()
    {
        // Must run before parsing: m_totalCaptures decides whether \N is a back-reference, and
        // m_hasNamedGroups whether \k is a named one.
        scanGroups();
        m_names.assign(std::size_t(m_totalCaptures) + 1, QString());
        NodePointer root = parseDisjunction();
        // The top-level disjunction stops only at the end or at a ')', so any text left over
        // starts with a parenthesis that no group opened.
        if (!atEnd())
            fail(QStringLiteral("unmatched ')'"));
        // Names are looked up after parsing because a reference may come before its group, as in
        // \k<a>(?<a>x).
        for (const auto &[node, name] : m_namedReferences) {
            const auto found = std::find(m_names.begin(), m_names.end(), name);
            // Slot 0 and unnamed groups hold empty names, so an empty name must not count as
            // found.
            if (name.isEmpty() || found == m_names.end())
                fail(QStringLiteral("invalid named capture referenced"), -1);
            node->groupIndex = int(found - m_names.begin());
        }
        // Runs after the loop above, which fills in the numbers of named references. In (a)\1 the
        // group closes at 2, before the reference at 3; in (a\1) it closes at 4, after the
        // reference at 2, so that one is a forward reference.
        for (const auto &[node, offset] : m_references) {
            const auto group = std::size_t(node->groupIndex);
            node->forwardReference = group >= m_groupEnds.size() || m_groupEnds[group] < 0
                                     || m_groupEnds[group] > offset;
        }
        ParsedPattern result;
        result.root = std::move(root);
        result.captureCount = m_nextCapture - 1;
        result.groupNames = std::move(m_names);
        result.groupNames.resize(std::size_t(result.captureCount) + 1);
        return result;
    }

private:
    int peek(qsizetype ahead = 0) const
    {
        const qsizetype index = m_position + ahead;
        return index < m_source.size() ? int(m_source[index].unicode()) : endOfInput;
    }

    bool atEnd() const { return m_position >= m_source.size(); }

    // An offset of -2 stands for the current position and -1 for no position, which leaves the
    // offset out of the message. It never returns, so callers need no code path after it.
    [[noreturn]] void fail(const QString &reason, qsizetype offset = -2) const
    {
        const qsizetype at = offset == -2 ? m_position : offset;
        const QString text =
            at >= 0 ? QStringLiteral("%1 at offset %2").arg(reason).arg(at) : reason;
        throw EcmaSyntaxError(text.toStdString(), at);
    }

    // JavaScript decides what `\N` and `\k` mean from the whole pattern, so count the capturing
    // groups and look for named ones before parsing.
    void scanGroups()
    {
        const qsizetype length = m_source.size();
        qsizetype index = 0;
        while (index < length) {
            const char16_t unit = m_source[index].unicode();
            if (unit == '\\') {
                // Skips the escaped unit too, so that \( is not counted and \[ opens no class.
                index += 2;
                continue;
            }
            if (unit == '[') {
                // Parentheses inside a class are literal. The inner loop steps over escapes so
                // that \] does not end the class early.
                ++index;
                while (index < length && m_source[index] != u']') {
                    if (m_source[index] == u'\\')
                        ++index;
                    ++index;
                }
                ++index;
                continue;
            }
            if (unit == '(') {
                // A '(' captures when no '?' follows, or when '?<' starts a name and not a
                // look-behind. (a)(?:b)(?<n>c)(?<=d) counts 2 groups and sets m_hasNamedGroups.
                if (index + 1 >= length || m_source[index + 1] != u'?') {
                    ++m_totalCaptures;
                } else if (index + 2 < length && m_source[index + 2] == u'<'
                           && (index + 3 >= length
                               || (m_source[index + 3] != u'=' && m_source[index + 3] != u'!'))) {
                    ++m_totalCaptures;
                    m_hasNamedGroups = true;
                }
            }
            ++index;
        }
    }

    NodePointer parseDisjunction()
    {
        std::vector<NodePointer> alternatives;
        alternatives.push_back(parseAlternative());
        while (peek() == '|') {
            ++m_position;
            alternatives.push_back(parseAlternative());
        }
        // A single alternative is returned without a wrapper, so an alternation node has at least
        // two children.
        if (alternatives.size() == 1)
            return alternatives.front();
        auto node = Node::make(NodeKind::alternation);
        node->children = std::move(alternatives);
        return node;
    }

    NodePointer parseAlternative()
    {
        std::vector<NodePointer> terms;
        // Stops in front of '|' and ')' without consuming them; the callers decide what they mean
        // there.
        while (!atEnd() && peek() != '|' && peek() != ')')
            terms.push_back(parseTerm());
        // An empty alternative is valid, as in a| or (), and becomes a node of its own so that the
        // tree holds no null child.
        if (terms.empty())
            return Node::make(NodeKind::empty);
        if (terms.size() == 1)
            return terms.front();
        auto node = Node::make(NodeKind::sequence);
        node->children = std::move(terms);
        return node;
    }

    static NodePointer character(char16_t unit)
    {
        auto node = Node::make(NodeKind::character);
        node->character = unit;
        return node;
    }

    static NodePointer classNode(const CodeUnitSet &set)
    {
        auto node = Node::make(NodeKind::characterClass);
        node->set = set;
        return node;
    }

    // Reads one atom and the quantifier after it. The caller makes sure that input is left, so the
    // default case below does not see endOfInput.
    NodePointer parseTerm()
    {
        const qsizetype termStart = m_position;
        bool quantifiable = true;
        NodePointer atom;
        const int unit = peek();
        switch (unit) {
        case '^':
            ++m_position;
            atom = Node::make(NodeKind::lineStart);
            quantifiable = false;
            break;
        case '$':
            ++m_position;
            atom = Node::make(NodeKind::lineEnd);
            quantifiable = false;
            break;
        case '\\':
            // Here \b is an assertion; inside a class, parseClassAtom reads it as a backspace.
            if (peek(1) == 'b' || peek(1) == 'B') {
                atom =
                    Node::make(peek(1) == 'b' ? NodeKind::wordBoundary : NodeKind::notWordBoundary);
                m_position += 2;
                quantifiable = false;
            } else {
                atom = parseAtomEscape();
            }
            break;
        case '(':
            // parseGroup clears the flag for a look-behind. A look-ahead stays quantifiable, as
            // the web-compatible grammar allows.
            atom = parseGroup(quantifiable);
            break;
        case '.':
            ++m_position;
            atom = Node::make(NodeKind::dot);
            break;
        case '[':
            atom = parseClass();
            break;
        case '*':
        case '+':
        case '?':
            fail(QStringLiteral("nothing to repeat"));
        case '{': {
            Quantifier quantifier;
            // {2} with nothing before it is an error, while a brace that starts no complete
            // quantifier, as in {x}, is a literal.
            if (readBraceQuantifier(m_position, quantifier))
                fail(QStringLiteral("nothing to repeat"));
            ++m_position;
            atom = character(u'{');
            break;
        }
        default:
            // A stray ']' or '}' lands here too and stands for itself.
            ++m_position;
            atom = character(char16_t(unit));
            break;
        }
        return parseQuantifier(std::move(atom), quantifiable, termStart);
    }

    // The length covers the quantifier's own text, without the '?' that makes it lazy.
    struct Quantifier
    {
        int minimum = 0;
        int maximum = 0;
        qsizetype length = 0;
    };

    // Appends a decimal digit but stops at largestCount instead of overflowing. With 214748364, a
    // 7 still fits exactly (2147483647), and an 8 gives largestCount.
    static int addDigit(int value, int digit)
    {
        if (value > (largestCount - digit) / 10)
            return largestCount;
        return value * 10 + digit;
    }

    // Reads `{n}`, `{n,}` or `{n,m}` at `from` without moving; false when the text there is not
    // a braced quantifier (a literal brace in that case).
    bool readBraceQuantifier(qsizetype from, Quantifier &quantifier) const
    {
        // Works on its own index, so a failed read leaves the parser's position alone and the text
        // can be read again as literals.
        qsizetype index = from;
        auto at = [this](qsizetype position) {
            return position < m_source.size() ? int(m_source[position].unicode()) : endOfInput;
        };
        if (at(index) != '{')
            return false;
        ++index;
        if (!isDecimalDigit(at(index)))
            return false;
        int minimum = 0;
        while (isDecimalDigit(at(index)))
            minimum = addDigit(minimum, at(index++) - '0');
        // {3} means exactly three, {3,} has no upper limit, and {3,5} replaces this value with its
        // second number.
        int maximum = minimum;
        if (at(index) == ',') {
            ++index;
            if (isDecimalDigit(at(index))) {
                maximum = 0;
                while (isDecimalDigit(at(index)))
                    maximum = addDigit(maximum, at(index++) - '0');
            } else {
                maximum = unbounded;
            }
        }
        if (at(index) != '}')
            return false;
        // Written only once the closing brace is seen. For {2,5} starting at 4 the index ends at
        // 8, so the length is 5.
        quantifier.minimum = minimum;
        quantifier.maximum = maximum;
        quantifier.length = index + 1 - from;
        return true;
    }

    NodePointer parseQuantifier(NodePointer atom, bool quantifiable, qsizetype termStart)
    {
        Quantifier quantifier;
        switch (peek()) {
        case '*':
            quantifier = {0, unbounded, 1};
            break;
        case '+':
            quantifier = {1, unbounded, 1};
            break;
        case '?':
            quantifier = {0, 1, 1};
            break;
        case '{':
            // The brace is left in place, and the next parseTerm takes it as a literal.
            if (!readBraceQuantifier(m_position, quantifier))
                return atom;
            break;
        default:
            return atom;
        }
        // Checked only after a quantifier was recognised, so a plain ^ passes and ^* fails.
        if (!quantifiable)
            fail(QStringLiteral("nothing to repeat"));
        // Unbounded is -1 and would look smaller than any minimum, so it is excluded first.
        if (quantifier.maximum != unbounded && quantifier.maximum < quantifier.minimum)
            fail(QStringLiteral("numbers out of order in {} quantifier"), termStart);
        m_position += quantifier.length;
        bool greedy = true;
        // Only the lazy mark may follow. In a** the second star is met by the next parseTerm,
        // which reports nothing to repeat.
        if (peek() == '?') {
            greedy = false;
            ++m_position;
        }
        auto node = Node::make(NodeKind::quantified);
        node->minimum = quantifier.minimum;
        node->maximum = quantifier.maximum;
        node->greedy = greedy;
        node->children.push_back(std::move(atom));
        return node;
    }

    // Parses from the '(' through the matching ')', and sets quantifiable to false for a
    // look-behind; otherwise the flag stays as the caller set it.
    NodePointer parseGroup(bool &quantifiable)
    {
        const qsizetype groupStart = m_position;
        ++m_position; // (
        NodePointer node;
        if (peek() == '?') {
            const int kind = peek(1);
            if (kind == ':') {
                m_position += 2;
                node = Node::make(NodeKind::group);
            } else if (kind == '=' || kind == '!') {
                m_position += 2;
                node = Node::make(NodeKind::lookAround);
                node->negative = kind == '!';
            } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
                node = Node::make(NodeKind::lookAround);
                node->lookBehind = true;
                node->negative = peek(2) == '!';
                m_position += 3;
                quantifiable = false;
            } else if (kind == '<') {
                m_position += 2;
                const QString name = parseGroupName();
                // The number is taken before the body is parsed, so groups are numbered by their
                // opening parentheses: in ((a)b) the outer one is 1.
                const int index = m_nextCapture++;
                // m_names holds only names of groups already opened, so a repeated name fails at
                // its second use.
                if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
                    fail(QStringLiteral("duplicate capture group name"), groupStart);
                if (std::size_t(index) < m_names.size())
                    m_names[std::size_t(index)] = name;
                node = Node::make(NodeKind::group);
                node->groupIndex = index;
            } else {
                fail(QStringLiteral("invalid group"), groupStart);
            }
        } else {
            node = Node::make(NodeKind::group);
            node->groupIndex = m_nextCapture++;
        }
        node->children.push_back(parseDisjunction());
        // The body stopped at a ')' or at the end of input; the latter is reported at the opening
        // parenthesis.
        if (peek() != ')')
            fail(QStringLiteral("unterminated group"), groupStart);
        if (node->kind == NodeKind::group && node->groupIndex > 0) {
            const auto group = std::size_t(node->groupIndex);
            // Inner groups close first. In ((a)) group 2 grows the vector, and slot 1 stays -1
            // until the outer group closes.
            if (m_groupEnds.size() <= group)
                m_groupEnds.resize(group + 1, -1);
            m_groupEnds[group] = m_position;
        }
        ++m_position;
        return node;
    }

    // One code point of a group name, with `\u` escapes and surrogate pairs joined.
    char32_t readNameCodePoint()
    {
        const int unit = peek();
        if (unit == endOfInput)
            fail(QStringLiteral("invalid capture group name"));
        if (unit == '\\') {
            ++m_position;
            if (peek() != 'u')
                fail(QStringLiteral("invalid capture group name"));
            ++m_position;
            if (peek() == '{') {
                ++m_position;
                char32_t value = 0;
                int digits = 0;
                while (hexValue(peek()) >= 0) {
                    value = value * 16 + char32_t(hexValue(peek()));
                    // Checked after every digit, which also keeps the value from overflowing
                    // however many digits follow.
                    if (value > 0x10FFFF)
                        fail(QStringLiteral("invalid capture group name"));
                    ++m_position;
                    ++digits;
                }
                if (digits == 0 || peek() != '}')
                    fail(QStringLiteral("invalid capture group name"));
                ++m_position;
                return value;
            }
            char16_t lead = 0;
            if (!readHex(4, lead))
                fail(QStringLiteral("invalid capture group name"));
            if (QChar::isHighSurrogate(lead) && peek() == '\\' && peek(1) == 'u') {
                const qsizetype saved = m_position;
                m_position += 2;
                char16_t trail = 0;
                if (readHex(4, trail) && QChar::isLowSurrogate(trail))
                    return QChar::surrogateToUcs4(lead, trail);
                // The second escape was no low surrogate, so go back and let the next call read it
                // by itself. The lone lead is returned and then refused by the identifier check.
                m_position = saved;
            }
            return lead;
        }
        ++m_position;
        if (QChar::isHighSurrogate(char16_t(unit)) && peek() != endOfInput
            && QChar::isLowSurrogate(char16_t(peek()))) {
            const char16_t trail = char16_t(peek());
            ++m_position;
            return QChar::surrogateToUcs4(char16_t(unit), trail);
        }
        return char32_t(unit);
    }

    // After `<`: the name and the closing `>`.
    QString parseGroupName()
    {
        QString name;
        bool first = true;
        // Cannot run past the end: readNameCodePoint throws when the input is used up before '>'.
        while (peek() != '>') {
            const char32_t codePoint = readNameCodePoint();
            const bool allowed = first ? isIdentifierStart(codePoint) : isIdentifierPart(codePoint);
            if (!allowed)
                fail(QStringLiteral("invalid capture group name"));
            // A code point above U+FFFF adds two units to the name.
            name.append(QString::fromUcs4(&codePoint, 1));
            first = false;
        }
        if (name.isEmpty())
            fail(QStringLiteral("invalid capture group name"));
        ++m_position; // >
        return name;
    }

    // Reads exactly the given number of digits or nothing. On failure neither the position nor the
    // value changes, which the callers rely on to fall back to a literal letter.
    bool readHex(int digits, char16_t &value)
    {
        int result = 0;
        for (int index = 0; index < digits; ++index) {
            const int digit = hexValue(peek(index));
            if (digit < 0)
                return false;
            result = result * 16 + digit;
        }
        m_position += digits;
        value = char16_t(result);
        return true;
    }

    // At the first digit of a legacy octal escape.
    char16_t parseLegacyOctal()
    {
        const int first = peek();
        int value = first - '0';
        ++m_position;
        if (isOctalDigit(peek())) {
            value = value * 8 + (peek() - '0');
            ++m_position;
            // A third digit is taken only after a first digit up to 3, which keeps the value
            // within 255: \377 is 255, while \400 is \40 (32) followed by a literal 0.
            if (first <= '3' && isOctalDigit(peek())) {
                value = value * 8 + (peek() - '0');
                ++m_position;
            }
        }
        return char16_t(value);
    }

    // Escapes that mean the same inside and outside a class; false when `unit` is none of them.
    bool parseCharacterEscape(int unit, char16_t &result)
    {
        switch (unit) {
        case 'f':
            result = 0x0C;
            break;
        case 'n':
            result = 0x0A;
            break;
        case 'r':
            result = 0x0D;
            break;
        case 't':
            result = 0x09;
            break;
        case 'v':
            result = 0x0B;
            break;
        case 'x':
            ++m_position;
            if (!readHex(2, result))
                result = u'x';
            return true;
        case 'u':
            ++m_position;
            if (!readHex(4, result))
                result = u'u';
            return true;
        default:
            // The position has not moved, so the caller can go on to test other meanings of the
            // same unit.
            return false;
        }
        ++m_position;
        return true;
    }

    // Touches the set only when the unit names a class, so callers can pass a fresh set and go on
    // with other escapes after false.
    static bool classEscapeSet(int unit, CodeUnitSet &set)
    {
        switch (unit) {
        case 'd':
            set = digitSet();
            return true;
        case 'D':
            set = digitSet().complemented();
            return true;
        case 's':
            set = whiteSpaceSet();
            return true;
        case 'S':
            set = whiteSpaceSet().complemented();
            return true;
        case 'w':
            set = wordSet();
            return true;
        case 'W':
            set = wordSet().complemented();
            return true;
        default:
            return false;
        }
    }

    // The order of the tests matters: classes and fixed escapes come first, then digits as a
    // reference before digits as octal, and last the unit standing for itself.
    NodePointer parseAtomEscape()
    {
        const qsizetype escapeStart = m_position;
        ++m_position; // backslash
        const int unit = peek();
        if (unit == endOfInput)
            fail(QStringLiteral("\\ at end of pattern"), escapeStart);
        CodeUnitSet set;
        if (classEscapeSet(unit, set)) {
            ++m_position;
            return classNode(set);
        }
        char16_t value = 0;
        if (parseCharacterEscape(unit, value))
            return character(value);
        if (unit == 'c') {
            if (isAsciiLetter(peek(1))) {
                // The remainder by 32 ignores the letter's case: J is 74 and j is 106, and both
                // give 10, the line feed.
                value = char16_t(peek(1) % 32);
                m_position += 2;
                return character(value);
            }
            // A backslash that starts no valid control escape stands for itself.
            return character(u'\\');
        }
        // A digit after \0 makes it a legacy octal escape, read further down: \01 is the unit 1.
        if (unit == '0' && !isDecimalDigit(peek(1))) {
            ++m_position;
            return character(0);
        }
        if (unit >= '1' && unit <= '9') {
            int number = 0;
            qsizetype index = 0;
            while (isDecimalDigit(peek(index)))
                number = addDigit(number, peek(index++) - '0');
            // Compared with the groups of the whole pattern, also those that open later. With 10
            // groups \10 refers to group 10; with 3 it is octal and gives unit 8.
            if (number <= m_totalCaptures) {
                m_position += index;
                auto node = Node::make(NodeKind::backReference);
                node->groupIndex = number;
                m_references.emplace_back(node, escapeStart);
                return node;
            }
            // 8 and 9 are not octal digits, so the escape stands for this one digit and those
            // after it are parsed separately.
            if (unit >= '8') {
                ++m_position;
                return character(char16_t(unit));
            }
        }
        if (isOctalDigit(unit))
            return character(parseLegacyOctal());
        // Without a named group in the pattern, \k is just the letter k and falls through to the
        // end.
        if (unit == 'k' && m_hasNamedGroups) {
            ++m_position;
            if (peek() != '<')
                fail(QStringLiteral("invalid named reference"), escapeStart);
            ++m_position;
            auto node = Node::make(NodeKind::backReference);
            // The group number stays 0 until parse() looks up the name.
            m_namedReferences.emplace_back(node, parseGroupName());
            m_references.emplace_back(node, escapeStart);
            return node;
        }
        ++m_position;
        return character(char16_t(unit));
    }

    // Reads one member of a class. Callers check for the end of input first, so the plain branch
    // has a real unit.
    ClassAtom parseClassAtom()
    {
        ClassAtom atom;
        const int unit = peek();
        if (unit != '\\') {
            ++m_position;
            atom.unit = char16_t(unit);
            return atom;
        }
        const qsizetype escapeStart = m_position;
        ++m_position;
        const int escaped = peek();
        if (escaped == endOfInput)
            fail(QStringLiteral("\\ at end of pattern"), escapeStart);
        if (classEscapeSet(escaped, atom.set)) {
            ++m_position;
            atom.isSet = true;
            return atom;
        }
        if (parseCharacterEscape(escaped, atom.unit))
            return atom;
        if (escaped == 'b') {
            ++m_position;
            atom.unit = 0x08;
            return atom;
        }
        if (escaped == 'c') {
            const int control = peek(1);
            // Inside a class, digits and the underscore are accepted as control letters too: \c1
            // gives 49 % 32 = 17, and \c_ gives 31.
            if (isAsciiLetter(control) || isDecimalDigit(control) || control == '_') {
                atom.unit = char16_t(control % 32);
                m_position += 2;
                return atom;
            }
            // Only the backslash is consumed, so the c is read next as a member of its own.
            atom.unit = u'\\';
            return atom;
        }
        // There are no back-references inside a class: [\1] holds unit 1, whatever groups exist.
        // \8 and \9 stand for the digit.
        if (isOctalDigit(escaped)) {
            atom.unit = parseLegacyOctal();
            return atom;
        }
        if (escaped == 'k' && m_hasNamedGroups)
            fail(QStringLiteral("invalid escape"), escapeStart);
        ++m_position;
        atom.unit = char16_t(escaped);
        return atom;
    }

    static void addAtom(CodeUnitSet &set, const ClassAtom &atom)
    {
        if (atom.isSet)
            set.addSet(atom.set);
        else
            set.add(atom.unit);
    }

    // Collects the members as written and only flags a leading '^'; the set itself is not inverted
    // here.
    NodePointer parseClass()
    {
        const qsizetype classStart = m_position;
        ++m_position; // [
        auto node = Node::make(NodeKind::characterClass);
        if (peek() == '^') {
            node->negated = true;
            ++m_position;
        }
        while (true) {
            if (atEnd())
                fail(QStringLiteral("unterminated character class"), classStart);
            // A ']' right after the opening closes the class, so [] has an empty set and [^] is
            // its negation.
            if (peek() == ']') {
                ++m_position;
                break;
            }
            const ClassAtom first = parseClassAtom();
            // The dash makes a range only with a member after it; in [a-] it is read as a literal
            // on the next round. In [a-c-e] the second dash is literal as well, since the range
            // a-c is already complete.
            if (peek() == '-' && peek(1) != ']' && peek(1) != endOfInput) {
                const qsizetype rangeStart = m_position;
                ++m_position;
                const ClassAtom last = parseClassAtom();
                if (first.isSet || last.isSet) {
                    // Web compatibility: a class escape at either end makes the dash literal.
                    addAtom(node->set, first);
                    node->set.add(u'-');
                    addAtom(node->set, last);
                } else if (first.unit > last.unit) {
                    fail(QStringLiteral("range out of order in character class"), rangeStart);
                } else {
                    node->set.addRange(first.unit, last.unit);
                }
            } else {
                addAtom(node->set, first);
            }
        }
        return node;
    }

    // By value of a view, so copying no text; it depends on the string given to the constructor.
    QStringView m_source;
    qsizetype m_position = 0;
    int m_totalCaptures = 0;
    bool m_hasNamedGroups = false;
    // Starts at 1 because a groupIndex of 0 marks a group that does not capture.
    int m_nextCapture = 1;
    std::vector<QString> m_names;
    // Nodes are shared with the tree, so filling in their numbers in parse() completes the tree
    // itself.
    std::vector<std::pair<NodePointer, QString>> m_namedReferences;
    std::vector<std::pair<NodePointer, qsizetype>> m_references; // with their source offsets
    std::vector<qsizetype> m_groupEnds; // by group: offset of its closing parenthesis
};

} // namespace

ParsedPattern parsePattern(const QString &source)
{
    return PatternParser(source).parse();
}

} // namespace korvis::ecma
