/*
 * Checks that saving a bundle to a file does its work on a pool worker and gives the outcome back
 * on the calling thread through the event loop. The fixture starts a save and keeps what the
 * callback received; each test then pumps events until an outcome is there and looks at the file
 * on disk. The first test holds the workers back to prove where the write runs, and the second
 * goes through failures of the path and of the bundle itself.
 */
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "../support/busy_pool.h"
#include "../support/file_bytes.h"
#include "../transfer/https_test_client.h"
#include "app/bundle_file.h"
#include "app/send_controller.h"
#include "offered_message.h"
#include "transfer/import_bundle.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// What the context heard of a save, and on which thread.
struct Heard
{
    // Empty until the callback has run, which is how the tests tell a pending save from a finished
    // one.
    std::optional<BundleFileOutcome> outcome;
    QThread *thread = nullptr;
};

class BundleFileTest : public ::testing::Test
{
protected:
    // The tests pump events, which needs an application object to exist first.
    static void SetUpTestSuite() { ensureApplication(); }

    // Starts a save whose outcome lands in `heard`.
    void save(QFuture<PreparedBundle> bundle, const QString &path)
    {
        saveBundleFile(std::move(bundle), path, &context, [this](const BundleFileOutcome &outcome) {
            heard = {outcome, QThread::currentThread()};
        });
    }

    QTemporaryDir folder;
    QObject context;
    Heard heard;
    const QList<ScannedMessage> scope = {
        offeredMessage(3, MatchStatus::matched, u"Birr 1"_s),
        offeredMessage(2, MatchStatus::unknownBank, u"Hello"_s),
        offeredMessage(1, MatchStatus::unmatched, u"Birr 2"_s),
    };
};

} // namespace

// The window's saved file and the tool's `bundle --out` carry the same bytes, but for the
// moment each was made.
TEST_F(BundleFileTest, WritesWhatTheToolWritesOffTheCallersThread)
{
    const QString path = folder.filePath(u"korvis-history.json"_s);
    writeFile(path, "an older, longer file that is replaced as a whole");
    SendController send(scope);
    const QFuture<PreparedBundle> bundle = send.bundle();
    // The bundle is finished before the pool is blocked, so what waits below is the write alone.
    ASSERT_TRUE(waitForFuture(bundle));

    BusyPool pool;
    save(bundle, path);
    // Gives an outcome posted too early the chance to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard.outcome) << "the write did not wait for a worker";
    EXPECT_EQ(contentOf(path), "an older, longer file that is replaced as a whole");

    pool.release();
    ASSERT_TRUE(waitUntil([&] { return heard.outcome.has_value(); }));
    EXPECT_EQ(heard.thread, QThread::currentThread());
    EXPECT_EQ(heard.outcome->path, path);
    EXPECT_FALSE(heard.outcome->failure);
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));

    const QByteArray saved = contentOf(path);
    // The time of creation is read back from the saved file and used to encode the same scope
    // again; with that value equal, the two results can be compared byte for byte. Milliseconds
    // must survive the round trip.
    const QDateTime createdAt = QDateTime::fromString(
        QString::fromStdString(nlohmann::json::parse(saved.toStdString())["createdAt"]),
        Qt::ISODateWithMs);
    ASSERT_TRUE(createdAt.isValid());
    QByteArray tool;
    ImportBundle::encodeInPieces(scope, ImportBundle::localDeviceName(), createdAt,
                                 [&tool](const QByteArray &piece) { tool += piece; });
    EXPECT_EQ(saved, tool);
}

TEST_F(BundleFileTest, FailureSaysWhyOnTheCallersNextTurn)
{
    writeFile(folder.filePath(u"plain"_s), "a file where a folder should be");
    struct Case
    {
        const char *name;
        QString path;
        // When empty, the case saves a real bundle from the controller.
        std::optional<std::runtime_error> bundleFailure;
        QString reason;
        QString sentence;
    };
    const QString missing = folder.filePath(u"missing/history.json"_s);
    const QString underFile = folder.filePath(u"plain/history.json"_s);
    const QString fine = folder.filePath(u"history.json"_s);
    // The two path failures name the temporary file with its .tmp ending, while the bundle failure
    // names the target itself.
    const Case cases[] = {
        {"missing folder",
         missing,
         {},
         u"No such file or directory"_s,
         u"Couldn't write %1.tmp: No such file or directory"_s.arg(missing)},
        {"a file for a folder",
         underFile,
         {},
         u"Not a directory"_s,
         u"Couldn't replace %1.tmp: Not a directory"_s.arg(underFile)},
        {"no bundle", fine, std::runtime_error("out of memory"), u"out of memory"_s,
         u"Couldn’t prepare %1: out of memory"_s.arg(fine)},
    };
    // A failed ASSERT leaves only this lambda, so the loop below still runs the remaining cases.
    const auto saysWhy = [&](const Case &failing) {
        // Without this reset the outcome of the previous case would end the wait at once.
        heard = {};
        SendController send(scope);
        // This future has already failed when it is passed in, so the check after the call shows
        // that even then the outcome waits for a later turn of the event loop.
        save(failing.bundleFailure ? QtFuture::makeExceptionalFuture<PreparedBundle>(
                 std::make_exception_ptr(*failing.bundleFailure))
                                   : send.bundle(),
             failing.path);
        EXPECT_FALSE(heard.outcome) << "heard inside the call";
        ASSERT_TRUE(waitUntil([&] { return heard.outcome.has_value(); }));
        EXPECT_EQ(heard.thread, QThread::currentThread());
        ASSERT_TRUE(heard.outcome->failure);
        EXPECT_EQ(heard.outcome->failure->reason, failing.reason);
        EXPECT_EQ(heard.outcome->failure->sentence, failing.sentence);
        EXPECT_FALSE(QFile::exists(failing.path));
    };
    for (const Case &failing : cases) {
        SCOPED_TRACE(failing.name);
        saysWhy(failing);
    }
}
