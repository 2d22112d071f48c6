#include "app/message_search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include <QChar>
#include <QVarLengthArray>

#include "text/number_text.h"
#include "text/standard_trim.h"

namespace korvis {

namespace MessageSearch {

namespace {

// The capital I with dot above is the one code point whose lower-case form is two units
// long: "i" followed by U+0307 (combining dot above).
constexpr char16_t capitalIWithDot = 0x0130;
constexpr char16_t combiningDotAbove = 0x0307;

constexpr char16_t asciiLower(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

// Whether the lower-case form of `text` from `index` on begins with `term`.
bool loweredStartsWith(QStringView text, qsizetype index, QStringView term)
{
    const qsizetype termSize = term.size();
    qsizetype matched = 0;
    while (matched < termSize) {
        if (index == text.size())
            return false;
        const char16_t unit = text[index].unicode();
        if (unit < 0x80) {
            if (asciiLower(unit) != term[matched].unicode())
                return false;
            ++matched;
            ++index;
            continue;
        }
        char16_t lowered[2];
        const int count = lowerCodePoint(text, index, lowered);
        for (int part = 0; part < count && matched < termSize; ++part, ++matched) {
            if (lowered[part] != term[matched].unicode())
                return false;
        }
    }
    return true;
}

// The first position in [from, end) holding one of the three units, or `end`. Written as
// fixed blocks with a branch-free test so that compilers turn each block into a few vector
// compares: the search text's first letter is common, and this loop carries the whole scan.
qsizetype findAnyOf(const char16_t *units, qsizetype from, qsizetype end,
                    const std::array<char16_t, 3> &wanted)
{
    constexpr qsizetype block = 16;
    const char16_t first = wanted[0];
    const char16_t second = wanted[1];
    const char16_t third = wanted[2];
    const auto isWanted = [&](char16_t unit) {
        return unsigned(unit == first) | unsigned(unit == second) | unsigned(unit == third);
    };
    for (; from + block <= end; from += block) {
        unsigned hits = 0;
        for (qsizetype offset = 0; offset < block; ++offset)
            hits |= isWanted(units[from + offset]);
        if (hits)
            break;
    }
    for (; from < end; ++from) {
        if (isWanted(units[from]))
            return from;
    }
    return end;
}

// Room for nearly every message on the stack; longer texts spill to the heap.
using LoweredText = QVarLengthArray<char16_t, 512>;

// Whether QString::toLower(text) contains `term` (lower-cased, not empty). `starters`, when
// known, are the units whose lower-case form begins with the term's first unit: the scan
// then jumps from one of them to the next and lower-cases only where a match may start.
// Otherwise the text is lower-cased into a buffer first.
bool containsLowered(QStringView text, QStringView term,
                     const std::optional<std::array<char16_t, 3>> &starters)
{
    if (!starters) {
        LoweredText lowered;
        qsizetype index = 0;
        while (index < text.size()) {
            char16_t units[2];
            const int count = lowerCodePoint(text, index, units);
            lowered.append(units, count);
        }
        return QStringView(lowered.constData(), lowered.size()).contains(term);
    }
    // No code point lower-cases to more than two units, so a match spans at least half the
    // term's length of the text.
    const qsizetype end = text.size() - (term.size() + 1) / 2 + 1;
    const char16_t *units = text.utf16();
    for (qsizetype start = findAnyOf(units, 0, end, *starters); start < end;
         start = findAnyOf(units, start + 1, end, *starters)) {
        if (loweredStartsWith(text, start, term))
            return true;
    }
    return false;
}

// The first unit of the lower-case form of one unit of the basic plane, as lowerCodePoint
// gives it.
char16_t loweredFirstUnit(char16_t unit)
{
    if (unit < 0x80)
        return asciiLower(unit);
    if (unit == capitalIWithDot)
        return u'i';
    return char16_t(QChar::toLower(char32_t(unit)));
}

// (first unit of the lower-case form, unit) for every unit of the basic plane that
// lower-casing changes, sorted; worked out once per process.
const std::vector<std::pair<char16_t, char16_t>> &changedByLowering()
{
    static const std::vector<std::pair<char16_t, char16_t>> pairs = [] {
        std::vector<std::pair<char16_t, char16_t>> list;
        for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
            if (QChar::isSurrogate(unit))
                continue;
            const char16_t lowered = loweredFirstUnit(char16_t(unit));
            if (lowered != unit)
                list.emplace_back(lowered, char16_t(unit));
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return pairs;
}

// The units whose lower-case form begins with `first`, padded by repeating one of them; none
// where a match could begin inside another code point's lower-case form (`first` a surrogate
// or the combining dot) or where more than three units qualify.
std::optional<std::array<char16_t, 3>> startersOf(char16_t first)
{
    if (QChar::isSurrogate(first) || first == combiningDotAbove)
        return std::nullopt;
    std::array<char16_t, 3> starters{};
    std::size_t count = 0;
    if (loweredFirstUnit(first) == first)
        starters[count++] = first;
    const auto &pairs = changedByLowering();
    const auto same = std::equal_range(
        pairs.begin(), pairs.end(), std::pair{first, char16_t(0)},
        [](const auto &left, const auto &right) { return left.first < right.first; });
    for (auto pair = same.first; pair != same.second; ++pair) {
        if (count == starters.size())
            return std::nullopt;
        starters[count++] = pair->second;
    }
    if (count == 0)
        return std::nullopt;
    for (std::size_t index = count; index < starters.size(); ++index)
        starters[index] = starters[0];
    return starters;
}

// Reads a decimal number: optional sign, digits, optional fraction, optional exponent, with
// ASCII digits; "1." and ".5" count, hexadecimal, NaN and Infinity do not. Magnitudes past
// the double range read as infinity or zero.
std::optional<double> readDecimal(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype index = 0;
    const auto skipDigits = [&] {
        const qsizetype begin = index;
        while (index < size && text[index] >= u'0' && text[index] <= u'9')
            ++index;
        return index - begin;
    };
    const auto skipSign = [&] {
        if (index < size && (text[index] == u'+' || text[index] == u'-'))
            ++index;
    };

    skipSign();
    qsizetype mantissaDigits = skipDigits();
    if (index < size && text[index] == u'.') {
        ++index;
        mantissaDigits += skipDigits();
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (index < size && (text[index] == u'e' || text[index] == u'E')) {
        ++index;
        skipSign();
        if (skipDigits() == 0)
            return std::nullopt;
    }
    if (index != size)
        return std::nullopt;
    // The syntax is settled above, so the conversion only fails for overflow or underflow,
    // where the value it returns (infinity or zero) is the reading wanted.
    return text.toDouble();
}

// 2^53: every integer below it is a double.
constexpr double exactIntegerLimit = 9007199254740992.0;

// Whether the amount's number text, less a final ".0", begins with `prefix`.
bool amountTextStartsWith(double amount, QStringView prefix)
{
    // Every integer below 2^53 is a double, so the shortest text that reads back as an amount
    // in [1, 2^53) begins with the digits of the amount's integer part. Comparing those settles
    // most terms without writing the whole number text.
    if (amount >= 1 && amount < exactIntegerLimit) {
        char digits[20];
        const char *end = std::to_chars(digits, digits + sizeof digits, qint64(amount)).ptr;
        const qsizetype digitCount = end - digits;
        const qsizetype compared = std::min(digitCount, prefix.size());
        for (qsizetype index = 0; index < compared; ++index) {
            if (prefix[index].unicode() != char16_t(digits[index]))
                return false;
        }
        if (prefix.size() <= digitCount)
            return true;
    }
    QString text = numberText(amount);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text.startsWith(prefix);
}

// The amounts in [1, 2^53) whose number text may begin with `prefix`, as ascending half-open
// ranges. Such an amount's text is the digits of its integer part (never led by 0), then "."
// and the fraction, or nothing for a whole amount; so only a prefix of digits can match
// beyond its integer part, and a prefix of digits then "." only the integer it spells.
// Returns whether every amount in the ranges does match.
bool prefixRanges(QStringView prefix, QList<std::pair<double, double>> &ranges)
{
    qsizetype digits = 0;
    while (digits < prefix.size() && prefix[digits] >= u'0' && prefix[digits] <= u'9')
        ++digits;
    // An integer part of 2^53 or more has more than 16 digits.
    if (digits == 0 || prefix[0] == u'0' || digits > 16)
        return true;
    qint64 leading = 0;
    for (qsizetype index = 0; index < digits; ++index)
        leading = leading * 10 + (prefix[index].unicode() - u'0');
    if (digits < prefix.size()) {
        if (prefix[digits] == u'.')
            ranges.append({double(leading), double(leading + 1)});
        return false;
    }
    // Integer parts of any length that begin with these digits.
    for (qint64 scale = 1; double(leading * scale) < exactIntegerLimit; scale *= 10)
        ranges.append({double(leading * scale), double((leading + 1) * scale)});
    return true;
}

// The counterparty without copying it: the receiver when not empty, else the creditor.
const QString *counterpartyOf(const Transaction &transaction)
{
    if (transaction.receiver && !transaction.receiver->isEmpty())
        return &*transaction.receiver;
    if (transaction.creditor && !transaction.creditor->isEmpty())
        return &*transaction.creditor;
    return nullptr;
}

} // namespace

int lowerCodePoint(QStringView text, qsizetype &index, char16_t lowered[2])
{
    const char16_t unit = text[index++].unicode();
    if (unit < 0x80) {
        lowered[0] = asciiLower(unit);
        return 1;
    }
    if (unit == capitalIWithDot) {
        lowered[0] = u'i';
        lowered[1] = combiningDotAbove;
        return 2;
    }
    if (QChar::isHighSurrogate(unit) && index < text.size() && text[index].isLowSurrogate()) {
        const char32_t codePoint =
            QChar::toLower(QChar::surrogateToUcs4(unit, text[index++].unicode()));
        if (!QChar::requiresSurrogates(codePoint)) {
            lowered[0] = char16_t(codePoint);
            return 1;
        }
        lowered[0] = QChar::highSurrogate(codePoint);
        lowered[1] = QChar::lowSurrogate(codePoint);
        return 2;
    }
    lowered[0] = char16_t(QChar::toLower(char32_t(unit)));
    return 1;
}

Query::Query(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype index = 0;
    while (index < size) {
        while (index < size && isStandardSpace(text[index]))
            ++index;
        const qsizetype begin = index;
        while (index < size && !isStandardSpace(text[index]))
            ++index;
        if (index == begin)
            break;

        const QStringView piece = text.sliced(begin, index - begin);
        Term term;
        term.lowered = piece.toString().toLower();
        term.starters = startersOf(term.lowered.front().unicode());
        if (SearchIndex::encodedMatchesAgree(term.lowered))
            term.encoded = SearchIndex::encode(term.lowered);
        term.amountText = piece.toString().remove(u',');
        term.amount = readDecimal(term.amountText);
        if (term.amount && *term.amount < 0)
            term.amount.reset(); // a negative term never matches by amount
        if (term.amount)
            term.prefixRangesDecide = prefixRanges(term.amountText, term.prefixRanges);
        m_terms.append(std::move(term));
    }
}

bool Query::matches(const ScannedMessage &message) const
{
    return std::all_of(m_terms.cbegin(), m_terms.cend(),
                       [&](const Term &term) { return termMatches(term, message); });
}

bool Query::termMatches(const Term &term, const ScannedMessage &message)
{
    if (textMatches(term, message))
        return true;
    return message.transaction && term.amount && amountMatches(term, message.transaction->amount);
}

// Lower-cases the message texts on the fly, only where a match may start, so no text is
// copied; a term whose first letter has many upper-case forms, or starts with a combining
// dot or outside the basic plane, lower-cases each text into a stack buffer instead.
bool Query::textMatches(const Term &term, const ScannedMessage &message)
{
    const auto contains = [&term](QStringView text) {
        return containsLowered(text, term.lowered, term.starters);
    };
    if (contains(message.sender.text()) || contains(message.body))
        return true;
    if (!message.transaction)
        return false;
    const Transaction &transaction = *message.transaction;
    if (transaction.account && contains(*transaction.account))
        return true;
    if (transaction.reference && contains(*transaction.reference))
        return true;
    const QString *counterparty = counterpartyOf(transaction);
    return counterparty && contains(*counterparty);
}

bool Query::matches(const SearchIndex &index, qsizetype row) const
{
    const QList<IndexedTerm> terms = indexedTerms(index);
    return std::all_of(terms.cbegin(), terms.cend(),
                       [&](const IndexedTerm &term) { return termMatches(term, index, row); });
}

QList<qsizetype> Query::matchingRows(const SearchIndex &index) const
{
    QList<qsizetype> rows(index.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    return matchingRows(index, rows);
}

QList<qsizetype> Query::matchingRows(const SearchIndex &index, const QList<qsizetype> &rows) const
{
    if (m_terms.isEmpty())
        return rows;
    const QList<IndexedTerm> terms = indexedTerms(index);
    return narrow(terms.front(), std::span(terms).subspan(1), index, rows);
}

// Terms that may match by amount last, since every row that their text misses costs an
// amount test; longer terms before shorter ones, since they tend to match fewer messages and
// the search skips further ahead for them.
auto Query::indexedTerms(const SearchIndex &index) const -> QList<IndexedTerm>
{
    QList<IndexedTerm> terms;
    for (const Term &term : m_terms) {
        std::optional<SearchIndex::Needle> needle;
        if (!term.encoded.empty())
            needle = index.needle(term.encoded);
        terms.append({&term, std::move(needle)});
    }
    std::stable_sort(terms.begin(), terms.end(),
                     [](const IndexedTerm &left, const IndexedTerm &right) {
                         const bool leftAmount = left.term->amount.has_value();
                         const bool rightAmount = right.term->amount.has_value();
                         if (leftAmount != rightAmount)
                             return rightAmount;
                         return left.term->lowered.size() > right.term->lowered.size();
                     });
    return terms;
}

bool Query::termMatches(const IndexedTerm &term, const SearchIndex &index, qsizetype row)
{
    if (!term.needle) {
        if (index.rowText(row).contains(term.term->lowered))
            return true;
    } else if (index.find(*term.needle, index.rowStart(row), index.rowEnd(row)) >= 0) {
        return true;
    }
    return indexedAmountMatches(*term.term, index.amount(row));
}

// The same answer as amountMatches, mostly without writing the amount's digits: scanning an
// index tries the amount of nearly every message that a number term does not find as text.
bool Query::indexedAmountMatches(const Term &term, double amount)
{
    if (!term.amount || std::isnan(amount))
        return false;
    if (amount < 1 || amount >= exactIntegerLimit)
        return amountMatches(term, amount);
    if (std::abs(amount - *term.amount) < 0.005)
        return true;
    for (const auto &[low, high] : term.prefixRanges) {
        if (amount < low)
            return false;
        if (amount < high)
            return term.prefixRangesDecide || amountTextStartsWith(amount, term.amountText);
    }
    return false;
}

// Searches the lead term's needle through the texts of neighbouring rows in one sweep: each
// match names its row, and the sweep goes on from the next row wanted. Rows passed over
// without a match may still match by amount. The other terms are tried on each row that the
// lead term matches right away, while its texts are still in the processor's cache.
QList<qsizetype> Query::narrow(const IndexedTerm &lead, std::span<const IndexedTerm> others,
                               const SearchIndex &index, const QList<qsizetype> &rows)
{
    QList<qsizetype> matched;
    const auto keepIfOthersMatch = [&](qsizetype row) {
        for (const IndexedTerm &term : others) {
            if (!termMatches(term, index, row))
                return;
        }
        matched.append(row);
    };
    if (!lead.needle) {
        for (const qsizetype row : rows) {
            if (termMatches(lead, index, row))
                keepIfOthersMatch(row);
        }
        return matched;
    }
    const auto amountTest = [&](qsizetype row) {
        if (lead.term->amount && indexedAmountMatches(*lead.term, index.amount(row)))
            keepIfOthersMatch(row);
    };
    // Sweeping over a short stretch of unwanted rows costs less than starting a new search.
    constexpr qsizetype sweptGap = 512;
    const qsizetype count = rows.size();
    for (qsizetype sweepStart = 0; sweepStart < count;) {
        // The rows [sweepStart, sweepEnd) of `rows` are swept together.
        qsizetype sweepEnd = sweepStart + 1;
        while (sweepEnd < count
               && index.rowStart(rows[sweepEnd]) - index.rowEnd(rows[sweepEnd - 1]) <= sweptGap)
            ++sweepEnd;
        const qsizetype lastRow = rows[sweepEnd - 1];
        const qsizetype end = index.rowEnd(lastRow);
        qsizetype next = sweepStart; // the first of `rows` not yet decided
        while (next < sweepEnd) {
            const qsizetype found = index.find(*lead.needle, index.rowStart(rows[next]), end);
            if (found < 0)
                break;
            const qsizetype foundRow = index.rowAt(found, rows[next], lastRow);
            for (; next < sweepEnd && rows[next] < foundRow; ++next)
                amountTest(rows[next]);
            if (next < sweepEnd && rows[next] == foundRow) {
                keepIfOthersMatch(foundRow);
                ++next;
            }
        }
        for (; next < sweepEnd; ++next)
            amountTest(rows[next]);
        sweepStart = sweepEnd;
    }
    return matched;
}

bool Query::amountMatches(const Term &term, double amount)
{
    if (std::abs(amount - *term.amount) < 0.005)
        return true;
    return amountTextStartsWith(amount, term.amountText);
}

bool matches(const ScannedMessage &message, QStringView query)
{
    return Query(query).matches(message);
}

} // namespace MessageSearch

} // namespace korvis
