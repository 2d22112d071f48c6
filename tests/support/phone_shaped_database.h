/*
 * Builds an SQLite file laid out like a phone's message store and fills it with the rows a test
 * chooses. The writer creates both tables, then takes the messages in order, adding a handle row
 * at a sender's first message and a message row that points to it. No transaction spans the run,
 * so rows written before a failure stay in the file. Failures come out as std::runtime_error once
 * the connection is closed.
 */
#pragma once

#include <optional>
#include <stdexcept>

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

namespace korvis::testing {

// The message and handle tables as iOS 14's sms.db and macOS 11's chat.db declare them, column
// for column as public schema dumps of those systems list them (later systems add columns at
// the end; their indexes and triggers are left out). Unlike our sample database, handle.id is
// NOT NULL and every message has a unique guid, as a phone writes them.
inline constexpr char phoneSmsSchema[] = R"sql(
CREATE TABLE handle (
    ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT,
    service TEXT NOT NULL, uncanonicalized_id TEXT, person_centric_id TEXT,
    UNIQUE (id, service));
CREATE TABLE message (
    ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT,
    replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT,
    country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0,
    service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER,
    date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0,
    is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0,
    is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0, is_auto_reply INTEGER DEFAULT 0,
    is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,
    is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0,
    has_dd_results INTEGER DEFAULT 0, is_service_message INTEGER DEFAULT 0,
    is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0,
    is_archive INTEGER DEFAULT 0, cache_has_attachments INTEGER DEFAULT 0,
    cache_roomnames TEXT, was_data_detected INTEGER DEFAULT 0,
    was_deduplicated INTEGER DEFAULT 0, is_audio_message INTEGER DEFAULT 0,
    is_played INTEGER DEFAULT 0, date_played INTEGER, item_type INTEGER DEFAULT 0,
    other_handle INTEGER DEFAULT 0, group_title TEXT, group_action_type INTEGER DEFAULT 0,
    share_status INTEGER DEFAULT 0, share_direction INTEGER DEFAULT 0,
    is_expirable INTEGER DEFAULT 0, expire_state INTEGER DEFAULT 0,
    message_action_type INTEGER DEFAULT 0, message_source INTEGER DEFAULT 0,
    associated_message_guid TEXT DEFAULT NULL, associated_message_type INTEGER DEFAULT 0,
    balloon_bundle_id TEXT DEFAULT NULL, payload_data BLOB,
    expressive_send_style_id TEXT DEFAULT NULL,
    associated_message_range_location INTEGER DEFAULT 0,
    associated_message_range_length INTEGER DEFAULT 0, time_expressive_send_played INTEGER,
    message_summary_info BLOB DEFAULT NULL, ck_sync_state INTEGER DEFAULT 0,
    ck_record_id TEXT DEFAULT NULL, ck_record_change_tag TEXT DEFAULT NULL,
    destination_caller_id TEXT DEFAULT NULL, sr_ck_sync_state INTEGER DEFAULT 0,
    sr_ck_record_id TEXT DEFAULT NULL, sr_ck_record_change_tag TEXT DEFAULT NULL,
    is_corrupt INTEGER DEFAULT 0, reply_to_guid TEXT DEFAULT NULL, sort_id INTEGER DEFAULT 0,
    is_spam INTEGER DEFAULT 0, has_unseen_mention INTEGER DEFAULT 0,
    thread_originator_guid TEXT DEFAULT NULL, thread_originator_part TEXT DEFAULT NULL,
    syndication_ranges TEXT DEFAULT NULL, was_delivered_quietly INTEGER DEFAULT 0,
    did_notify_recipient INTEGER DEFAULT 0, synced_syndication_ranges TEXT DEFAULT NULL);
)sql";

// One SMS as a phone stores it; `date` is the column's value as it stands (seconds on older
// systems, nanoseconds since), `sender` the handle's id.
struct PhoneSms
{
    QString sender;
    // No value is stored as NULL, an empty text as an empty string, so a test can tell the two
    // apart.
    std::optional<QString> text;
    std::optional<qint64> date;
    // Sets only is_from_me; the message is still linked to the handle of `sender`.
    bool fromMe = false;
};

// Writes `messages` (ROWIDs 1, 2, … in order) into a new database at `path` with the phone's
// schema, one handle per sender.
inline void writePhoneShapedDatabase(const QString &path, const QList<PhoneSms> &messages)
{
    sqlite3 *connection = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &connection) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and that one has to be closed
        // too.
        sqlite3_close(connection);
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    // Always throws, so nothing after a call to it runs. Statements must be finalized beforehand,
    // since sqlite3_close refuses to close a connection that still has one.
    const auto fail = [&] {
        // Copied before closing, because the text belongs to the connection.
        const std::string reason = sqlite3_errmsg(connection);
        sqlite3_close(connection);
        throw std::runtime_error(reason);
    };
    // Runs both CREATE statements in one call. They fail if the file already has a table of either
    // name, so `path` should not name an earlier database.
    if (sqlite3_exec(connection, phoneSmsSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();

    // Maps each sender to the ROWID of its handle. A second handle row for the same sender would
    // break UNIQUE (id, service), as the service is SMS for all of them.
    QHash<QString, qint64> handles;
    qint64 rowId = 0;
    for (const PhoneSms &message : messages) {
        if (!handles.contains(message.sender)) {
            sqlite3_stmt *insert = nullptr;
            // If preparing fails, `insert` stays null, the step does not return SQLITE_DONE, and
            // the check below ends in fail().
            sqlite3_prepare_v2(connection,
                               "INSERT INTO handle (id, country, service) VALUES (?, 'et', 'SMS')",
                               -1, &insert, nullptr);
            const QByteArray id = message.sender.toUtf8();
            // The length is in UTF-8 bytes, not characters. SQLITE_TRANSIENT makes SQLite take its
            // own copy of the text.
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            const int result = sqlite3_step(insert);
            sqlite3_finalize(insert);
            if (result != SQLITE_DONE)
                fail();
            // Has to be read before the message row is inserted, which would replace this value
            // with its own ROWID.
            handles.insert(message.sender, sqlite3_last_insert_rowid(connection));
        }
        sqlite3_stmt *insert = nullptr;
        // The literals 'SMS', 1 and 1 take no parameter number, so the date is parameter 5 and
        // is_from_me is 6.
        sqlite3_prepare_v2(connection,
                           "INSERT INTO message (ROWID, guid, text, handle_id, service, date,"
                           " is_from_me, is_finished, is_delivered) VALUES (?, ?, ?, ?, 'SMS', ?,"
                           " ?, 1, 1)",
                           -1, &insert, nullptr);
        // Numbered here rather than by AUTOINCREMENT, so that ROWIDs follow the list; the guid
        // below uses the same number.
        sqlite3_bind_int64(insert, 1, ++rowId);
        // The row number, padded to 12 decimal digits, makes each guid unique as the schema
        // demands: row 1 gets C0FFEE00-0000-4000-8000-000000000001.
        const QByteArray guid = QStringLiteral("C0FFEE00-0000-4000-8000-%1")
                                    .arg(rowId, 12, 10, QLatin1Char('0'))
                                    .toLatin1();
        sqlite3_bind_text(insert, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        const QByteArray text = message.text ? message.text->toUtf8() : QByteArray();
        // A parameter left unbound is NULL, which is how an absent text is written; the date below
        // works the same way.
        if (message.text)
            sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        // The sender was added above if it was new, so this lookup does not fall back to 0.
        sqlite3_bind_int64(insert, 4, handles.value(message.sender));
        if (message.date)
            sqlite3_bind_int64(insert, 5, *message.date);
        sqlite3_bind_int64(insert, 6, message.fromMe ? 1 : 0);
        const int result = sqlite3_step(insert);
        // Finalized before the result is checked, so that the statement is released on both paths
        // and fail() can close the connection.
        sqlite3_finalize(insert);
        if (result != SQLITE_DONE)
            fail();
    }
    sqlite3_close(connection);
}

} // namespace korvis::testing
