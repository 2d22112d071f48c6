#include "app/demo_database.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/archived_text.h"
#include "app/demo_content.h"
#include "app/demo_random.h"
#include "messages/sender_filter.h"
#include "sqlite/sqlite_handles.h"
#include "system/termination_cleanup.h"

namespace korvis::DemoDatabase {

namespace {

// The tables and the common columns of a Messages database, as the Messages app lays them out
// (its many further indexes and triggers left out). handle.id may be NULL here, which the app
// never writes but a reader must survive.
constexpr char schema[] = R"sql(
CREATE TABLE handle (
    ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE,
    id TEXT,
    country TEXT,
    service TEXT NOT NULL,
    uncanonicalized_id TEXT,
    person_centric_id TEXT,
    UNIQUE (id, service));
CREATE TABLE message (
    ROWID INTEGER PRIMARY KEY AUTOINCREMENT,
    guid TEXT NOT NULL,
    text TEXT,
    replace INTEGER DEFAULT 0,
    service_center TEXT,
    handle_id INTEGER DEFAULT 0,
    subject TEXT,
    country TEXT,
    attributedBody BLOB,
    version INTEGER DEFAULT 0,
    type INTEGER DEFAULT 0,
    service TEXT,
    account TEXT,
    account_guid TEXT,
    error INTEGER DEFAULT 0,
    date INTEGER,
    date_read INTEGER,
    date_delivered INTEGER,
    is_delivered INTEGER DEFAULT 0,
    is_finished INTEGER DEFAULT 0,
    is_emote INTEGER DEFAULT 0,
    is_from_me INTEGER DEFAULT 0,
    is_empty INTEGER DEFAULT 0,
    is_delayed INTEGER DEFAULT 0,
    is_auto_reply INTEGER DEFAULT 0,
    is_prepared INTEGER DEFAULT 0,
    is_read INTEGER DEFAULT 0,
    is_system_message INTEGER DEFAULT 0,
    is_sent INTEGER DEFAULT 0,
    has_dd_results INTEGER DEFAULT 0,
    is_service_message INTEGER DEFAULT 0,
    is_forward INTEGER DEFAULT 0,
    was_downgraded INTEGER DEFAULT 0,
    is_archive INTEGER DEFAULT 0,
    cache_has_attachments INTEGER DEFAULT 0,
    cache_roomnames TEXT,
    was_data_detected INTEGER DEFAULT 0,
    was_deduplicated INTEGER DEFAULT 0,
    is_audio_message INTEGER DEFAULT 0,
    is_played INTEGER DEFAULT 0,
    date_played INTEGER,
    item_type INTEGER DEFAULT 0,
    other_handle INTEGER DEFAULT 0,
    group_title TEXT,
    group_action_type INTEGER DEFAULT 0,
    share_status INTEGER DEFAULT 0,
    share_direction INTEGER DEFAULT 0,
    is_expirable INTEGER DEFAULT 0,
    expire_state INTEGER DEFAULT 0,
    message_action_type INTEGER DEFAULT 0,
    message_source INTEGER DEFAULT 0,
    associated_message_guid TEXT DEFAULT NULL,
    associated_message_type INTEGER DEFAULT 0,
    balloon_bundle_id TEXT DEFAULT NULL,
    payload_data BLOB,
    expressive_send_style_id TEXT DEFAULT NULL,
    destination_caller_id TEXT DEFAULT NULL,
    reply_to_guid TEXT DEFAULT NULL,
    thread_originator_guid TEXT DEFAULT NULL,
    date_retracted INTEGER DEFAULT 0,
    date_edited INTEGER DEFAULT 0,
    part_count INTEGER);
CREATE TABLE chat (
    ROWID INTEGER PRIMARY KEY AUTOINCREMENT,
    guid TEXT UNIQUE NOT NULL,
    style INTEGER,
    state INTEGER,
    account_id TEXT,
    chat_identifier TEXT,
    service_name TEXT,
    room_name TEXT,
    account_login TEXT,
    is_archived INTEGER DEFAULT 0,
    display_name TEXT,
    is_filtered INTEGER DEFAULT 0);
CREATE TABLE chat_handle_join (
    chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
    handle_id INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE,
    UNIQUE (chat_id, handle_id));
CREATE TABLE chat_message_join (
    chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
    message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE,
    message_date INTEGER DEFAULT 0);
CREATE INDEX message_idx_handle ON message (handle_id, date);
)sql";

// Filled and indexed once the messages are in: one pass and a few sorts cost far less than
// keeping a million random guids, and a join row per message, in order row by row. Each
// one-to-one chat has the ROWID of its handle.
constexpr char afterMessages[] = R"sql(
INSERT INTO chat_message_join (chat_id, message_id, message_date)
    SELECT handle_id, ROWID, coalesce(date, 0) FROM message WHERE handle_id != 0;
CREATE UNIQUE INDEX message_idx_guid ON message (guid);
CREATE UNIQUE INDEX chat_message_join_idx_chat_id_message_id
    ON chat_message_join (chat_id, message_id);
CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join (message_id);
)sql";

constexpr char insertHandle[] =
    "INSERT INTO handle (ROWID, id, country, service, uncanonicalized_id, person_centric_id)"
    " VALUES (?, ?, ?, ?, ?, NULL)";
constexpr char insertChat[] =
    "INSERT INTO chat (ROWID, guid, style, state, account_id, chat_identifier, service_name,"
    " account_login) VALUES (?, ?, 45, 3, ?, ?, ?, ?)";
constexpr char insertChatHandle[] = "INSERT INTO chat_handle_join VALUES (?, ?)";
// writeMessage() binds by position, so the two must change together. The literals 1 (is_finished)
// and 10 (version) take no parameter number: is_from_me is the fourteenth column but parameter 13,
// and part_count is parameter 18.
constexpr char insertMessage[] =
    "INSERT INTO message (ROWID, guid, text, handle_id, service, account, account_guid,"
    " attributedBody, date, date_read, date_delivered, is_delivered, is_finished, is_from_me,"
    " is_read, is_sent, cache_has_attachments, item_type, version, part_count)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 10, ?)";

// 2020-01-01 and 2025-01-01, in nanoseconds since 2001-01-01 UTC.
constexpr std::int64_t firstDate = 599529600LL * 1000000000LL;
// Only sets the average gap between messages in writeMessages(); it is no upper limit, and the
// last row may fall somewhat before or after it.
constexpr std::int64_t lastDate = 757382400LL * 1000000000LL;

constexpr std::string_view ownNumber = "+251911000001";
constexpr std::string_view ownEmail = "abebe.kebede@icloud.com";
// The prefixed forms go into chat.account_id and message.account, while the bare number and
// address above go into chat.account_login.
constexpr std::string_view smsAccount = "P:+251911000001";
constexpr std::string_view iMessageAccount = "E:abebe.kebede@icloud.com";

enum class RowKind {
    bankText,         // the text column, sometimes an attributedBody beside it
    bankBodyOnly,     // text NULL, the text only in attributedBody
    bankEmptyText,    // text empty or only NUL characters, attributedBody holds it
    bankUndated,      // date NULL
    unknownSender,    // SMS from the handle whose id is NULL
    personalReceived, // SMS from a person's phone number
    personalSent,     // SMS the user sent
    iMessage,         // service iMessage, either direction
    attachmentOnly,   // neither text nor attributedBody
    groupEvent,       // no handle, no text
    longNotice,       // attributedBody longer than 65535 bytes
};

struct KindWeight
{
    RowKind kind;
    int perThousand;
};

// The weights add up to 1000, the range kindOf() rolls in, so raising one means lowering another.
// longNotice has no weight because kindOf() places it by row number.
constexpr std::array<KindWeight, 10> kindWeights = {{
    {RowKind::bankText, 440},
    {RowKind::bankBodyOnly, 120},
    {RowKind::bankEmptyText, 10},
    {RowKind::bankUndated, 10},
    {RowKind::unknownSender, 10},
    {RowKind::personalReceived, 150},
    {RowKind::personalSent, 60},
    {RowKind::iMessage, 170},
    {RowKind::attachmentOnly, 25},
    {RowKind::groupEvent, 5},
}};

// The default 0 means "no handle": real ROWIDs start at 1, and the join rows are made only for
// messages whose handle_id is not 0.
struct Handle
{
    std::int64_t rowId = 0; // also the ROWID of its one-to-one chat
};

// A prepared insert used over and over: bind the parameters, numbered from 1, then call run(),
// which executes the row and makes the statement ready for the next. Text and blobs are bound
// without a copy, so the caller's buffers must stay alive and unchanged until run() returns.
class Statement
{
public:
    Statement(sqlite3 *connection, const char *text);

    void bind(int position, std::int64_t value);
    // A std::string or a literal converts equally well to this overload and to the optional one,
    // which makes the call ambiguous. That is why callers wrap such values in std::string_view.
    void bind(int position, std::string_view text);
    void bind(int position, const std::optional<std::string> &text);
    void bindBlob(int position, const QByteArray &blob);
    void bindNull(int position);
    void run();

private:
    void check(int result) const;

    sqlite3 *m_connection;
    SqliteStatement m_statement;
};

// Reads the connection's latest error, so it must be called before another SQLite call on that
// connection replaces the message.
[[noreturn]] void fail(sqlite3 *connection)
{
    throw DemoDatabaseError(std::string("cannot write the sample database: ")
                            + sqlite3_errmsg(connection));
}

void execute(sqlite3 *connection, const char *statements)
{
    if (sqlite3_exec(connection, statements, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(connection);
}

Statement::Statement(sqlite3 *connection, const char *text)
    : m_connection(connection)
{
    sqlite3_stmt *prepared = nullptr;
    // Preparing resolves table and column names, so the schema must already have been executed on
    // this connection.
    if (sqlite3_prepare_v2(connection, text, -1, &prepared, nullptr) != SQLITE_OK)
        fail(connection);
    m_statement.reset(prepared);
}

void Statement::check(int result) const
{
    if (result != SQLITE_OK)
        fail(m_connection);
}

void Statement::bind(int position, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement.get(), position, value));
}

// The explicit length keeps NUL characters inside the text, and an empty std::string still has a
// non-null data pointer, so it is stored as '' and not as NULL. bankEmptyText rows rely on both.
void Statement::bind(int position, std::string_view text)
{
    // The caller keeps the text alive until run().
    check(sqlite3_bind_text(m_statement.get(), position, text.data(), int(text.size()),
                            SQLITE_STATIC));
}

void Statement::bind(int position, const std::optional<std::string> &text)
{
    if (text)
        bind(position, std::string_view(*text));
    else
        bindNull(position);
}

void Statement::bindBlob(int position, const QByteArray &blob)
{
    check(sqlite3_bind_blob(m_statement.get(), position, blob.constData(), int(blob.size()),
                            SQLITE_STATIC));
}

void Statement::bindNull(int position)
{
    check(sqlite3_bind_null(m_statement.get(), position));
}

void Statement::run()
{
    if (sqlite3_step(m_statement.get()) != SQLITE_DONE)
        fail(m_connection);
    // A statement that has been stepped must be reset before it can be bound again. Resetting
    // keeps the old bindings, so they are cleared too; otherwise they would go on pointing at
    // buffers the caller is about to free.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
}

std::string guid(DemoRandom &random)
{
    // As separate statements the two draws have a fixed order. Written as arguments of one call
    // they could be evaluated in either order, and the seed would no longer settle the result.
    const std::uint64_t high = random.next();
    const std::uint64_t low = random.next();
    // 32 hex digits, 4 hyphens and the closing NUL make 37 characters.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// A made-up Ethiopian mobile number in one of the ways people store them.
std::string personalNumber(DemoRandom &random, int layout)
{
    std::string digits = "9";
    for (int index = 0; index < 8; ++index)
        digits += char('0' + random.below(10));
    const auto part = [&](std::size_t from, std::size_t length) {
        return digits.substr(from, length);
    };
    // With the digits 911234567 the layouts give "+251911234567", "+251 91 123 4567",
    // "+251-911-23-45-67", "0911 23 45 67" and "+251 (91) 123-4567". The digits are drawn before
    // the choice, so the layout does not affect how much randomness is used.
    switch (layout % 5) {
    case 0:
        return "+251" + digits;
    case 1:
        return "+251 " + part(0, 2) + " " + part(2, 3) + " " + part(5, 4);
    case 2:
        return "+251-" + part(0, 3) + "-" + part(3, 2) + "-" + part(5, 2) + "-" + part(7, 2);
    case 3:
        return "0" + part(0, 3) + " " + part(3, 2) + " " + part(5, 2) + " " + part(7, 2);
    default:
        return "+251 (" + part(0, 2) + ") " + part(2, 3) + "-" + part(5, 4);
    }
}

// Holds the generator, the four inserts and the pools that messages pick from. Call
// writeHandlesAndChats() once and then writeMessages(): until the first has run the pools are
// empty, and picking from an empty pool is invalid.
class Writer
{
public:
    Writer(sqlite3 *connection, quint32 seed);

    void writeHandlesAndChats();
    void writeMessages(int rows);

private:
    Handle addHandle(const std::optional<std::string> &id, std::string_view service);
    RowKind kindOf(int row, int rows);
    void writeMessage(RowKind kind, std::int64_t date);
    const std::string &pick(const std::vector<std::string> &texts)
    {
        return texts[m_random.below(texts.size())];
    }

    DemoRandom m_random;
    Statement m_handleInsert;
    Statement m_chatInsert;
    Statement m_chatHandleInsert;
    Statement m_messageInsert;

    std::vector<DemoSample> m_bankSamples;
    std::vector<Handle> m_bankHandles; // beside m_bankSamples
    std::vector<std::string> m_personalTexts;
    std::vector<Handle> m_personalHandles;
    std::vector<Handle> m_iMessageHandles;
    Handle m_unknownSender;
    // Built once and shared by the longNotice rows, which all carry the same text.
    std::string m_longNotice;
    std::int64_t m_nextHandle = 1;
    std::int64_t m_nextMessage = 1;
};

Writer::Writer(sqlite3 *connection, quint32 seed)
    : m_random(seed)
    , m_handleInsert(connection, insertHandle)
    , m_chatInsert(connection, insertChat)
    , m_chatHandleInsert(connection, insertChatHandle)
    , m_messageInsert(connection, insertMessage)
{}

// Adds a handle, its one-to-one chat and the row joining them, all under the same number. The bulk
// insert after the messages uses handle_id as chat_id, so the two numberings must not drift apart.
// Adding the same id and service twice breaks the UNIQUE constraint on handle.
Handle Writer::addHandle(const std::optional<std::string> &id, std::string_view service)
{
    const Handle handle{m_nextHandle};
    ++m_nextHandle;
    const bool isSms = service == "SMS";

    m_handleInsert.bind(1, handle.rowId);
    m_handleInsert.bind(2, id);
    m_handleInsert.bind(3, std::string_view("et"));
    m_handleInsert.bind(4, service);
    m_handleInsert.bind(5, id);
    m_handleInsert.run();

    // chat.guid is NOT NULL, so the sender without an id gets "SMS;-;unknown" here, while its
    // handle.id and chat_identifier stay NULL.
    const std::string chatGuid = std::string(service) + ";-;" + id.value_or("unknown");
    m_chatInsert.bind(1, handle.rowId);
    m_chatInsert.bind(2, std::string_view(chatGuid));
    m_chatInsert.bind(3, isSms ? smsAccount : iMessageAccount);
    m_chatInsert.bind(4, id);
    m_chatInsert.bind(5, service);
    m_chatInsert.bind(6, isSms ? ownNumber : ownEmail);
    m_chatInsert.run();

    m_chatHandleInsert.bind(1, handle.rowId);
    m_chatHandleInsert.bind(2, handle.rowId);
    m_chatHandleInsert.run();
    return handle;
}

void Writer::writeHandlesAndChats()
{
    for (const DemoSample &sample : demoSamples()) {
        // A sample from a personal number gives only its text to the personal pool; its sender is
        // dropped, and generated numbers take its place.
        if (SenderFilter::isPersonalNumber(QString::fromStdString(sample.sender))) {
            m_personalTexts.push_back(sample.text);
            continue;
        }
        m_bankSamples.push_back(sample);
    }
    for (const std::string_view text : personalTexts())
        m_personalTexts.emplace_back(text);

    // One handle per sender, in the order the senders first appear.
    std::vector<std::string> senders;
    std::vector<Handle> senderHandles; // beside senders
    for (const DemoSample &sample : m_bankSamples) {
        std::size_t index = 0;
        // Samples of one sender share a handle, which the UNIQUE constraint on handle requires.
        // m_bankHandles still gets one entry per sample, so the same index fits both lists.
        while (index < senders.size() && senders[index] != sample.sender)
            ++index;
        if (index == senders.size()) {
            senders.push_back(sample.sender);
            senderHandles.push_back(addHandle(sample.sender, "SMS"));
        }
        m_bankHandles.push_back(senderHandles[index]);
    }
    m_unknownSender = addHandle(std::nullopt, "SMS");
    // The index doubles as the layout, so the 24 numbers cycle through all five ways of writing
    // them.
    for (int index = 0; index < 24; ++index)
        m_personalHandles.push_back(addHandle(personalNumber(m_random, index), "SMS"));
    static constexpr std::array<std::string_view, 6> emails = {
        "tigist.alemu@icloud.com", "kebede.t@gmail.com", "almaz.bekele@me.com",
        "yonas@outlook.com",       "hanna.g@icloud.com", "dawit.m@mac.com"};
    for (const std::string_view email : emails)
        m_iMessageHandles.push_back(addHandle(std::string(email), "iMessage"));
    for (int index = 0; index < 6; ++index) {
        // Starting at 10000000 guarantees eight digits, so the number has nine after +251, like
        // those of personalNumber().
        const std::uint64_t number = 10000000 + m_random.below(90000000);
        m_iMessageHandles.push_back(addHandle("+2519" + std::to_string(number), "iMessage"));
    }
    // Names the sender of the first bank sample, and writeMessage() gives the long rows
    // m_bankHandles.front(), so notice and handle agree.
    m_longNotice = longBankNotice(m_bankSamples.front().sender);
}

RowKind Writer::kindOf(int row, int rows)
{
    // A few rows at fixed places hold the longest archived form; every seed has them.
    if (rows >= 8 && (row == rows / 4 || row == rows / 2 || row == rows * 3 / 4))
        return RowKind::longNotice;
    // Each weight is taken off the roll until it falls inside one: 565 less 440 is 125, less 120
    // is 5, which is below 10 and gives bankEmptyText. The final return is reached only if the
    // weights add up to less than 1000.
    int roll = int(m_random.below(1000));
    for (const KindWeight &weight : kindWeights) {
        if (roll < weight.perThousand)
            return weight.kind;
        roll -= weight.perThousand;
    }
    return RowKind::bankText;
}

// The switch decides handle, content and flags for the kind; the rest turns them into one row. An
// optional left empty becomes NULL in its column, so text and body also record which of the two
// columns carries the message.
void Writer::writeMessage(RowKind kind, std::int64_t date)
{
    std::optional<std::string> text;
    std::optional<std::string> body;
    Handle handle;
    bool isSms = true;
    bool fromMe = false;
    bool hasDate = true;
    bool attachment = false;
    std::int64_t itemType = 0;

    // Besides returning the text it sets the handle to the sample's sender, so a case that wants
    // another handle, such as unknownSender, must assign it afterwards. The row's date goes into
    // the text, so dates written there match the date column.
    const auto bankText = [&] {
        const std::size_t sample = m_random.below(m_bankSamples.size());
        handle = m_bankHandles[sample];
        std::string made = sampleVariant(m_bankSamples[sample].text, m_random, ethiopianTime(date));
        if (m_random.chance(3, 100))
            made += "\n";
        return made;
    };

    switch (kind) {
    case RowKind::bankText:
        text = bankText();
        if (m_random.chance(5, 100))
            body = text;
        break;
    case RowKind::bankBodyOnly:
        body = bankText();
        break;
    case RowKind::bankEmptyText:
        body = bankText();
        // Both forms are non-NULL, so a reader that only checks the text column for NULL would
        // miss the body.
        text = m_random.chance(1, 2) ? std::string() : std::string(2, '\0');
        break;
    case RowKind::bankUndated:
        text = bankText();
        // Only the column becomes NULL; the text has already been made with the row's date.
        hasDate = false;
        break;
    case RowKind::unknownSender:
        text = bankText();
        handle = m_unknownSender;
        break;
    case RowKind::personalReceived:
    case RowKind::personalSent:
        handle = m_personalHandles[m_random.below(m_personalHandles.size())];
        text = withRandomDigits(pick(m_personalTexts), m_random);
        fromMe = kind == RowKind::personalSent;
        break;
    case RowKind::iMessage:
        isSms = false;
        handle = m_iMessageHandles[m_random.below(m_iMessageHandles.size())];
        fromMe = m_random.chance(2, 5);
        if (m_random.chance(1, 4))
            body = withRandomDigits(pick(m_personalTexts), m_random);
        else
            text = withRandomDigits(pick(m_personalTexts), m_random);
        break;
    case RowKind::attachmentOnly:
        isSms = m_random.chance(1, 2);
        handle = isSms ? m_personalHandles[m_random.below(m_personalHandles.size())]
                       : m_iMessageHandles[m_random.below(m_iMessageHandles.size())];
        attachment = true;
        break;
    case RowKind::groupEvent:
        isSms = false;
        // With handle_id 0 the row gets no entry in chat_message_join.
        handle = Handle{}; // no handle: the event belongs to a group chat
        itemType = 1;
        break;
    case RowKind::longNotice:
        handle = m_bankHandles.front();
        body = m_longNotice;
        break;
    }

    // Declared outside the branch because the blob is bound without a copy and must live until
    // run().
    QByteArray archive;
    if (body)
        archive = archivedText(*body);
    // The chance is drawn only for received messages, as && skips it for sent ones, so sent rows
    // use one draw fewer here.
    const bool isRead = !fromMe && m_random.chance(19, 20);
    const std::int64_t readAfter = std::int64_t(m_random.below(3600)) * 1000000000LL;
    const std::string messageGuid = guid(m_random);
    const std::int64_t rowId = m_nextMessage++;

    Statement &insert = m_messageInsert;
    insert.bind(1, rowId);
    insert.bind(2, std::string_view(messageGuid));
    insert.bind(3, text);
    insert.bind(4, handle.rowId);
    insert.bind(5, std::string_view(isSms ? "SMS" : "iMessage"));
    insert.bind(6, isSms ? smsAccount : iMessageAccount);
    insert.bind(7, std::string_view(isSms ? "8E1C2F5A-0B1D-4E6A-9C3B-5D7F1A2B3C4D"
                                          : "2A9B7C4D-6E1F-4A3B-8C5D-0E7F9A1B2C3D"));
    if (body)
        insert.bindBlob(8, archive);
    else
        insert.bindNull(8);
    if (hasDate)
        insert.bind(9, date);
    else
        insert.bindNull(9);
    // A read message is read less than an hour after its date. A sent one is delivered within a
    // minute, since 3599 seconds divided by 60 is just under 60. Zero is stored where no such time
    // applies, including undated rows.
    insert.bind(10, isRead && hasDate ? date + readAfter : 0);
    insert.bind(11, fromMe && hasDate ? date + readAfter / 60 : 0);
    insert.bind(12, std::int64_t(1));
    insert.bind(13, std::int64_t(fromMe));
    insert.bind(14, std::int64_t(isRead));
    insert.bind(15, std::int64_t(fromMe));
    insert.bind(16, std::int64_t(attachment));
    insert.bind(17, itemType);
    insert.bind(18, std::int64_t(1));
    insert.run();
}

void Writer::writeMessages(int rows)
{
    // A gap is drawn from 0 to twice the average, so dates never go backwards but may repeat. For
    // 1000 rows the 157852800 seconds give an average of about 1.8 days and gaps of up to about
    // 3.7. The test for zero rows avoids a division by zero.
    const std::uint64_t averageGap = rows > 0 ? std::uint64_t(lastDate - firstDate) / rows : 0;
    std::int64_t date = firstDate;
    for (int row = 0; row < rows; ++row) {
        date += std::int64_t(m_random.below(2 * averageGap + 1));
        writeMessage(kindOf(row, rows), date);
    }
}

// The ".part" name is known in advance, so whatever stands there may have been planted; a link
// would have SQLite write into its target. The entry is removed and an empty file made anew,
// failing rather than following anything that appears in between.
void createFresh(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // unlink() removes a link itself and not its target. ENOENT only means that there was nothing
    // to remove.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw DemoDatabaseError("cannot remove " + path.toStdString() + ": "
                                + std::strerror(errno));
    const int descriptor =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        throw DemoDatabaseError("cannot create the sample database: "
                                + std::string(std::strerror(errno)));
    ::close(descriptor);
}

void writeDatabase(const QString &path, int rows, quint32 seed)
{
    createFresh(path);
    sqlite3 *opened = nullptr;
    // SQLite opens the empty file just made as a new database; it neither creates another
    // nor follows a link that took its place.
    const int result = sqlite3_open_v2(
        QFile::encodeName(path).constData(), &opened,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes ownership before the result is checked, because SQLite usually hands back a connection
    // even when opening fails, and that one must be closed as well. The pointer is null only when
    // there was no memory for it, and then there is no connection to ask for a message.
    SqliteConnection connection(opened);
    if (result != SQLITE_OK) {
        if (!connection)
            throw DemoDatabaseError(std::string("cannot create the sample database: ")
                                    + sqlite3_errstr(result));
        fail(opened);
    }
    // Built in one transaction into a file nobody else sees yet, so neither a journal nor
    // syncing buys anything: a run that fails or is killed leaves only the ".part" file.
    execute(opened, "PRAGMA page_size = 4096;"
                    "PRAGMA journal_mode = OFF;"
                    "PRAGMA synchronous = OFF;"
                    "PRAGMA locking_mode = EXCLUSIVE;"
                    "PRAGMA cache_size = -131072;"
                    "PRAGMA temp_store = MEMORY;");
    execute(opened, "BEGIN");
    execute(opened, schema);
    {
        // The inner block destroys the Writer, and with it the prepared statements, before the
        // close below; sqlite3_close() reports SQLITE_BUSY while any remain.
        Writer writer(opened, seed);
        writer.writeHandlesAndChats();
        writer.writeMessages(rows);
    }
    execute(opened, afterMessages);
    execute(opened, "COMMIT");
    // Closed by hand so that a failure is reported before write() renames the file. A failed close
    // leaves the connection open, so fail() can still read its message; after a successful one,
    // release() prevents a second close.
    if (sqlite3_close(opened) != SQLITE_OK)
        fail(opened);
    (void)connection.release(); // already closed
}

} // namespace

void write(const QString &path, int rows, quint32 seed, bool replace)
{
    if (rows < 0)
        throw DemoDatabaseError("the number of rows cannot be negative");
    const QFileInfo target(path);
    // A folder is refused even with replace set, as a file cannot be renamed over it.
    if (target.isDir())
        throw DemoDatabaseError(path.toStdString() + " is a folder");
    if (target.exists() && !replace)
        throw DemoDatabaseError(path.toStdString() + " already exists");

    // A run that is killed leaves at most this file behind, never a half database under the
    // final name.
    const QString partPath = target.absoluteFilePath() + QStringLiteral(".part");
    try {
        writeDatabase(partPath, rows, seed);
    } catch (...) {
        // By now unwinding has closed the connection, so the partial file can go before the error
        // is passed on.
        QFile::remove(partPath);
        throw;
    }
    // std::rename() replaces an existing target in one step, which QFile::rename() refuses to do.
    // The partial file lies in the same folder, so the move stays within one file system.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        QFile::remove(partPath);
        throw DemoDatabaseError("cannot move the sample database to " + path.toStdString());
    }
}

namespace {

// Set once temporaryCopyPath() has its path, which asking for it would otherwise make.
std::atomic<bool> temporaryCopyPathMade = false;

} // namespace

QString temporaryCopyPath()
{
    static const QString path = [] {
        // Created with owner-only access and removed when the process ends.
        static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/korvis-demo-XXXXXX"));
        if (!folder.isValid())
            throw DemoDatabaseError("cannot make a temporary folder: "
                                    + folder.errorString().toStdString());
        static const TerminationCleanup::FolderRegistration cleanup(
            folder.path(), {QStringLiteral("chat.db"), QStringLiteral("chat.db.part")});
        temporaryCopyPathMade = true;
        return folder.filePath(QStringLiteral("chat.db"));
    }();
    return path;
}

bool isTemporaryCopyPath(const QString &path)
{
    return temporaryCopyPathMade && path == temporaryCopyPath();
}

QString temporaryCopy()
{
    // The database is written on the first call only. If write() throws, path stays uninitialised
    // and the next call tries again; replace is true, so a file already at that path does not stop
    // it.
    static const QString path = [] {
        const QString file = temporaryCopyPath();
        write(file, defaultRows, defaultSeed, true);
        return file;
    }();
    return path;
}

} // namespace korvis::DemoDatabase
