/*
 * Checks that the label for reading a source and the first line logged by loading it use the same
 * name, and that a missing database is reported as chat.db only at the default path. Both tests
 * put a HomeIn in place before they ask for that path, then load through an AppModel from the
 * fixture and look at its summary or its activity.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/backup_messages.h"
#include "app/demo_database.h"
#include "app/source_name.h"
#include "app_model_fixture.h"
#include "messages/message_store.h"

using namespace korvis;
using namespace korvis::testing;

namespace {

// HOME set to a folder of the test's own for its life, so that chat.db's usual place is known
// to hold nothing, on a Mac too.
class HomeIn
{
public:
    explicit HomeIn(const QString &folder)
        : m_previous(qgetenv("HOME"))
    {
        qputenv("HOME", folder.toUtf8());
    }
    // Runs on an early return from a failed ASSERT too, so later tests get the old HOME back.
    ~HomeIn() { qputenv("HOME", m_previous); }
    // A copy would put the old HOME back while the original still needs the new one.
    HomeIn(const HomeIn &) = delete;
    HomeIn &operator=(const HomeIn &) = delete;

private:
    QByteArray m_previous;
};

class SourceNameTest : public AppModelTest
{
protected:
    // A database of one CBE message at `path`.
    static void writeDatabase(const QString &path)
    {
        // The folders come first, as the database file can't be created in one that doesn't exist.
        QDir().mkpath(QFileInfo(path).absolutePath());
        TestDatabase database(path);
        database.addMessage({1, database.addHandle(u"CBE"_s), u"paid 12"_s, {}, 0});
    }

    // The first line that a load of `source` logs.
    std::optional<QString> scanningLineOf(const MessageSource &source)
    {
        // Declared before the model, which is given a bare pointer to it, and so destroyed after
        // it.
        const std::unique_ptr<QSettings> settings = preferences();
        const std::unique_ptr<AppModel> appModel = model(settings.get());
        appModel->setSource(source);
        const std::optional<OperationSummary> loaded = loadToEnd(*appModel);
        // An empty optional equals no expected text, so the comparison fails instead of first()
        // being called on an empty list.
        if (!loaded || loaded->lines.isEmpty())
            return std::nullopt;
        return loaded->lines.first().message;
    }
};

} // namespace

TEST_F(SourceNameTest, TheReadLabelNamesWhatTheLoadSaysItScans)
{
    const HomeIn home(folder.filePath(u"home"_s));
    const QString copied = folder.filePath(u"copied/sms.db"_s);
    writeDatabase(copied);
    DemoDatabase::temporaryCopy();
    // The last two rows hold the same database, once as a path and once as bytes with a name, so
    // the name can't come from the content. The chat.db row has no file behind it, yet its
    // scanning line is still expected.
    const struct
    {
        const char *what;
        MessageSource source;
        QString label;
        QString scanning;
    } cases[] = {
        {"the sample", sampleSource(), u"Read sample data"_s, u"Scanning sample data…"_s},
        {"chat.db", MessageSource::databaseFile(MessageStore::defaultPath()), u"Read chat.db"_s,
         u"Scanning chat.db…"_s},
        {"a given file", MessageSource::databaseFile(copied), u"Read sms.db"_s,
         u"Scanning sms.db…"_s},
        {"a backup",
         MessageSource::databaseImage(backupSourceName(u"Abebe’s iPhone"_s),
                                      plainFileContent(copied)),
         u"Read Abebe’s iPhone (phone backup)"_s, u"Scanning Abebe’s iPhone (phone backup)…"_s},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(readLabel(sourceName(entry.source)), entry.label);
        EXPECT_EQ(scanningLineOf(entry.source), entry.scanning);
    }
}

TEST_F(SourceNameTest, OnlyChatDbAtItsUsualPlaceIsReportedMissingAsChatDb)
{
    const HomeIn home(folder.filePath(u"home"_s));
    // Both files are missing and both are called chat.db, so only the folder can tell them apart.
    const struct
    {
        const char *what;
        QString path;
        bool chatDbMissing;
    } cases[] = {
        {"chat.db's usual place", MessageStore::defaultPath(), true},
        {"another missing file", folder.filePath(u"elsewhere/chat.db"_s), false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        const std::unique_ptr<QSettings> settings = preferences();
        const std::unique_ptr<AppModel> appModel = model(settings.get());
        appModel->setDatabasePath(entry.path);
        loadToEnd(*appModel);
        const auto *failed = std::get_if<FailedActivity>(&appModel->activity());
        // get_if gives null for any other activity, so this has to hold before the flag is read.
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->chatDbMissing, entry.chatDbMissing);
    }
}
