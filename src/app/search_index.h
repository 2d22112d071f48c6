#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include "parsing/scanned_message.h"

namespace korvis {

// What the message search reads of a message list, laid out once per load so that a query
// scans two contiguous arrays instead of reaching into every message's own strings.
//
// Row i stands for message i of the list it was built from: the lower-cased texts that the
// text test reads (body, sender and, with a transaction, its account, reference and
// counterparty, each of these three left out where the body holds it whole), each followed by
// '\n', back to back in one buffer; and the transaction's amount, or none. No search term holds
// white space, so no match found in the buffer can run from one text into the next.
//
// The texts are stored as UTF-8, which halves the memory of mostly-ASCII messages against
// UTF-16. A surrogate that is not part of a pair (which a QString may hold) is stored as the
// three bytes that UTF-8 would give its code point, so every text round-trips exactly. For
// text and term alike, a byte match is then a match of whole code points, which is the
// same as a match of UTF-16 units unless the term begins with a low surrogate or ends with a
// high one: such a term can match half of a pair, and is compared in UTF-16 instead (see
// rowText).
//
// The facts (see MessageFacts) and the texts may be laid out apart: a load hands over the facts
// with the messages and lays out the texts after, off the event loop; until then a search reads
// the messages themselves (see hasTexts).
//
// Immutable once built; copies share the data.
class SearchIndex
{
public:
    // The index of an empty list.
    SearchIndex() = default;
    explicit SearchIndex(const QList<ScannedMessage> &messages);

    // The facts of `messages` alone, without their texts.
    static SearchIndex factsOf(const QList<ScannedMessage> &messages);
    // This index with the texts of `messages` laid out too; `messages` must be the list whose
    // facts it holds.
    SearchIndex withTexts(const QList<ScannedMessage> &messages) const;

    qsizetype size() const { return m_facts.size(); }
    bool isEmpty() const { return m_facts.isEmpty(); }
    // Whether the texts and amounts are laid out: until then only facts() may be read.
    bool hasTexts() const { return m_rows.size() == m_facts.size(); }

    // Every row's texts, back to back: row i occupies [rowStart(i), rowEnd(i)).
    std::string_view texts() const { return {m_texts.constData(), size_t(m_texts.size())}; }
    qsizetype rowStart(qsizetype row) const { return row == 0 ? 0 : m_rows.at(row - 1).end; }
    qsizetype rowEnd(qsizetype row) const { return m_rows.at(row).end; }
    // The row holding the byte at `offset`, looked for among the rows [first, last].
    qsizetype rowAt(qsizetype offset, qsizetype first, qsizetype last) const;

    // The transaction's amount, or NaN for a message without a transaction. A transaction's
    // own amount is always finite; were it NaN, no term could match it by amount anyway.
    double amount(qsizetype row) const { return m_rows.at(row).amount; }

    // What the ledger's other narrowings (filter, lens, bank choice, selection) read of a
    // message, kept side by side too, so that working them out for every row reads one small
    // array instead of every message.
    struct MessageFacts
    {
        qint64 epochMs;
        qint64 bankId; // meaningful only with hasBank
        // qHash of the id, cut to 32 bits: a message is only ever found by comparing its id
        // where this agrees.
        quint32 idHash;
        MatchStatus status : 8;
        bool hasBank : 1;
    };
    const MessageFacts &facts(qsizetype row) const { return m_facts.at(row); }

    // Encoded bytes to look for, with the two of them that this index's texts hold least
    // often: the search tests those two first at every position.
    class Needle
    {
        friend class SearchIndex;

        std::string m_bytes;
        qsizetype m_rarest = 0;
        qsizetype m_nextRarest = 0;
    };

    // `bytes` must not be empty.
    Needle needle(std::string bytes) const;
    // The first offset in [from, to) where the needle begins and ends inside that range, or -1.
    qsizetype find(const Needle &needle, qsizetype from, qsizetype to) const;

    // The row's lower-cased texts, as laid out, back in UTF-16, each followed by '\n'.
    QString rowText(qsizetype row) const;

    // The bytes that the index holds: the texts and the per-row arrays.
    qsizetype memoryBytes() const;

    // `text` in the index's encoding, not lower-cased.
    static std::string encode(QStringView text);
    // Whether a term, lower-cased, can be looked for in the encoded texts: false when it begins
    // with a low surrogate or ends with a high one, which can match half of a pair.
    static bool encodedMatchesAgree(QStringView loweredTerm);

private:
    struct Row
    {
        qsizetype end; // one past the row's last byte of m_texts
        double amount;
    };

    void layFacts(const QList<ScannedMessage> &messages);
    void layTexts(const QList<ScannedMessage> &messages);

    QByteArray m_texts;
    QList<Row> m_rows;
    QList<MessageFacts> m_facts;
    // How often each byte value turned up in a sample of the texts.
    std::array<quint32, 256> m_byteCounts{};
};

} // namespace korvis
