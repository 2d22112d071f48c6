/*
 * Runs a SendController from start to finish, failure, expiry or stop, and checks the steps it
 * announces, the texts in its state, and that its server's port is closed afterwards. Starter
 * supplies the function that the controller calls to begin a session, and the fixture's
 * controller() joins the two and records the announced steps. Starter's settings are read when
 * that function runs, so a test sets them before start(). Steps arrive through the event loop, so
 * the tests wait for a step before they look at what it carries.
 */
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFutureWatcher>
#include <QPromise>
#include <QTcpServer>

#include "../transfer/phone_request.h"
#include "app/send_controller.h"
#include "offered_message.h"
#include "text/this_computer.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;
using Step = SendController::Step;

namespace {

const QString noNetworkText = u"This "_s + thisComputer()
                              + u" isn’t on a network. Connect it to the same Wi-Fi as "
                                "your iPhone, or save the messages to a file instead."_s;

// A port that nothing listens on now, for a session whose server a test wants to find again.
quint16 freePort()
{
    // Listening without a port number lets the system pick a free one. The probe closes as it goes
    // out of scope, which leaves that number for a session to bind.
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost));
    return probe.serverPort();
}

// Stands in for the session start: starts that a test settles by hand, or real sessions that
// serve 127.0.0.1 alone, on a port known beforehand. Keeps every bundle it was handed.
struct Starter
{
    TransferSessionStarter function()
    {
        // Captures the Starter itself, not its values, so each start sees the settings of that
        // moment. The Starter has to stay at its address for as long as a controller holds this
        // function.
        return [this](const PreparedBundle &bundle) {
            // Recorded before the branch, so a first entry here tells a waiting test that the
            // start was asked for, whichever kind it is.
            bundles.append(bundle.bytes);
            if (!real) {
                // Kept so that the future stays open until the test settles it: a QPromise
                // destroyed unfinished cancels its future.
                promises.push_back(std::make_shared<QPromise<TransferSessionPointer>>());
                promises.back()->start();
                return promises.back()->future();
            }
            TransferSession::Options options = localSessionOptions();
            options.bindPort = port;
            if (expiry)
                options.expiry = *expiry;
            QFuture<TransferSessionPointer> started = TransferSession::start(bundle, options);
            // Watched on the side: once the controller takes the session, the future no longer
            // says that it finished.
            auto *watcher = new QFutureWatcher<TransferSessionPointer>(watchers.get());
            // Connected before setFuture, so that even a start that has already ended is counted.
            QObject::connect(watcher, &QFutureWatcherBase::finished, [this] { ++realStartsEnded; });
            watcher->setFuture(started);
            return started;
        };
    }

    // Ends the latest hand-settled start with an exception; one must have been asked for already.
    // Setting the exception isn't enough, as the future only counts as finished after finish().
    void fail(std::exception_ptr failure)
    {
        promises.back()->setException(failure);
        promises.back()->finish();
    }

    bool real = false;
    quint16 port = freePort();
    // When empty, the expiry that localSessionOptions() gives stays in force.
    std::optional<std::chrono::milliseconds> expiry;
    QList<QByteArray> bundles;
    std::vector<std::shared_ptr<QPromise<TransferSessionPointer>>> promises;
    int realStartsEnded = 0;
    // Parent of the watchers, held by pointer because a QObject can't be moved while a Starter is
    // assigned over between cases. That assignment deletes the old parent, and its watchers with
    // it.
    std::unique_ptr<QObject> watchers = std::make_unique<QObject>();
};

// The tests keep their controller in a local variable, so it is destroyed before the starter and
// the list that its callbacks refer to.
class SendControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // A controller over two bank messages and two that are never sent, whose every announced
    // step lands in `seen`.
    std::unique_ptr<SendController> controller()
    {
        auto made = std::make_unique<SendController>(scope, starter.function());
        // The raw pointer stays valid when the unique_ptr is returned, and the connection ends
        // with the controller, which is both sender and context.
        QObject::connect(made.get(), &SendController::changed, made.get(),
                         [this, sent = made.get()] { seen.append(sent->step()); });
        return made;
    }

    // Compares the current step only, so a step that the controller has already left isn't found.
    bool reaches(const SendController &send, Step step)
    {
        return waitUntil([&] { return send.step() == step; }, 20s);
    }

    // Whether the real start has ended and its server, up the moment it did, has been closed.
    bool startEndedAndClosed()
    {
        // The count has to come first: a port whose server isn't up yet looks just like one whose
        // server has closed.
        return waitUntil([&] { return starter.realStartsEnded == 1; }, 20s)
               && waitUntil([&] { return !listening(starter.port); });
    }

    Starter starter;
    QList<Step> seen;
    // Of these four, two end up in the bundle, with id 4 first. The last one's text is nothing but
    // white space.
    const QList<ScannedMessage> scope = {
        offeredMessage(4, MatchStatus::matched),
        offeredMessage(3, MatchStatus::unknownBank),
        offeredMessage(2, MatchStatus::unmatched),
        offeredMessage(1, MatchStatus::matched, u" \n "_s),
    };
};

} // namespace

TEST_F(SendControllerTest, StepsFollowTheStartAndTheSession)
{
    // One run: `act` takes over once the start was asked for, `seen` is the complete list of steps
    // announced by the time it returns, and `failureText` stays empty where none is expected.
    struct Case
    {
        const char *name;
        bool real; // a real session on 127.0.0.1 rather than a start settled by hand
        std::optional<std::chrono::milliseconds> expiry;
        std::function<void(SendController &)> act;
        QList<Step> seen;
        QString failureText;
    };
    // Generic so that make_exception_ptr gets the concrete type, on which the text depends: a
    // SocketException's message is shown after "Couldn’t start: ", while the other two kinds are
    // shown as they stand.
    const auto failWith = [this](auto failure) {
        return [this, failure](SendController &send) {
            starter.fail(std::make_exception_ptr(failure));
            EXPECT_TRUE(reaches(send, Step::failed));
        };
    };
    const Case cases[] = {
        {"no network",
         false,
         {},
         failWith(TransferException(noNetworkText)),
         {Step::starting, Step::failed},
         noNetworkText},
        {"port refused",
         false,
         {},
         failWith(SocketException(QAbstractSocket::AddressInUseError,
                                  u"The bound address is already in use"_s)),
         {Step::starting, Step::failed},
         u"Couldn’t start: The bound address is already in use"_s},
        {"certificate tool missing",
         false,
         {},
         failWith(std::runtime_error("Couldn't start /usr/bin/openssl: No such file")),
         {Step::starting, Step::failed},
         u"Couldn't start /usr/bin/openssl: No such file"_s},
        {"cancelled by its maker",
         false,
         {},
         [this](SendController &) {
             starter.promises.back()->future().cancel();
             starter.promises.back()->finish();
             // Lets the controller hear of the cancellation before the steps are compared; it is
             // expected to stay at starting.
             QCoreApplication::processEvents();
         },
         {Step::starting}},
        {"stopped while starting, then the start fails",
         false,
         {},
         [this](SendController &send) {
             // The controller is idle at once, and the failure that comes in afterwards must add
             // neither a step nor a text.
             send.stop();
             starter.fail(std::make_exception_ptr(TransferException(noNetworkText)));
             QCoreApplication::processEvents();
         },
         {Step::starting, Step::idle}},
        {"tried again after a failure",
         false,
         {},
         [this, failWith](SendController &send) {
             // Waits for the failed step, so the second start begins from there. This run hands
             // over two bundles, which the comparison of bytes below relies on.
             failWith(TransferException(noNetworkText))(send);
             send.start();
         },
         {Step::starting, Step::failed, Step::starting}},
        {"stopped while a real session starts",
         true,
         {},
         [this](SendController &send) {
             send.stop();
             EXPECT_TRUE(startEndedAndClosed());
         },
         {Step::starting, Step::idle}},
        {"the phone fetches and reports",
         true,
         {},
         [this](SendController &send) {
             ASSERT_TRUE(reaches(send, Step::waiting));
             // Fetching the bundle is what moves the session to delivered, and posting the result
             // is what finishes it.
             EXPECT_EQ(request(send.state().code.link, "GET /v1/bundle").status, 200);
             ASSERT_TRUE(reaches(send, Step::delivered));
             EXPECT_EQ(
                 request(send.state().code.link, "POST /v1/result", R"({"imported":3})").status,
                 204);
             ASSERT_TRUE(reaches(send, Step::finished));
         },
         {Step::starting, Step::waiting, Step::delivered, Step::finished}},
        {"the code expires",
         true,
         300ms,
         [this](SendController &send) { ASSERT_TRUE(reaches(send, Step::stopped)); },
         {Step::starting, Step::waiting, Step::stopped},
         u"The code expired."_s},
        {"stopped while serving",
         true,
         {},
         [this](SendController &send) {
             ASSERT_TRUE(reaches(send, Step::waiting));
             send.stop();
         },
         {Step::starting, Step::waiting, Step::idle}},
    };
    const auto followsTheSteps = [&](const Case &run) {
        // Assigned in place before the controller is made, as the start function refers to this
        // very object. The previous run's controller is gone by now.
        starter = Starter{.real = run.real, .expiry = run.expiry};
        seen.clear();
        const auto send = controller();
        EXPECT_EQ(send->step(), Step::idle);
        send->start();
        // Without this wait, `act` could reach for a promise that doesn't exist yet.
        ASSERT_TRUE(waitUntil([&] { return starter.bundles.size() == 1; }));
        run.act(*send);
        // Compared before the stop below, which may announce a step of its own.
        EXPECT_EQ(seen, run.seen);
        EXPECT_EQ(send->state().failureText, run.failureText);
        for (const QByteArray &bundle : starter.bundles)
            EXPECT_EQ(bundle, starter.bundles.first()) << "every start serves the same bytes";
        send->stop();
        EXPECT_FALSE(listening(starter.port));
    };
    for (const Case &run : cases) {
        SCOPED_TRACE(run.name);
        // A failed ASSERT returns from the lambda alone, so the remaining cases still run.
        followsTheSteps(run);
    }
}

// What the steps carry besides the step: the code and where it is served, the result.
TEST_F(SendControllerTest, ServingAndFinishedCarryWhatTheyShow)
{
    starter.real = true;
    const auto send = controller();
    EXPECT_EQ(send->sendable().count, 2);
    send->start();
    ASSERT_TRUE(reaches(*send, Step::waiting));
    // A copy, so that the link can be compared with the one in the state after the session has
    // finished.
    const SendController::State serving = send->state();
    EXPECT_TRUE(serving.code.link.startsWith(
        u"korvis-import://v1?h=127.0.0.1&p=%1&t="_s.arg(starter.port)));
    const QrCode linkSymbol = QrCode::encode(serving.code.link);
    // The sizes must agree before the loop, which uses one symbol's size to index both.
    ASSERT_EQ(serving.code.symbol.size(), linkSymbol.size());
    int differentModules = 0;
    for (int row = 0; row < linkSymbol.size(); ++row)
        for (int column = 0; column < linkSymbol.size(); ++column)
            differentModules +=
                serving.code.symbol.isDark(row, column) != linkSymbol.isDark(row, column);
    EXPECT_EQ(differentModules, 0) << "the symbol is the link's";
    EXPECT_EQ(serving.servingLine,
              u"Send to phone: serving 2 message(s) on 127.0.0.1:%1."_s.arg(starter.port));
    const nlohmann::json bundle = nlohmann::json::parse(starter.bundles[0].toStdString());
    ASSERT_EQ(bundle["messages"].size(), 2u);
    EXPECT_EQ(bundle["messages"][0]["id"], "4");

    // The bundle was never fetched over the network here: a result alone takes the session from
    // waiting to finished.
    EXPECT_EQ(request(serving.code.link, "POST /v1/result",
                      R"({"imported":12,"duplicates":3,"categorized":10,"placedByHabit":2})")
                  .status,
              204);
    ASSERT_TRUE(reaches(*send, Step::finished));
    EXPECT_EQ(send->state().resultText,
              u"Imported 12 transaction(s). Skipped 3 already in Korvis. 10 arrived categorized, "
              "2 put in the account you usually use."_s);
    EXPECT_EQ(send->state().resultLogLine, u"Phone imported 12, skipped 3 duplicate(s)."_s);
    EXPECT_EQ(send->state().code.link, serving.code.link);
}

// A start that ends after its controller is gone has nobody to serve: its server closes.
TEST_F(SendControllerTest, DestroyedWhileStartingLeavesNoServerBehind)
{
    starter.real = true;
    auto send = controller();
    send->start();
    // Makes sure that a real start is under way. Destroyed any earlier, the controller might never
    // have asked for one, and there would be no end to wait for.
    ASSERT_TRUE(waitUntil([&] { return starter.bundles.size() == 1; }));
    send.reset();
    EXPECT_TRUE(startEndedAndClosed());
}
