/*
 * Checks the generated sample message database and the helpers that vary its texts. A suite-wide
 * fixture writes one default database and reads its records once; its tests share that path and
 * those records and only read them. Raw SQL looks at rows as stored, while the store's scan, the
 * body decoder and the parser show what a reader makes of them. The remaining tests write their
 * own files to cover seeds, replacement and failures, or call the text helpers directly with fixed
 * seeds.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "app/demo_content.h"
#include "app/demo_database.h"
#include "app/demo_random.h"
#include "messages/attributed_body.h"
#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"
#include "parsing/config.h"
#include "parsing/config_documents.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// An unreadable file and an empty one both give an empty array, so the seed test first checks that
// its bytes are not empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A read-only connection for looking at what the generator wrote.
class Inspection
{
public:
    // Without a create flag, SQLite does not make a new database when the path is missing.
    explicit Inspection(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_connection, SQLITE_OPEN_READONLY,
                        nullptr);
    }
    ~Inspection() { sqlite3_close(m_connection); }

    // The condition is pasted into the SQL as it stands, so it must be fixed text from a test. The
    // LEFT JOIN keeps messages that have no handle row, without which a condition such as
    // m.handle_id = 0 would find nothing.
    qint64 count(const char *condition) const
    {
        const std::string statement = std::string("SELECT count(*) FROM message m"
                                                  " LEFT JOIN handle h ON m.handle_id = h.ROWID"
                                                  " WHERE ")
                                      + condition;
        // Stays at -1 when no row comes back, which differs from a count of zero and still fails a
        // check for more than zero.
        qint64 result = -1;
        forEachRow(statement.c_str(),
                   [&](sqlite3_stmt *row) { result = sqlite3_column_int64(row, 0); });
        return result;
    }

    // The row and the pointers read from it belong to SQLite and hold only during the callback, so
    // a callback must copy what it wants to keep. The ASSERT requires this method to return void.
    template<typename Callback> void forEachRow(const char *statement, Callback callback) const
    {
        sqlite3_stmt *prepared = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_connection, statement, -1, &prepared, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_connection);
        while (sqlite3_step(prepared) == SQLITE_ROW)
            callback(prepared);
        // A statement left open would keep sqlite3_close from closing the connection.
        sqlite3_finalize(prepared);
    }

private:
    sqlite3 *m_connection = nullptr;
};

// One default sample database for the whole suite: writing it is the slow part.
class DemoDatabaseTest : public ::testing::Test
{
protected:
    // The folder must exist before the path is derived from it, and the file must be written
    // before its records are read.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_path = s_folder->filePath(u"chat.db"_s);
        DemoDatabase::write(s_path);
        s_records = readMessages(s_path);
    }
    // Removes the folder with the database in it, so the path is of no use after the suite.
    static void TearDownTestSuite() { s_folder.reset(); }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static QString s_path;
    static QList<RawRecord> s_records;
};

std::unique_ptr<QTemporaryDir> DemoDatabaseTest::s_folder;
QString DemoDatabaseTest::s_path;
QList<RawRecord> DemoDatabaseTest::s_records;

TEST_F(DemoDatabaseTest, TheStoreScansSeveralThousandCandidates)
{
    const MessageSnapshot snapshot = MessageStore(s_path).snapshot();
    EXPECT_GT(snapshot.count, 2000);
    // The last rows may be iMessage or attachment rows, which the snapshot does not select.
    EXPECT_LE(snapshot.maxRowId, DemoDatabase::defaultRows);
    // A tail of fewer than 50 unselected rows is tolerated; a larger gap would mean that the scan
    // ends too early.
    EXPECT_GT(snapshot.maxRowId, DemoDatabase::defaultRows - 50);

    ASSERT_GT(s_records.size(), 2000);
    for (qsizetype index = 0; index < s_records.size(); ++index) {
        const RawRecord &record = s_records[index];
        ASSERT_FALSE(record.text.isEmpty()) << record.rowId;
        ASSERT_FALSE(SenderFilter::isPersonalNumber(record.sender)) << record.rowId;
        // Strictly rising row ids prove both the order and that no row is read twice.
        if (index > 0) {
            ASSERT_LT(s_records[index - 1].rowId, record.rowId);
        }
    }
}

TEST_F(DemoDatabaseTest, HoldsEveryKindOfRowAReaderMeets)
{
    const Inspection database(s_path);
    // NULL and empty text are separate cases here, as are a handle row without an id and a message
    // without a handle: the h.ROWID test tells the first from the empty columns a LEFT JOIN fills
    // in. Characters 10 and 160 are the line feed and the no-break space.
    const char *conditions[] = {
        "m.service = 'SMS' AND m.text IS NOT NULL",
        "m.service = 'iMessage'",
        "m.service = 'SMS' AND m.text IS NULL AND m.attributedBody IS NOT NULL",
        "m.service = 'SMS' AND length(m.text) = 0 AND m.attributedBody IS NOT NULL",
        "m.text IS NULL AND m.attributedBody IS NULL",
        "m.date IS NULL AND m.service = 'SMS'",
        "h.ROWID IS NOT NULL AND h.id IS NULL AND m.service = 'SMS'",
        "m.handle_id = 0",
        "m.is_from_me = 1 AND m.service = 'SMS'",
        "m.is_from_me = 1 AND m.service = 'iMessage'",
        "instr(m.text, char(10)) > 0",
        "instr(m.text, char(160)) > 0",
        "h.id LIKE '+251 %' AND m.service = 'SMS'",
        "h.id LIKE '+251-%' AND m.service = 'SMS'",
    };
    for (const char *condition : conditions)
        EXPECT_GT(database.count(condition), 0) << condition;

    qint64 firstDate = 0;
    qint64 lastDate = 0;
    // min and max skip NULL, so the rows without a date do not disturb the span.
    database.forEachRow("SELECT min(date), max(date) FROM message", [&](sqlite3_stmt *row) {
        firstDate = sqlite3_column_int64(row, 0);
        lastDate = sqlite3_column_int64(row, 1);
    });
    // The LL suffix makes the whole product 64-bit; 31,536,000 seconds times a billion would
    // overflow an int.
    const qint64 nanosecondsPerYear = 365LL * 24 * 3600 * 1'000'000'000;
    EXPECT_GT(lastDate - firstDate, 4 * nanosecondsPerYear);
}

TEST_F(DemoDatabaseTest, EverySampleSenderHasItsMessages)
{
    // Personal numbers are left out because the scan drops them. Comparing whole sets then catches
    // both a sender without messages and a sender that no sample has.
    std::set<std::string> senders;
    for (const DemoSample &sample : demoSamples()) {
        if (!SenderFilter::isPersonalNumber(QString::fromStdString(sample.sender)))
            senders.insert(sample.sender);
    }
    std::set<std::string> scanned;
    for (const RawRecord &record : s_records)
        scanned.insert(record.sender.toStdString());
    EXPECT_EQ(scanned, senders);
}

// A sample's wording without what a variant changes: its digits, AM or PM, a final line break.
QString wording(QString text)
{
    // The line break goes first. For example, "ETB 1,500.00 at 2:30 PM" with a final break becomes
    // "ETB ,. at : AM".
    if (text.endsWith(u'\n'))
        text.chop(1);
    text.removeIf([](QChar character) { return character >= u'0' && character <= u'9'; });
    // Samples and records both pass through this, so an AM or PM inside another word changes alike
    // on both sides.
    return text.replace(u"PM"_s, u"AM"_s);
}

TEST_F(DemoDatabaseTest, EveryBankMessageComesFromItsOwnSendersSamples)
{
    // Keyed by sender, so a wording borrowed from another sender fails. A sender without samples
    // gives an empty set and fails too.
    QHash<QString, QSet<QString>> wordings;
    for (const DemoSample &sample : demoSamples())
        wordings[QString::fromStdString(sample.sender)].insert(
            wording(QString::fromStdString(sample.text)));

    // These notices are not among the samples, so they are counted apart and skipped. The exact
    // total holds for the default row count and seed, and may shift when the generator draws
    // differently.
    int notices = 0;
    for (const RawRecord &record : s_records) {
        if (record.text.startsWith(u"Dear Customer, please read the updated terms"_s)) {
            ++notices;
            continue;
        }
        ASSERT_TRUE(wordings.value(record.sender).contains(wording(record.text)))
            << record.sender.toStdString() << ": " << record.text.toStdString();
    }
    EXPECT_EQ(notices, 3);
}

TEST_F(DemoDatabaseTest, AttributedBodiesDecodeInEveryLengthForm)
{
    QHash<qint64, QString> scannedTexts;
    for (const RawRecord &record : s_records)
        scannedTexts.insert(record.rowId, record.text);

    QHash<int, int> tagForms; // 0: the length itself; 0x81; 0x82
    int bodyOnlyCandidates = 0;
    const Inspection database(s_path);
    database.forEachRow(
        "SELECT m.ROWID, m.text, m.attributedBody, h.id FROM message m"
        " JOIN handle h ON m.handle_id = h.ROWID"
        " WHERE m.attributedBody IS NOT NULL AND m.service = 'SMS'",
        [&](sqlite3_stmt *row) {
            const qint64 rowId = sqlite3_column_int64(row, 0);
            // A view into SQLite's own memory, good only until the next step of the statement.
            const QByteArrayView blob(static_cast<const char *>(sqlite3_column_blob(row, 2)),
                                      sqlite3_column_bytes(row, 2));
            const std::optional<QString> decoded = AttributedBodyDecoder::text(blob);
            // Failing here ends the callback for this row only; the query goes on with the next
            // one.
            ASSERT_TRUE(decoded) << rowId;
            // The tag is read 13 bytes after the start of the name NSString, which is five bytes
            // past its end. A change in the bytes written between them would need a new offset.
            const qsizetype tagIndex = blob.toByteArray().indexOf("NSString") + 13;
            // Where char is signed, 0x81 would read as -127 and match neither tag, hence the cast.
            const int tag = static_cast<unsigned char>(blob[tagIndex]);
            ++tagForms[tag == 0x81 || tag == 0x82 ? tag : 0];

            // Reading the column as a blob with its size keeps embedded NULs, which a C string
            // would cut off. NULL gives a size of zero.
            const QByteArray text(static_cast<const char *>(sqlite3_column_blob(row, 1)),
                                  sqlite3_column_bytes(row, 1));
            // An empty array passes as 0 == 0 and two NULs as 2 == 2, while a letter followed by a
            // NUL gives 1 against 2 and counts as text.
            const bool textMissing = text.count('\0') == text.size(); // NULL, empty or NULs
            const auto *sender = reinterpret_cast<const char *>(sqlite3_column_text(row, 3));
            // A handle may have no id, so the sender pointer is tested before use.
            if (textMissing && sender
                && !SenderFilter::isPersonalNumber(QString::fromUtf8(sender))) {
                ++bodyOnlyCandidates;
                // A row the scan left out gives an empty string here and so differs from a body
                // with text.
                EXPECT_EQ(scannedTexts.value(rowId), *decoded) << rowId;
            }
        });
    EXPECT_GT(tagForms.value(0), 0);
    EXPECT_GT(tagForms.value(0x81), 0);
    EXPECT_GT(tagForms.value(0x82), 0);
    EXPECT_GT(bodyOnlyCandidates, 100);
}

TEST_F(DemoDatabaseTest, TheShippedParserFindsEveryVerdict)
{
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson);
    const Parser parser = config.parser();

    QHash<MatchStatus, int> verdicts;
    for (const RawRecord &record : s_records) {
        // The record's own time and sender go in with the text, as the parser takes all three.
        const ParseOutcome outcome = parser.scan(
            record.text, QDateTime::fromMSecsSinceEpoch(record.timeMs()), record.sender);
        ++verdicts[outcome.status];
    }
    // About three in four samples are written to match.
    EXPECT_GT(verdicts.value(MatchStatus::matched), s_records.size() * 2 / 3);
    EXPECT_GT(verdicts.value(MatchStatus::unmatched), 0);
    EXPECT_GT(verdicts.value(MatchStatus::unknownBank), 0);
}

TEST(DemoDatabase, SameSeedSameBytesOtherSeedOtherBytes)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(u"first.db"_s);
    const QString again = folder.filePath(u"again.db"_s);
    const QString other = folder.filePath(u"other.db"_s);
    // Equal row counts and seeds must give equal files; the third differs in its seed alone.
    DemoDatabase::write(first, 1200, 7);
    DemoDatabase::write(again, 1200, 7);
    DemoDatabase::write(other, 1200, 8);

    const QByteArray firstBytes = contentsOf(first);
    ASSERT_FALSE(firstBytes.isEmpty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole databases.
    EXPECT_TRUE(firstBytes == contentsOf(again));
    EXPECT_FALSE(firstBytes == contentsOf(other));
    EXPECT_GT(MessageStore(other).snapshot().count, 500);
}

TEST(DemoDatabase, ReplacesAFileOnlyWhenAsked)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"chat.db"_s);
    {
        // The inner block closes the file, and so flushes it, before the generator meets it.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    // Without the replace argument an existing file is refused, and the next check shows that its
    // bytes were left alone.
    EXPECT_THROW(DemoDatabase::write(path, 10), DemoDatabaseError);
    EXPECT_EQ(contentsOf(path), "keep me"_ba);

    // A run killed earlier left its unfinished file behind; it is simply started over.
    {
        QFile stale(path + u".part"_s);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("half a database");
    }
    DemoDatabase::write(path, 10, 1, true);
    EXPECT_EQ(MessageStore(path).snapshot().maxRowId, 10);
    EXPECT_FALSE(QFile::exists(path + u".part"_s));
    // The listing must hold the database alone, so any other leftover file fails as well.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"chat.db"_s});

    EXPECT_THROW(DemoDatabase::write(folder.filePath(u"missing/chat.db"_s), 10), DemoDatabaseError);
    EXPECT_THROW(DemoDatabase::write(folder.filePath(u"negative.db"_s), -1), DemoDatabaseError);
}

TEST(DemoDatabase, TemporaryCopyIsWrittenOnceInAPrivateFolder)
{
    const QString path = DemoDatabase::temporaryCopy();
    // The second call must give the first one's path, not another copy.
    EXPECT_EQ(DemoDatabase::temporaryCopy(), path);
    const auto folder = std::filesystem::path(QFile::encodeName(path).toStdString()).parent_path();
    // Exactly read, write and search for the owner, with nothing for group or others.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    QTemporaryDir folderForDefault;
    const QString defaultDatabase = folderForDefault.filePath(u"chat.db"_s);
    DemoDatabase::write(defaultDatabase);
    EXPECT_TRUE(contentsOf(path) == contentsOf(defaultDatabase));
}

TEST(DemoContent, RandomDigitsKeepTheShapeOfNumbers)
{
    DemoRandom random(42);
    // Holds the shapes that matter: a number split by a comma, a padded 05, a lone 0, and digits
    // right after letters or a star.
    const std::string text = "ETB 1,500.00 on 05/03/2024, ref FT24065ABCDE, 0 fee, *127#";
    for (int round = 0; round < 200; ++round) {
        const std::string made = withRandomDigits(text, random);
        ASSERT_EQ(made.size(), text.size());
        for (std::size_t index = 0; index < text.size(); ++index) {
            const bool wasDigit = text[index] >= '0' && text[index] <= '9';
            const bool isDigit = made[index] >= '0' && made[index] <= '9';
            ASSERT_EQ(isDigit, wasDigit) << made;
            if (!wasDigit) {
                ASSERT_EQ(made[index], text[index]) << made;
                continue;
            }
            // A digit leads when no digit stands before it, so 1,500.00 has three runs: 1, 500 and
            // 00.
            const bool leading = index == 0 || !(text[index - 1] >= '0' && text[index - 1] <= '9');
            if (leading) {
                // A leading zero stays and no other leading digit becomes one: 05 may turn into 08
                // but not 15, and 500 may turn into 731 but not 031. Later digits are free.
                ASSERT_EQ(made[index] == '0', text[index] == '0') << made;
            }
        }
    }
    DemoRandom first(9);
    DemoRandom second(9);
    EXPECT_EQ(withRandomDigits(text, first), withRandomDigits(text, second));
    // The first generator has already moved on, so this is a new draw, compared with the original
    // text.
    EXPECT_NE(withRandomDigits(text, first), text);
}

TEST(DemoContent, EthiopianTimeIsThreeHoursAheadOfUtc)
{
    // Dates count nanoseconds from the start of 2001 in UTC, and 978307200 is that moment in Unix
    // seconds. Zero therefore reads 03:00 on 1 January 2001. Negative dates must cross back over
    // midnight and the year, and a fraction of a second is dropped, not rounded up.
    const struct
    {
        qint64 appleDate;
        LocalTime time;
    } cases[] = {
        {0, {2001, 1, 1, 3, 0, 0}},
        {-3 * 3600 * 1'000'000'000LL, {2001, 1, 1, 0, 0, 0}},
        {-3 * 3600 * 1'000'000'000LL - 1'000'000'000, {2000, 12, 31, 23, 59, 59}},
        // 2024-02-29T21:30:15Z, a leap day
        {(1709242215LL - 978307200) * 1'000'000'000 + 999'999'999, {2024, 3, 1, 0, 30, 15}},
        {(1735689599LL - 978307200) * 1'000'000'000, {2025, 1, 1, 2, 59, 59}},
    };
    for (const auto &testCase : cases) {
        const LocalTime time = ethiopianTime(testCase.appleDate);
        EXPECT_EQ(std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second),
                  std::tie(testCase.time.year, testCase.time.month, testCase.time.day,
                           testCase.time.hour, testCase.time.minute, testCase.time.second))
            << testCase.appleDate;
    }
}

TEST(DemoContent, SampleVariantsWriteTheMessageTimeIntoDatesAndTimes)
{
    const LocalTime afternoon{2023, 11, 7, 14, 5, 9};
    const LocalTime midnight{2021, 2, 3, 0, 4, 0};
    // Each form keeps its own style: padded or not, slash or dash, two or four digits for the
    // year. With AM or PM, 14:05 becomes 2:05 PM and 00:04 becomes 12:04 AM, so the text can
    // change length.
    const struct
    {
        const char *text;
        LocalTime time;
        const char *expected;
    } cases[] = {
        {"on 05/03/2024 at 10:15:22 from", afternoon, "on 07/11/2023 at 14:05:09 from"},
        {"on 06-03-2024.", afternoon, "on 07-11-2023."},
        {"on 7/3/24 at 9:05 AM.", afternoon, "on 7/11/23 at 2:05 PM."},
        {"10/03/2024 09:55 AM", midnight, "03/02/2021 12:04 AM"},
        {"valid 2:30PM", midnight, "valid 12:04AM"},
        {"at 23:59. Dial", midnight, "at 00:04. Dial"},
        {"Dear Abebe", afternoon, "Dear Abebe"},
    };
    for (const auto &testCase : cases) {
        // A new generator for each case keeps its result independent of the cases before it.
        DemoRandom random(3);
        EXPECT_EQ(sampleVariant(testCase.text, random, testCase.time), testCase.expected);
    }

    // Everything else is random digits; the shape of numbers stays.
    DemoRandom random(5);
    const std::string made =
        sampleVariant("ETB 1,500.00 on 05/03/2024 ref FT24065", random, afternoon);
    // The date here is already padded and the digits are replaced one for one, so the length stays
    // 38 and the fixed offsets below hold.
    ASSERT_EQ(made.size(), 38u);
    EXPECT_EQ(made.substr(0, 4), "ETB ");
    EXPECT_EQ(made.substr(12, 14), " on 07/11/2023");
    EXPECT_EQ(made.substr(27, 6), "ref FT");
}

// Changing the digits of a sample must not change the verdict the sample was written for.
TEST(DemoContent, VariantsOfTheSamplesKeepTheirVerdict)
{
    // The document is read directly because the expected status is needed beside each text and
    // sender.
    QFile file(u":/configuration/sample_messages.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    const nlohmann::json samples = nlohmann::json::parse(document.begin(), document.end());

    const ConfigDocuments documents = ConfigDocuments::shipped();
    const Parser parser =
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson).parser();
    // One fixed seed feeds all rounds, so a failure comes back on the next run. Adding or
    // reordering samples changes the draws of those after it.
    DemoRandom random(1);
    for (const nlohmann::json &sample : samples) {
        const std::string text = sample["text"].get<std::string>();
        const QString sender = QString::fromStdString(sample["sender"].get<std::string>());
        const QString expected =
            QString::fromStdString(sample["expect"]["status"].get<std::string>());
        for (int round = 0; round < 10; ++round) {
            // Whole seconds over about 25 years from 2001. Widening before the multiplication
            // matters: the product can near 8e17, which fits qint64 but not int.
            const qint64 appleDate = qint64(random.below(800'000'000)) * 1'000'000'000;
            const QString variant =
                QString::fromStdString(sampleVariant(text, random, ethiopianTime(appleDate)));
            // The parser gets the same instant that was written into the text, turned from
            // nanoseconds since 2001 into milliseconds since 1970: a date of 1,000,000,000 gives
            // 1,000 + 978,307,200,000.
            const ParseOutcome outcome = parser.scan(
                variant, QDateTime::fromMSecsSinceEpoch(appleDate / 1'000'000 + 978307200000),
                sender);
            EXPECT_EQ(matchStatusText(outcome.status), expected)
                << sender.toStdString() << ": " << variant.toStdString();
        }
    }
}

} // namespace
