#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "../support/run_to_end.h"
#include "../support/test_application.h"
#include "app/app_model.h"
#include "app/filters.h"
#include "app/load_workers.h"
#include "app/message_search.h"
#include "app/search_index.h"
#include "text/shared_part.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Halves of surrogate pairs, which a QString may hold alone. (A literal cannot spell them.)
const QString loneHigh(QChar(char16_t(0xD83D)));
const QString loneLow(QChar(char16_t(0xDE00)));
const QString otherLow(QChar(char16_t(0xDC00)));

struct TransactionTexts
{
    double amount = 0;
    std::optional<QString> account;
    std::optional<QString> reference;
    std::optional<QString> receiver;
    std::optional<QString> creditor;
};

ScannedMessage message(const QString &body, const QString &sender,
                       const std::optional<TransactionTexts> &texts = std::nullopt)
{
    ScannedMessage made;
    made.sender = sender;
    made.body = body;
    if (texts) {
        made.status = MatchStatus::matched;
        Transaction transaction;
        transaction.amount = texts->amount;
        transaction.account = texts->account;
        transaction.reference = texts->reference;
        transaction.receiver = texts->receiver;
        transaction.creditor = texts->creditor;
        // Never searched: a term found only here must not match.
        transaction.balance = u"7777"_s;
        made.transaction = transaction;
    }
    return made;
}

// A message whose account, reference and receiver are pieces of its body's own buffer, as the
// parse captures them, each given as its start and length in the body.
ScannedMessage pieceMessage(const QString &body, std::pair<qsizetype, qsizetype> account,
                            std::pair<qsizetype, qsizetype> reference,
                            std::pair<qsizetype, qsizetype> receiver)
{
    // A buffer of its own: a literal's is never shared.
    const QString owned(body.constData(), body.size());
    const auto piece = [&](std::pair<qsizetype, qsizetype> place) {
        return sharedPart(owned, QStringView(owned).sliced(place.first, place.second));
    };
    return message(owned, u"CBE"_s,
                   TransactionTexts{1, piece(account), piece(reference), piece(receiver)});
}

// Messages in every script and shape the search meets, and some it should never meet: lone
// surrogates, texts that meet across field and message borders, odd amounts.
QList<ScannedMessage> variedMessages()
{
    return {
        message(u"Dear Abebe your Account 1*****1234 has been debited with ETB 1,500.00."_s,
                u"CBE"_s,
                TransactionTexts{1500, u"1*****1234"_s, u"FT24065ABCDE"_s, u"Tigist Alemu"_s,
                                 u"Hidden Payer"_s}),
        message(u"\u12CD\u12F5 \u12F0\u1295\u1260\u129B\u127D\u1295\u1363 1,500 \u1265\u122D"_s,
                u"telebirr"_s),
        message(u"Happy birthday!!! \U0001F389\U0001F382 Sent 500"_s, u"+251911223344"_s),
        message(u"\u0130STANBUL \u212Aelvin \u03A3\u039F\u03A6\u0399\u0391 \u00C9T\u00C9"_s,
                u"Awash"_s, TransactionTexts{15.75, std::nullopt, u"REF-\u00C91"_s}),
        message(u"a"_s + loneHigh + u"b "_s + loneLow + u"c "_s + loneHigh, otherLow + u"x"_s),
        message(u"\U00010400\U00010401 \U0001F600 "_s + loneHigh + u"\U0001F600"_s + loneLow,
                u"Deseret"_s, TransactionTexts{0.5, u"\U00010400ACC"_s}),
        message(u"Can you send\nthe account\u00A0number?\tThanks"_s, u"8191"_s),
        message(u"Fee charged"_s, u"BOA"_s,
                TransactionTexts{-20, u"ACC-15-0042"_s, std::nullopt, u""_s, u"Almaz Payer"_s}),
        message(u"Large"_s, u"Dashen"_s, TransactionTexts{1e21}),
        message(u"Exact"_s, u"Dashen"_s, TransactionTexts{123456789.25}),
        message(u"Zero"_s, u"Dashen"_s, TransactionTexts{0}),
        message(u"Huge"_s, u"Dashen"_s, TransactionTexts{1152921504606846976.0}),
        message(QString(), QString()),
        // Texts that spell "abcd" only when joined: body to sender, and one message to the next.
        message(u"xab"_s, u"cdx"_s, TransactionTexts{2, u"AB"_s, u"CD"_s}),
        message(u"cd"_s, u"ab"_s),
        // Transaction texts that the body holds in another case, or only in part.
        message(u"Paid TIGIST ALEMU ref ft24065abcde"_s, u"CBE"_s,
                TransactionTexts{1500, u"1*****12"_s, u"FT24065ABCDE"_s, u"Tigist Alemu"_s}),
        message(u"To \U0001F600 ref "_s + loneHigh + u"x from \u0130stanbul"_s, u"CBE"_s,
                TransactionTexts{3, loneHigh + u"x"_s, u"I\u0307STANBUL"_s, u""_s, loneLow}),
        pieceMessage(u"Paid \U00010400bebe ref FT1"_s, {5, 6}, {0, 6}, {6, 5}),
        message(u"PAID 15 ETB"_s, u"Abay"_s,
                TransactionTexts{150, std::nullopt, std::nullopt, std::nullopt, u""_s}),
    };
}

// Every piece of one to four UTF-16 units of the texts, as written, lower-cased and
// upper-cased, so that pieces begin and end inside surrogate pairs too; pairs of them; and
// terms that exercise the amount test and several terms at once.
std::vector<QString> variedQueries(const QList<ScannedMessage> &messages)
{
    std::set<QString> queries;
    const auto addPieces = [&](const QString &text) {
        for (const QString &variant : {text, text.toLower(), text.toUpper()}) {
            for (qsizetype start = 0; start < variant.size(); ++start) {
                for (qsizetype length = 1; length <= 4 && start + length <= variant.size();
                     ++length)
                    queries.insert(variant.sliced(start, length));
            }
        }
    };
    for (const ScannedMessage &each : messages) {
        addPieces(each.body);
        addPieces(each.sender);
        if (each.transaction) {
            for (const auto *text : {&each.transaction->account, &each.transaction->reference,
                                     &each.transaction->receiver, &each.transaction->creditor}) {
                if (*text)
                    addPieces(**text);
            }
        }
    }
    const QString special[] = {
        u"15"_s,
        u"1,500"_s,
        u"1500.00"_s,
        u"+1500"_s,
        u"-15"_s,
        u"-0"_s,
        u"0"_s,
        u".5"_s,
        u"0.5"_s,
        u"1e21"_s,
        u"1e+21"_s,
        u"1E21"_s,
        u"12345678"_s,
        u"1,5"_s,
        u"15.7"_s,
        u"15.8"_s,
        u"150"_s,
        u"2"_s,
        u"nan"_s,
        u"Infinity"_s,
        u"1152921504606847"_s,
        u"abcd"_s,
        u"b\u0307"_s,
        u"i\u0307s"_s,
        loneHigh,
        loneLow,
        loneHigh + loneLow,
        loneLow + loneHigh,
        otherLow,
        otherLow + u"x"_s,
        u"a"_s + loneHigh,
        loneLow + u"c"_s,
        u"7777"_s,
        u"hidden"_s,
        u"almaz"_s,
        u"tigist 1500"_s,
        u"abebe debited 15"_s,
        u"15 paid"_s,
        u"\u00E9t\u00E9 15"_s,
        u"ref-\u00E91 15.75"_s,
        u"account\u3000number"_s,
        u"  cbe\t1*****1234  "_s,
        u"\U00010428\U00010429 \U0001F600"_s,
        u"zzz abebe"_s,
    };
    // Pairs of pieces, so that every kind of term also appears beside another.
    const std::vector<QString> pieces(queries.begin(), queries.end());
    for (std::size_t index = 0; index < pieces.size(); index += 3)
        queries.insert(pieces[index] + u' ' + pieces[index * 7 % pieces.size()]);
    queries.insert(std::begin(special), std::end(special));
    return {queries.begin(), queries.end()};
}

QList<qsizetype> rowsMatchedOneByOne(const MessageSearch::Query &query,
                                     const QList<ScannedMessage> &messages,
                                     const QList<qsizetype> &rows)
{
    QList<qsizetype> matched;
    for (const qsizetype row : rows) {
        if (query.matches(messages[row]))
            matched.append(row);
    }
    return matched;
}

QList<qsizetype> allRows(qsizetype count)
{
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < count; ++row)
        rows.append(row);
    return rows;
}

std::string describe(const QString &text)
{
    std::string described;
    for (const QChar unit : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", unsigned(unit.unicode()));
        described += hex;
    }
    return described;
}

// The search's lower-case form of a text. (QString::toLower differs for unpaired surrogates.)
QString lowered(const QString &text)
{
    QString result;
    for (qsizetype index = 0; index < text.size();) {
        char16_t units[2];
        const int count = MessageSearch::lowerCodePoint(text, index, units);
        result.append(reinterpret_cast<const QChar *>(units), count);
    }
    return result;
}

// The lower-cased texts that the search reads, each followed by a line break, less the
// transaction's texts that the body holds whole (as encoded: a lone surrogate in one is not
// half of a pair in the other).
QString searchedTexts(const ScannedMessage &message)
{
    const QString body = lowered(message.body);
    QString texts = body + u'\n' + lowered(message.sender) + u'\n';
    if (message.transaction) {
        const Transaction &transaction = *message.transaction;
        for (const std::optional<QString> &text : std::initializer_list<std::optional<QString>>{
                 transaction.account, transaction.reference, transaction.counterparty()}) {
            if (text
                && SearchIndex::encode(body).find(SearchIndex::encode(lowered(*text)))
                       == std::string::npos)
                texts += lowered(*text) + u'\n';
        }
    }
    return texts;
}

} // namespace

TEST(SearchIndex, HoldsEachMessagesSearchedTextsLowerCasedAndItsAmount)
{
    // Long enough to be built in several ranges of rows on several threads, so that the rows
    // must still come out back to back, non-ASCII texts at every range boundary included.
    QList<ScannedMessage> messages;
    while (messages.size() < 10'000)
        messages += variedMessages();
    const SearchIndex index(messages);
    ASSERT_EQ(index.size(), messages.size());
    qsizetype previousEnd = 0;
    for (qsizetype row = 0; row < messages.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(index.rowStart(row), previousEnd);
        previousEnd = index.rowEnd(row);
        const QString text = index.rowText(row);
        EXPECT_EQ(text, searchedTexts(messages[row])) << describe(text);
        if (messages[row].transaction)
            EXPECT_EQ(index.amount(row), messages[row].transaction->amount);
        else
            EXPECT_TRUE(std::isnan(index.amount(row)));
    }
    EXPECT_EQ(previousEnd, qsizetype(index.texts().size()));
    EXPECT_GE(index.memoryBytes(), qsizetype(index.texts().size()));

    const SearchIndex empty{QList<ScannedMessage>()};
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(MessageSearch::Query(u"a"_s).matchingRows(empty).isEmpty());
}

TEST(SearchIndex, StoresTextsAsUtf8AndUnpairedSurrogatesAsTheirOwnValues)
{
    const SearchIndex index({message(u"A\u00E9\u12CD\U0001F600"_s, loneHigh + u"x"_s + loneLow)});
    EXPECT_EQ(index.texts(), std::string_view("a\xC3\xA9\xE1\x8B\x8D\xF0\x9F\x98\x80\n"
                                              "\xED\xA0\xBDx\xED\xB8\x80\n"));
}

TEST(SearchIndex, LeavesOutTransactionTextsThatTheBodyHoldsWhole)
{
    const struct
    {
        const char *name;
        ScannedMessage message;
        QString rowText;
    } cases[] = {
        {"held in another case, or only in part",
         message(u"Paid TIGIST ALEMU ref ft24065abcde"_s, u"CBE"_s,
                 TransactionTexts{1500, u"1*****12"_s, u"FT24065ABCDE"_s, u"Tigist Alemu"_s}),
         u"paid tigist alemu ref ft24065abcde\ncbe\n1*****12\n"_s},
        {"held only once lower-cased, as two units for one",
         message(u"from \u0130stanbul"_s, u"CBE"_s,
                 TransactionTexts{3, std::nullopt, u"I\u0307STANBUL"_s}),
         u"from i\u0307stanbul\ncbe\n"_s},
        {"a lone surrogate is held by a lone one, not by half of a pair",
         message(u"\U0001F600 "_s + loneHigh + u"x"_s, u"CBE"_s,
                 TransactionTexts{3, loneHigh + u"x"_s, std::nullopt, u""_s, loneLow}),
         u"\U0001F600 "_s + loneHigh + u"x\ncbe\n"_s + loneLow + u"\n"_s},
        {"pieces of the body's own buffer, the one splitting a pair kept",
         pieceMessage(u"Paid \U00010400bebe ref FT1"_s, {5, 6}, {0, 6}, {6, 5}),
         u"paid \U00010428bebe ref ft1\ncbe\npaid "_s + QChar(char16_t(0xD801)) + u"\n"_s
             + QChar(char16_t(0xDC00)) + u"bebe\n"_s},
        {"held only across a line of the body",
         message(u"Paid to\nAlmaz"_s, u"Almaz"_s,
                 TransactionTexts{3, std::nullopt, std::nullopt, u"to Almaz"_s}),
         u"paid to\nalmaz\nalmaz\nto almaz\n"_s},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        const SearchIndex index({each.message});
        EXPECT_EQ(index.rowText(0), each.rowText) << describe(index.rowText(0));
    }
}

// The index must give exactly the answers of the search through each message's own texts.
TEST(SearchIndex, QueriesAgreeWithTheSearchThroughEachMessage)
{
    // Repeated so that sweeps run over many rows, skip unwanted ones and meet hits in rows
    // they do not want.
    QList<ScannedMessage> messages;
    for (int copy = 0; copy < 5; ++copy)
        messages += variedMessages();
    const SearchIndex index(messages);
    const QList<qsizetype> everyRow = allRows(messages.size());
    QList<qsizetype> someRows;
    for (qsizetype row = 0; row < messages.size(); ++row) {
        if (row % 3 != 1 && row % 7 != 2)
            someRows.append(row);
    }
    const std::vector<QString> queries = variedQueries(variedMessages());
    ASSERT_GT(queries.size(), 1000U);

    int failures = 0;
    qsizetype matchedTotal = 0;
    for (const QString &text : queries) {
        if (failures >= 10)
            break;
        const MessageSearch::Query query(text);
        const QList<qsizetype> expected = rowsMatchedOneByOne(query, messages, everyRow);
        matchedTotal += expected.size();
        bool agrees = query.matchingRows(index) == expected
                      && query.matchingRows(index, someRows)
                             == rowsMatchedOneByOne(query, messages, someRows);
        for (qsizetype row = 0; row < messages.size(); ++row)
            agrees = agrees && query.matches(index, row) == expected.contains(row);
        if (!agrees) {
            ADD_FAILURE() << "query " << describe(text);
            ++failures;
        }
    }
    // The queries must find something for the comparison to mean anything.
    EXPECT_GT(matchedTotal, qsizetype(queries.size()));
}

// The index tries the amounts that a term may begin by ranges of values instead of writing
// them out, so these cases reach around the range borders and past 2^53.
TEST(SearchIndex, AmountTermsAgreeWithTheSearchThroughEachMessage)
{
    const double amounts[] = {0,
                              -0.0,
                              0.004,
                              0.5,
                              0.9999,
                              1,
                              1.5,
                              9,
                              15,
                              15.75,
                              16,
                              149.99,
                              150,
                              1500,
                              1500.5,
                              1599,
                              1600,
                              15000,
                              -15,
                              123456789.25,
                              999999.995,
                              4503599627370495.5,
                              9007199254740991,
                              9007199254740992,
                              1e16,
                              1e21,
                              1152921504606846976.0};
    QList<ScannedMessage> messages;
    for (const double amount : amounts)
        messages.append(message(u"Payment"_s, u"BANK"_s, TransactionTexts{amount}));
    const SearchIndex index(messages);
    const QString terms[] = {
        u"1"_s,
        u"15"_s,
        u"150"_s,
        u"1,5"_s,
        u"15."_s,
        u"15.7"_s,
        u"15.75"_s,
        u"15.8"_s,
        u"16"_s,
        u"0"_s,
        u"0.5"_s,
        u".5"_s,
        u"00"_s,
        u"015"_s,
        u"+15"_s,
        u"1e3"_s,
        u"1E3"_s,
        u"1.5e3"_s,
        u"-0"_s,
        u"1500.0"_s,
        u"1500.00"_s,
        u"1599."_s,
        u"1000000"_s,
        u"123456789.2"_s,
        u"999999.99"_s,
        u"4503599627370495.5"_s,
        u"45035996273704955"_s,
        u"9007199254740991"_s,
        u"9007199254740992"_s,
        u"90071992547409911"_s,
        u"1152921504606847"_s,
        u"1e+21"_s,
    };
    qsizetype matchedTotal = 0;
    for (const QString &term : terms) {
        const MessageSearch::Query query(term);
        const QList<qsizetype> expected =
            rowsMatchedOneByOne(query, messages, allRows(messages.size()));
        matchedTotal += expected.size();
        EXPECT_EQ(query.matchingRows(index), expected) << term.toStdString();
    }
    EXPECT_GT(matchedTotal, qsizetype(std::size(terms)));
}

// Texts are searched in blocks of 32 bytes and the rest one byte at a time: a term must be
// found wherever it starts, and a term cut off by the end of a text must not.
TEST(SearchIndex, FindsTermsAtEveryPositionAndNeverAcrossTexts)
{
    const QString terms[] = {u"Abc"_s, u"\u1265\u122D"_s, u"\u0394\u0394"_s, u"x\U0001F600"_s};
    for (const QString &term : terms) {
        SCOPED_TRACE(term.toStdString());
        QList<ScannedMessage> messages;
        QList<qsizetype> expected;
        for (qsizetype position = 0; position <= 70; ++position) {
            const QString before(position, u'.');
            expected.append(messages.size());
            messages.append(
                message(before + term.toUpper() + QString(70 - position, u'y'), u"s"_s));
            messages.append(message(before + term.chopped(1).toUpper(), term.right(1)));
        }
        const SearchIndex index(messages);
        EXPECT_EQ(MessageSearch::Query(term).matchingRows(index), expected);
        for (const qsizetype row : allRows(messages.size()))
            EXPECT_EQ(MessageSearch::Query(term).matches(index, row), expected.contains(row));
    }
}

TEST(SearchIndex, ParseStageBuildsTheIndexOfItsMessages)
{
    const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
    const QString rules =
        uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}])j"_s;
    const ParseResult result = parseStage({banks,
                                           rules,
                                           {{1, u"CBE"_s, u"Paid 12"_s, 1'000},
                                            {2, u"CBE"_s, u"Hello"_s, 2'000},
                                            {3, u"ACME"_s, u"Paid 5"_s, 3'000}}});
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.messages.size(), 3);
    // The stage hands over the facts; the texts are laid out from them afterwards.
    ASSERT_EQ(result.searchIndex.size(), 3);
    EXPECT_FALSE(result.searchIndex.hasTexts());
    EXPECT_EQ(result.stats, Stats(result.messages));
    const SearchIndex whole = SearchIndex(result.messages);
    const SearchIndex completed = result.searchIndex.withTexts(result.messages);
    ASSERT_TRUE(completed.hasTexts());
    for (qsizetype row = 0; row < 3; ++row) {
        EXPECT_EQ(completed.rowText(row), searchedTexts(result.messages[row]));
        EXPECT_EQ(completed.facts(row).idHash, whole.facts(row).idHash);
        EXPECT_EQ(completed.facts(row).epochMs, whole.facts(row).epochMs);
        EXPECT_EQ(completed.facts(row).status, whole.facts(row).status);
        EXPECT_EQ(completed.facts(row).hasBank, whole.facts(row).hasBank);
    }
    // Newest first: the bank's "Paid 12" is the last row, the only one with an amount.
    EXPECT_TRUE(std::isnan(completed.amount(0)));
    EXPECT_EQ(completed.amount(2), 12);
    EXPECT_EQ(MessageSearch::Query(u"12"_s).matchingRows(completed), QList<qsizetype>{2});
}

TEST(SearchIndex, ModelReplacesItWithTheMessages)
{
    korvis::testing::ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
    const QString rules =
        uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}])j"_s;
    QSettings preferences(folder.filePath(u"preferences.ini"_s), QSettings::IniFormat);
    AppModel model({banks, rules}, &preferences);
    const auto loadFrom = [&](const QString &path) {
        model.setDatabasePath(path);
        korvis::testing::loadToEnd(model);
    };

    const QString full = folder.filePath(u"chat.db"_s);
    {
        korvis::testing::TestDatabase database(full);
        const qint64 bank = database.addHandle(u"CBE"_s);
        database.addMessage({1, bank, u"paid 12"_s, {}, 1'000'000'000});
        database.addMessage({2, bank, u"Hello"_s, {}, 2'000'000'000});
    }
    loadFrom(full);
    ASSERT_EQ(model.messages().size(), 2);
    ASSERT_EQ(model.searchIndex().size(), 2);
    if (!model.searchIndex().hasTexts()) {
        QEventLoop loop;
        QObject::connect(&model, &AppModel::searchIndexCompleted, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(model.searchIndex().hasTexts());
    EXPECT_EQ(model.searchIndex().rowText(0), searchedTexts(model.messages()[0]));
    EXPECT_EQ(MessageSearch::Query(u"hello"_s).matchingRows(model.searchIndex()),
              QList<qsizetype>{0});

    // A reload that finds no bank message empties both.
    const QString empty = folder.filePath(u"empty.db"_s);
    {
        korvis::testing::TestDatabase database(empty);
    }
    loadFrom(empty);
    EXPECT_TRUE(model.messages().isEmpty());
    EXPECT_TRUE(model.searchIndex().isEmpty());
}
