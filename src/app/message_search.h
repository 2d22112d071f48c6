#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include <QList>
#include <QString>
#include <QStringView>

#include "app/search_index.h"
#include "parsing/scanned_message.h"

namespace korvis {

// Free-text search over messages: every whitespace-separated term must match, either as text
// (case-insensitively, inside the body, sender, account, reference or counterparty) or, for
// a message with a transaction, as an amount (by value to within 0.005, or as the start of
// the amount's number text).
namespace MessageSearch {

// The search's lower-casing, one code point at a time: the code point that starts at `index`
// lower-cased as QString::toLower maps it, written as one or two units to `lowered`; returns
// how many and moves `index` past it. Unlike QString::toLower, which turns a surrogate without
// its partner into U+FFFD once it has changed an earlier character, this keeps such a unit as
// it is wherever it stands. Message texts are lowered this way; terms go through toLower.
int lowerCodePoint(QStringView text, qsizetype &index, char16_t lowered[2]);

// A search text split into terms once, so that scanning many messages repeats no work.
// Whitespace is the standard trim set (isStandardSpace): the same characters that the caller
// trims from the search box, so trimming and splitting agree.
class Query
{
public:
    explicit Query(QStringView text);

    // True when the text holds no term; such a query matches every message.
    bool isEmpty() const { return m_terms.isEmpty(); }
    qsizetype termCount() const { return m_terms.size(); }

    bool matches(const ScannedMessage &message) const;

    // The same answers read from a search index of the message list: whether the message at
    // `row` matches.
    bool matches(const SearchIndex &index, qsizetype row) const;
    // The rows of the index whose messages match, ascending: among all rows, or among `rows`
    // (ascending, each below index.size()), the rows that the other narrowings left.
    QList<qsizetype> matchingRows(const SearchIndex &index) const;
    QList<qsizetype> matchingRows(const SearchIndex &index, const QList<qsizetype> &rows) const;

private:
    struct Term
    {
        QString lowered;
        // The text units whose lower-case form begins with the term's first unit, when few
        // enough to scan for directly.
        std::optional<std::array<char16_t, 3>> starters;
        // `lowered` in the search index's encoding, when a match there means a match in the
        // message's own texts; empty when the row's texts must be compared in UTF-16.
        std::string encoded;
        // The term without commas, and its reading as a number when it is one and not negative.
        QString amountText;
        std::optional<double> amount;
        // For a term read as an amount: where an amount in [1, 2^53) must lie for its number
        // text to begin with amountText, and whether lying there is enough.
        QList<std::pair<double, double>> prefixRanges;
        bool prefixRangesDecide = false;
    };

    // A term made ready for one index: the needle to look for, or none where the row's texts
    // must be compared in UTF-16.
    struct IndexedTerm
    {
        const Term *term;
        std::optional<SearchIndex::Needle> needle;
    };

    static bool termMatches(const Term &term, const ScannedMessage &message);
    static bool textMatches(const Term &term, const ScannedMessage &message);
    static bool amountMatches(const Term &term, double amount);
    // The amount test on an index amount, which is NaN for a message without a transaction.
    static bool indexedAmountMatches(const Term &term, double amount);

    // The terms in the order that narrows fastest.
    QList<IndexedTerm> indexedTerms(const SearchIndex &index) const;
    static bool termMatches(const IndexedTerm &term, const SearchIndex &index, qsizetype row);
    // The rows among `rows` (ascending) that `lead` and every one of `others` match,
    // ascending.
    static QList<qsizetype> narrow(const IndexedTerm &lead, std::span<const IndexedTerm> others,
                                   const SearchIndex &index, const QList<qsizetype> &rows);

    QList<Term> m_terms;
};

inline bool matches(const ScannedMessage &message, const Query &query)
{
    return query.matches(message);
}

// The one-off form: splits `query` for this call alone. Scanning a list should build one
// Query and reuse it.
bool matches(const ScannedMessage &message, QStringView query);

} // namespace MessageSearch

} // namespace korvis
