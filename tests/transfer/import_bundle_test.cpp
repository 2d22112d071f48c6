/*
 * Tests the JSON bundle made from scanned messages and the device name written into it. The same
 * content is produced in three ways, as a JSON object, as one text and as a series of pieces, and
 * the tests hold them to the same bytes, with a golden file as the fixed point. Small builders
 * make messages whose fields suit their status, and most checks of single fields go through a
 * helper that compares object and text on the way. The expected instants depend on the local zone
 * the tests run in. The last tests run small shell scripts in place of the system tool that
 * reports the computer's name.
 */
#include <limits>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include "../support/qt_printing.h"
#include "fake_tool.h"
#include "text/json_writer.h"
#include "transfer/import_bundle.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A fixed creation time, passed in wherever bytes are compared; the current time would make them
// differ from run to run.
const QDateTime createdAt(QDate(2025, 3, 7), QTime(9, 41, 5, 123), Qt::UTC);

// A time in the process's local zone. The expected numbers need that zone to be one hour ahead of
// UTC in winter and two in summer: 2024-03-05 09:07:02.045 has to be 08:07:02.045Z, or
// 1709626022045 ms.
QDateTime localTime(int year, int month, int day, int hour, int minute, int second = 0,
                    int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond));
}

// A message whose fields fit its status: a bank number unless the bank is unknown, and a
// transaction only when matched. Tests that change `transaction` through the arrow therefore have
// to start from a matched message.
ScannedMessage bankMessage(MatchStatus status, const QString &body = u"Paid ETB 10.00"_s)
{
    ScannedMessage message;
    message.rowId = 1;
    message.sender = u"CBE"_s;
    message.body = body;
    message.receivedAt = localTime(2024, 3, 5, 9, 7, 2, 45);
    message.status = status;
    if (status != MatchStatus::unknownBank) {
        message.bankId = 1;
    }
    if (status == MatchStatus::matched)
        message.transaction = Transaction{.amount = 10, .type = u"DEBIT"_s};
    return message;
}

// Works on its own copy, so the message passed in keeps its number.
ScannedMessage withId(ScannedMessage message, qint64 rowId)
{
    message.rowId = rowId;
    return message;
}

// The reference leads into `bundle`, so callers keep the bundle in a named variable while they use
// it. A bundle without a "messages" array must not be passed, as both pointers are followed
// unchecked.
const JsonArray &messagesOf(const JsonObject &bundle)
{
    return *bundle.value(u"messages")->array();
}

// Writes keys in the order they were inserted, so a comparison with this text also checks the
// order of the keys.
QByteArray compactText(const JsonValue &value)
{
    return JsonWriter::compact(value, JsonKeyOrder::inserted);
}

// The bundle object of `messages`, after checking that the streamed text says the same.
JsonObject bundleOf(const QList<ScannedMessage> &messages)
{
    const JsonObject bundle = ImportBundle::build(messages, u"Mac"_s, createdAt);
    // Does not stop the test on a mismatch; the bundle is still returned and the caller's own
    // checks run as well.
    EXPECT_EQ(ImportBundle::encode(messages, u"Mac"_s, createdAt), compactText(bundle));
    return bundle;
}

// The marker keeps a missing golden file from comparing equal to an empty result.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The golden fixture: matched with and without a reference, unmatched of a known bank, a
// non-bank message and a blank matched one (both left out), a time before the epoch, text
// outside Latin script, a whole amount. Local times are in the pinned zone, one on each side
// of a daylight-saving change.
QList<ScannedMessage> goldenMessages()
{
    ScannedMessage withReference =
        bankMessage(MatchStatus::matched,
                    u"Dear Customer, your Account 1*****2345 has been debited with ETB 1,500.00. "
                    u"Ref: FT24065ABCDE"_s);
    withReference.rowId = 1042;
    withReference.transaction->amount = 1500;
    withReference.transaction->reference = u"FT24065ABCDE"_s;
    withReference.transaction->account = u"2345"_s;

    // 03:30 on the day the clocks jump from 02:00 to 03:00, so the summer offset applies already
    // and the instant is 01:30Z. The body holds quotes, a line break and Ethiopic letters, which
    // the golden file has to show as the writer puts them.
    ScannedMessage withoutReference =
        bankMessage(MatchStatus::matched, u"ውድ ደንበኛ፣ 250.75 ብር ከ \"አበበ\" ተቀብለዋል።\nእናመሰግናለን"_s);
    withoutReference.rowId = 1041;
    withoutReference.sender = u"telebirr"_s;
    withoutReference.receivedAt = localTime(2024, 3, 31, 3, 30);
    withoutReference.bankId = 16;
    withoutReference.transaction =
        Transaction{.amount = 250.75, .creditor = u"አበበ"_s, .type = u"CREDIT"_s};

    // The spaces at the start and the line break at the end belong to the message and are kept.
    // 04:15 comes after the clocks went back that night, so the instant is 03:15Z.
    ScannedMessage unmatched = bankMessage(MatchStatus::unmatched,
                                           u"  Your one-time code is 482913. Do not share it.\n"_s);
    unmatched.rowId = 1040;
    unmatched.sender = u"DashenBank"_s;
    unmatched.receivedAt = localTime(2024, 10, 27, 4, 15);
    unmatched.bankId = 3;

    ScannedMessage nonBank = bankMessage(MatchStatus::unknownBank, u"See you at 6?"_s);
    nonBank.rowId = 1039;
    nonBank.sender = u"+251911234567"_s;

    // Has a bank and a transaction; the blank body alone is what keeps it out.
    ScannedMessage blank = withId(bankMessage(MatchStatus::matched, u" \n\t "_s), 1038);

    ScannedMessage beforeEpoch = bankMessage(MatchStatus::unmatched, u"Old\tmessage"_s);
    beforeEpoch.rowId = 7;
    // One and a half seconds before the epoch, which gives the negative number -1500.
    beforeEpoch.receivedAt = QDateTime::fromMSecsSinceEpoch(-1500);

    return {withReference, withoutReference, unmatched, nonBank, blank, beforeEpoch};
}

} // namespace

TEST(ImportBundle, GoldenBundleByteForByte)
{
    const QByteArray expected =
        contentOf(QStringLiteral(KORVIS_TEST_DATA_DIR "/golden/bundle.json"));
    // Takes in six messages and writes four, since the one of no bank and the blank one are left
    // out.
    EXPECT_EQ(ImportBundle::encode(goldenMessages(), u"Studio Mac Mini"_s, createdAt), expected);
    // The object handed to callers writes to the same bytes as the streamed text.
    const JsonObject bundle =
        ImportBundle::build(goldenMessages(), u"Studio Mac Mini"_s, createdAt);
    EXPECT_EQ(compactText(bundle), expected);
}

// The send sheet encodes the export scope as rows of the loaded messages rather than a copy of
// them; the bytes are those of the copy, down to the golden file.
TEST(ImportBundle, SelectedRowsEncodeAsTheirCopyWould)
{
    const QList<ScannedMessage> golden = goldenMessages();
    QList<ScannedMessage> loaded;
    QList<qsizetype> rows;
    for (const ScannedMessage &message : golden) {
        // An unwanted but eligible message goes in before each golden one, so a wrong row would
        // show up in the bundle.
        loaded.append(withId(bankMessage(MatchStatus::matched, u"left out by the filter"_s), 9));
        // Taken before the golden message is appended, so it is the index that message is about to
        // get: 1, 3, 5 and so on up to 11.
        rows.append(loaded.size());
        loaded.append(message);
    }
    const QByteArray expected =
        contentOf(QStringLiteral(KORVIS_TEST_DATA_DIR "/golden/bundle.json"));
    EXPECT_EQ(ImportBundle::encode(MessageSelection(loaded, rows), u"Studio Mac Mini"_s, createdAt),
              expected);

    // The order of the rows decides, not that of the loaded list: rows 5 and 1 give golden[2]
    // first and golden[0] after it.
    const QList<qsizetype> someRows = {rows[2], rows[0]};
    EXPECT_EQ(
        ImportBundle::encode(MessageSelection(loaded, someRows), u"Mac"_s, createdAt),
        ImportBundle::encode(QList<ScannedMessage>{golden[2], golden[0]}, u"Mac"_s, createdAt));
    // An empty list of rows selects nothing; it does not stand for the whole list.
    EXPECT_EQ(ImportBundle::encode(MessageSelection(loaded, {}), u"Mac"_s, createdAt),
              ImportBundle::encode(QList<ScannedMessage>(), u"Mac"_s, createdAt));
}

// Saved to a file, the bundle goes out in pieces of a few mebibytes: together they are the
// golden bytes, and a large bundle's pieces the one text, nothing lost or doubled between two.
TEST(ImportBundle, PiecesMakeTheWholeText)
{
    QList<ScannedMessage> many;
    // 15,000 copies of six messages make 90,000, of which 60,000 are eligible, enough text for at
    // least three pieces.
    for (int copy = 0; copy < 15'000; ++copy)
        many.append(goldenMessages());
    const struct
    {
        const char *name;
        QList<ScannedMessage> messages;
        // A lower bound, because the exact size of a piece is not part of what is tested. Even a
        // bundle without messages has to come out as one piece.
        qsizetype pieces; // at least
    } cases[] = {{"the golden messages", goldenMessages(), 1},
                 {"no messages", {}, 1},
                 {"messages for several pieces", many, 3}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QByteArray joined;
        qsizetype pieces = 0;
        ImportBundle::encodeInPieces(testCase.messages, u"Studio Mac Mini"_s, createdAt,
                                     [&](QByteArray &piece) {
                                         joined += piece;
                                         ++pieces;
                                     });
        EXPECT_GE(pieces, testCase.pieces);
        // Compared inside EXPECT_TRUE, so a mismatch in the large case does not print both texts
        // in full.
        EXPECT_TRUE(joined
                    == ImportBundle::encode(testCase.messages, u"Studio Mac Mini"_s, createdAt));
    }
    // Also compares the pieces with the file itself, not just with what encode returns.
    QByteArray golden;
    ImportBundle::encodeInPieces(goldenMessages(), u"Studio Mac Mini"_s, createdAt,
                                 [&](QByteArray &piece) { golden += piece; });
    EXPECT_EQ(golden, contentOf(QStringLiteral(KORVIS_TEST_DATA_DIR "/golden/bundle.json")));
}

TEST(ImportBundle, EligibleKeepsNonBlankBankMessagesInOrder)
{
    struct Case
    {
        MatchStatus status;
        QString body;
        bool kept;
    };
    // A message is kept when its bank is known, matched or not, and its body holds at least one
    // character that is not blank.
    const Case cases[] = {
        {MatchStatus::matched, u"Paid ETB 10.00"_s, true},
        {MatchStatus::unknownBank, u"Dinner at 8?"_s, false},
        {MatchStatus::unmatched, u"Your balance is ETB 5.00"_s, true},
        {MatchStatus::matched, u"  \n \r\n\t"_s, false},
        {MatchStatus::matched, u""_s, false},
        // Wide spaces and the byte-order mark are blank too; a zero-width space is not.
        {MatchStatus::unmatched, u"\u00A0\u3000\uFEFF\u2028"_s, false},
        {MatchStatus::unmatched, u"\u200B"_s, true},
        {MatchStatus::matched, u"\n Paid ETB 20.00 \n"_s, true},
    };
    QList<ScannedMessage> messages;
    QStringList keptIds;
    for (const Case &testCase : cases) {
        // The number is the position in `cases`, so the expected ids are 0, 2, 6 and 7, and a
        // difference points to the case that caused it.
        const qint64 rowId = messages.size();
        messages.append(withId(bankMessage(testCase.status, testCase.body), rowId));
        if (testCase.kept)
            keptIds.append(QString::number(rowId));
    }

    QStringList eligibleIds;
    for (const ScannedMessage &message : ImportBundle::eligible(messages))
        eligibleIds.append(message.id());
    // Comparing lists instead of sets checks the order as well.
    EXPECT_EQ(eligibleIds, keptIds);

    // build filters by itself, and filtering first changes nothing.
    const JsonObject bundle = bundleOf(messages);
    QStringList bundledIds;
    for (const JsonValue &message : messagesOf(bundle))
        bundledIds.append(message.object()->value(u"id")->toString());
    EXPECT_EQ(bundledIds, keptIds);
    // Callers may therefore pass either the full list or one that is already filtered.
    EXPECT_EQ(ImportBundle::build(ImportBundle::eligible(messages), u"Mac"_s, createdAt), bundle);
    EXPECT_EQ(ImportBundle::encode(ImportBundle::eligible(messages), u"Mac"_s, createdAt),
              ImportBundle::encode(messages, u"Mac"_s, createdAt));
}

// With no messages to write, the bundle still has its full frame and "messages" is an empty array,
// not null or a missing key.
TEST(ImportBundle, NothingEligibleGivesAnEmptyMessageArray)
{
    const QByteArray expected =
        R"({"format":"korvis.sms-history","version":1,"createdAt":"2025-03-07T09:41:05.123Z",)"
        R"("source":{"app":"Korvis Export","device":"Anna’s Mac"},"messages":[]})";
    // Three ways to have nothing eligible: no input, messages of no known bank, and a bank message
    // with a blank body.
    const QList<QList<ScannedMessage>> inputs = {
        {},
        {bankMessage(MatchStatus::unknownBank), bankMessage(MatchStatus::unknownBank)},
        {bankMessage(MatchStatus::matched, u"   "_s)},
    };
    for (const QList<ScannedMessage> &input : inputs) {
        EXPECT_EQ(ImportBundle::encode(input, u"Anna’s Mac"_s, createdAt), expected);
        EXPECT_EQ(compactText(ImportBundle::build(input, u"Anna’s Mac"_s, createdAt)), expected);
    }
}

// The row number is written as a string, "4711", while the time and the bank are numbers. Quotes,
// the backslash and the line break are escaped, but the spaces at the start stay.
TEST(ImportBundle, MessageObjectKeepsTheRawTextAndItsKeyOrder)
{
    ScannedMessage message = bankMessage(MatchStatus::unmatched, u"  Paid \"10\"\\ ETB\n"_s);
    message.rowId = 4711;
    message.sender = u"+251 911"_s;
    const JsonObject bundle = bundleOf({message});
    EXPECT_EQ(compactText(messagesOf(bundle).at(0)),
              R"({"id":"4711","sender":"+251 911","body":"  Paid \"10\"\\ ETB\n",)"
              R"("receivedAt":1709626022045,"mac":{"status":"unmatched","bankId":1}})");
}

TEST(ImportBundle, MacReadingHoldsOnlyWhatApplies)
{
    struct Case
    {
        const char *name;
        ScannedMessage message;
        QByteArray expected;
    };
    // The reference is optional: when it is absent the key is left out, while an empty one is
    // written as "". The cases with and without it keep these two apart.
    ScannedMessage withReference = bankMessage(MatchStatus::matched);
    withReference.transaction->reference = u"FT24065ABCDE"_s;
    ScannedMessage emptyReference = bankMessage(MatchStatus::matched);
    emptyReference.transaction->reference = u""_s;
    ScannedMessage wholeAmount = bankMessage(MatchStatus::matched);
    wholeAmount.transaction->amount = 1500;
    ScannedMessage fraction = bankMessage(MatchStatus::matched);
    fraction.transaction->amount = 12.5;
    fraction.transaction->type = u"credit transfer"_s;
    ScannedMessage emptyType = bankMessage(MatchStatus::matched);
    emptyType.transaction->type = u""_s;
    // As doubles the sum is not 0.3, and the shortest text that reads back as the same value is
    // 0.30000000000000004. Writing 0.3 here would change the amount.
    emptyType.transaction->amount = 0.1 + 0.2;
    // Parsed amounts are finite; should one not be, both forms of the bundle agree on null.
    ScannedMessage notFinite = bankMessage(MatchStatus::matched);
    notFinite.transaction->amount = std::numeric_limits<double>::infinity();
    // Other transaction fields never travel in the bundle.
    ScannedMessage fullTransaction = bankMessage(MatchStatus::matched);
    fullTransaction.transaction->account = u"2345"_s;
    fullTransaction.transaction->serviceCharge = 1.74;
    fullTransaction.transaction->balance = u"10250.75"_s;

    // Amounts are floating-point values and keep a decimal part even when whole, so 1500 becomes
    // 1500.0. An unmatched message has neither type nor amount.
    const Case cases[] = {
        {"matched without reference", bankMessage(MatchStatus::matched),
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":10.0})"},
        {"matched with reference", withReference,
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":10.0,)"
         R"("reference":"FT24065ABCDE"})"},
        {"an empty reference is still a reference", emptyReference,
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":10.0,"reference":""})"},
        {"whole amount", wholeAmount,
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":1500.0})"},
        {"fractional amount", fraction,
         R"({"status":"matched","bankId":1,"type":"credit transfer","amount":12.5})"},
        {"empty type, shortest amount", emptyType,
         R"({"status":"matched","bankId":1,"type":"","amount":0.30000000000000004})"},
        {"non-finite amount", notFinite,
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":null})"},
        {"other fields left out", fullTransaction,
         R"({"status":"matched","bankId":1,"type":"DEBIT","amount":10.0})"},
        {"unmatched of a known bank", bankMessage(MatchStatus::unmatched),
         R"({"status":"unmatched","bankId":1})"},
    };
    for (const Case &testCase : cases) {
        // Also compares the streamed text with the object, so each case covers both ways of
        // writing.
        const JsonObject bundle = bundleOf({testCase.message});
        const JsonObject &message = *messagesOf(bundle).at(0).object();
        EXPECT_EQ(compactText(*message.value(u"mac")), testCase.expected) << testCase.name;
    }
}

TEST(ImportBundle, ReceivedAtIsWholeMillisecondsAndNegativeBeforeTheEpoch)
{
    // QDateTime's smallest step is one millisecond, so the floor of a time just before the
    // epoch shows at -1 ms (a microsecond before it cannot be represented).
    const qint64 cases[] = {0, 1, -1, -1500, -86'400'000, 1'709'626'022'045};
    for (const qint64 epochMs : cases) {
        ScannedMessage message = bankMessage(MatchStatus::unmatched);
        message.receivedAt = QDateTime::fromMSecsSinceEpoch(epochMs);
        const JsonObject bundle = bundleOf({message});
        const JsonValue *receivedAt = messagesOf(bundle).at(0).object()->value(u"receivedAt");
        // The kind matters as well as the value: a floating-point number would be written with a
        // decimal part, as the amounts are.
        EXPECT_EQ(receivedAt->kind(), JsonKind::integer) << epochMs;
        EXPECT_EQ(receivedAt->toInteger(), epochMs);
    }
}

TEST(ImportBundle, CreatedAtIsUtcWithMilliseconds)
{
    struct Case
    {
        QDateTime moment;
        QString expected;
    };
    // The moment may come in UTC, in local time or with a fixed offset, and is converted to UTC
    // each time. At three hours ahead, 02:00 on 1 January is 23:00 on 31 December. Milliseconds
    // are written even when they are zero.
    const Case cases[] = {
        {createdAt, u"2025-03-07T09:41:05.123Z"_s},
        {QDateTime(QDate(2025, 3, 7), QTime(9, 41, 5), Qt::UTC), u"2025-03-07T09:41:05.000Z"_s},
        // Local times of the pinned zone, summer and winter; the second crosses midnight.
        {localTime(2024, 7, 1, 12, 0, 0, 7), u"2024-07-01T10:00:00.007Z"_s},
        {localTime(2024, 1, 1, 0, 30), u"2023-12-31T23:30:00.000Z"_s},
        {QDateTime(QDate(2024, 1, 1), QTime(2, 0), QTimeZone(3 * 3600)),
         u"2023-12-31T23:00:00.000Z"_s},
    };
    for (const Case &testCase : cases) {
        const JsonObject bundle = ImportBundle::build({}, u"Mac"_s, testCase.moment);
        EXPECT_EQ(bundle.value(u"createdAt")->toString(), testCase.expected);
    }

    // Without a given moment, build uses the current time, which has to lie between two readings
    // taken around the call. Both readings have whole milliseconds like the text, so the bounds
    // can be compared without a tolerance.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString now = ImportBundle::build({}, u"Mac"_s).value(u"createdAt")->toString();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Without the Z, fromString would take the text as local time and the range check below would
    // be off by the zone's offset.
    EXPECT_TRUE(now.endsWith(u'Z')) << now.toStdString();
    const QDateTime parsed = QDateTime::fromString(now, Qt::ISODateWithMs);
    EXPECT_TRUE(parsed >= before && parsed <= after) << now.toStdString();
}

TEST(ImportBundle, DeviceNameFallsBackFromComputerNameToHostNameToMac)
{
    struct Case
    {
        QString hostName;
        std::optional<QString> computerName;
        QString expected;
    };
    const Case cases[] = {
        {u"Studio-Mac-Mini.local"_s, std::nullopt, u"Studio Mac Mini"_s},
        {u"my-mac.local"_s, u""_s, u"my mac"_s},
        {u"my-mac.local"_s, u" \t\u00A0\n"_s, u"my mac"_s},
        {u"ignored.local"_s, u"  Anna’s MacBook-Pro \n"_s, u"Anna’s MacBook-Pro"_s},
        {u""_s, u"Studio"_s, u"Studio"_s},
        {u"10.0.0.7"_s, std::nullopt, u"Mac"_s},
        {u"192.168.1.20"_s, u""_s, u"Mac"_s},
        {u"10.0.0.7.local"_s, std::nullopt, u"Mac"_s},
        {u"::1"_s, std::nullopt, u"Mac"_s},
        {u""_s, std::nullopt, u"Mac"_s},
        {u".local"_s, std::nullopt, u"Mac"_s},
        {u"fe80::1"_s, std::nullopt, u"fe80::1"_s},
        // Only a lower-case ".local" at the very end, and only once.
        {u"Studio.LOCAL"_s, std::nullopt, u"Studio.LOCAL"_s},
        {u"studio.local.local"_s, std::nullopt, u"studio.local"_s},
        {u"studio.localdomain"_s, std::nullopt, u"studio.localdomain"_s},
        {u"mac-mini-2"_s, std::nullopt, u"mac mini 2"_s},
        // Digits of other scripts are not the ASCII digits of a bare address.
        {u"١٢٣"_s, std::nullopt, u"١٢٣"_s},
        {u" spaced-host "_s, std::nullopt, u" spaced host "_s},
    };
    for (const Case &testCase : cases) {
        EXPECT_EQ(ImportBundle::deviceName(testCase.hostName, testCase.computerName),
                  testCase.expected)
            << testCase.hostName.toStdString() << " / "
            << testCase.computerName.value_or(u"(none)"_s).toStdString();
    }
}

TEST(ImportBundle, ComputerNameIsTheToolsTrimmedOutputOnSuccessOnly)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        std::optional<QString> expected;
    };
    // The first script prints its two arguments with white space around them, so one case checks
    // both the call and the trimming. Success without output gives an empty string, which differs
    // from no value; deviceName treats the two alike. A failing exit code or a killed process
    // gives no value, whatever was printed.
    const Case cases[] = {
        // The tool is asked for exactly this name.
        {"arguments", R"(printf ' \t%s %s \n\n' "$1" "$2")", u"--get ComputerName"_s},
        {"non-ASCII name", "printf 'Anna’s MacBook Pro\\n'", u"Anna’s MacBook Pro"_s},
        {"empty output", "exit 0", u""_s},
        {"error exit", "echo 'ComputerName: not set' >&2\nexit 1", std::nullopt},
        {"output ignored on error", "echo Studio\nexit 2", std::nullopt},
        {"killed", "kill -9 $$", std::nullopt},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const Case &testCase : cases) {
        // The counter gives each script a file of its own, scutil0, scutil1 and so on, so no
        // script is written over one that has already run.
        const QString tool =
            writeFakeTool(folder.path(), u"scutil"_s + QString::number(index++), testCase.script);
        EXPECT_EQ(ImportBundle::computerName(tool), testCase.expected) << testCase.name;
    }
}

// Covers two ways a start can fail, a path with no file and a file that may not be executed. Both
// give no value instead of an empty name.
TEST(ImportBundle, ComputerNameIsNoneWhenTheToolCannotStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(ImportBundle::computerName(folder.filePath(u"missing"_s)), std::nullopt);

    const QString notExecutable = folder.filePath(u"not-executable"_s);
    writeFakeTool(folder.path(), u"not-executable"_s, "echo Studio");
    // writeFakeTool sets the execute permission, so it is taken away again here; the script itself
    // would have succeeded.
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ImportBundle::computerName(notExecutable), std::nullopt);

    // Where the real tool exists, the default path would return this machine's own name, which no
    // test can predict. The skip leaves the test here, after the checks above have already run.
    if (QFileInfo::exists(u"/usr/sbin/scutil"_s))
        GTEST_SKIP() << "the system's own tool is present here";
    EXPECT_EQ(ImportBundle::computerName(), std::nullopt);
}
