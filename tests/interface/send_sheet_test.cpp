#include <memory>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

#include "../support/busy_pool.h"
#include "../transfer/phone_request.h"
#include "fake_dialogs.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/sheet_frame.h"
#include "interface/kit/surface.h"
#include "interface/qr_code_view.h"
#include "interface/send_sheet.h"
#include "text/this_computer.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A session as a test sees it: the sheet owns it, and it is gone once the sheet lets go.
using Session = QPointer<TransferSession>;

// Whether `session` serves no more: closed, or already deleted by its owner.
bool stopped(const Session &session)
{
    // The null test comes first: the pointer clears itself when the owner deletes the session, and
    // only a live session can be asked whether it is closed.
    return !session || session->isClosed();
}

const QString preparingText = u"Preparing a secure connection…"_s;
// Used from both sides: as the text of a failure that a test injects, and as what a real start
// without any address must come up with. It has to match the label to the letter, since labels are
// compared whole.
const QString noNetworkText = u"This "_s + thisComputer()
                              + u" isn’t on a network. Connect it to the same Wi-Fi as "
                                "your iPhone, or save the messages to a file instead."_s;

// Stands in for the session start: either real sessions that serve 127.0.0.1 only, or starts
// that a test settles by hand. Keeps every bundle and every start it handed out.
struct Starter
{
    // The returned function keeps a pointer to this object, so the object must outlive the sheets
    // that use it. Assigning a fresh Starter to the same variable keeps the address and only
    // resets the contents.
    TransferSessionStarter function()
    {
        return [this](const PreparedBundle &bundle) {
            bundles.append(bundle.bytes);
            gzipped.append(bundle.gzipped);
            // A start settled by hand is running but has no result, so the sheet stays in its
            // preparing state until the test sets an exception and finishes the promise. These
            // starts are not entered in the lists that session() reads.
            if (!real) {
                promises.push_back(std::make_shared<QPromise<TransferSessionPointer>>());
                promises.back()->start();
                return promises.back()->future();
            }
            TransferSession::Options options = localSessionOptions();
            // The current bundle is already in the list, so a size of 1 means the first start.
            // Later starts keep the usual expiry, which lets a renewed code live long enough to be
            // fetched.
            if (bundles.size() == 1 && firstExpiry)
                options.expiry = *firstExpiry;
            // Handed on through a promise of its own, so that the session is seen before the
            // sheet takes it.
            auto promise = std::make_shared<QPromise<TransferSessionPointer>>();
            promise->start();
            // Taken before anything is appended. The lists of starts, sessions, ports and settled
            // flags grow by one in each real start, so this index fits all of them. The callback
            // keeps the index and not a reference, because a later append may move the elements.
            const qsizetype index = starts.size();
            running.append(nullptr);
            ports.append(0);
            settled.append(false);
            // Owned by the watchers object, so replacing or destroying the Starter deletes the
            // watcher too and its callback can't run later with an index into lists that were
            // emptied.
            auto *watcher = new QFutureWatcher<TransferSessionPointer>(watchers.get());
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                             [this, index, watcher, promise] {
                                 QFuture<TransferSessionPointer> started = watcher->future();
                                 try {
                                     // Doesn't block here, as the future has already finished. It
                                     // is called for its other effect, rethrowing the exception of
                                     // a failed start so that the handler below can pass it on.
                                     started.waitForFinished(); // throws what the start failed with
                                     TransferSessionPointer session = started.takeResult();
                                     // The session and its port are noted before the pointer is
                                     // moved into the promise. After the move the local pointer is
                                     // empty, and the sheet may close the session at any time.
                                     running[index] = session.get();
                                     ports[index] = session->port();
                                     promise->addResult(std::move(session));
                                 } catch (...) {
                                     promise->setException(std::current_exception());
                                 }
                                 // Needed after a result and after an exception alike, since the
                                 // promise's future ends only here.
                                 promise->finish();
                                 // Set last, so whoever waits for this flag finds the session and
                                 // port already recorded. After a failed start they remain null
                                 // and 0.
                                 settled[index] = true;
                             });
            // The future is set only after the signal is connected, so that a start which finishes
            // very quickly is not missed.
            watcher->setFuture(TransferSession::start(bundle, options));
            starts.append(promise->future());
            return starts.back();
        };
    }

    // The session of the `index`th real start, once it is running. (Its future tells nothing
    // once the sheet has taken the session out of it.)
    Session session(qsizetype index) const
    {
        // The range is tested first because the wait reads the flag at that index. The result is
        // null for a start that never happened, didn't settle in time or failed, and also for a
        // session that its owner has already deleted.
        if (index >= starts.size() || !waitUntil([&] { return settled[index]; }))
            return nullptr;
        return running[index];
    }

    bool real = true;
    // Shortens the life of the first real session only. Unset, the first one runs with the local
    // default as well.
    std::optional<std::chrono::milliseconds> firstExpiry;
    QList<QByteArray> bundles;
    QList<QByteArray> gzipped;
    QList<QFuture<TransferSessionPointer>> starts;
    QList<Session> running; // the session of each start, once it runs
    QList<quint16> ports;   // where each of them listened
    QList<bool> settled;    // whether each start has ended
    // Held through a pointer because a QObject can't be moved, while tests assign whole Starters.
    // Being declared after the lists, it is destroyed before them, and the callbacks that write to
    // them go with it.
    std::unique_ptr<QObject> watchers = std::make_unique<QObject>();
    std::vector<std::shared_ptr<QPromise<TransferSessionPointer>>> promises;
};

// A file that can't be opened gives a marker text and not an empty array, so a missing file is not
// mistaken for an empty one when contents are compared.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

ScannedMessage message(qint64 rowId, MatchStatus status, QDate day, QString body = u"Birr 1"_s)
{
    ScannedMessage scanned;
    scanned.rowId = rowId;
    scanned.sender = u"CBE"_s;
    scanned.body = std::move(body);
    scanned.receivedAt = QDateTime(day, QTime(12, 30));
    scanned.status = status;
    // Sender and default body are the same for every status, so a message counts as a bank message
    // by its status and bank id and not by its sender. For an unknown bank the id keeps its
    // default.
    if (status != MatchStatus::unknownBank)
        scanned.bankId = 1;
    return scanned;
}

// The sheet's widgets of one kind that show while the sheet does: its pages are built once,
// and those of other steps stay hidden.
template<typename Widget> QList<Widget *> shownChildren(const QWidget &sheet)
{
    // isVisibleTo asks whether the widget would show if the sheet did. It therefore still gives a
    // useful answer for a sheet that has been closed, as the closing tests need.
    QList<Widget *> shown;
    for (Widget *child : sheet.findChildren<Widget *>())
        if (child->isVisibleTo(&sheet))
            shown.append(child);
    return shown;
}

// What the sheet says now: every shown label's text (a paragraph as given), top to bottom.
QStringList shownTexts(const QWidget &sheet)
{
    QStringList texts;
    for (const QLabel *label : shownChildren<QLabel>(sheet)) {
        // A paragraph label is asked for the text it was given, because its own text() need not be
        // the same string and the expected texts are compared exactly.
        const auto *paragraph = qobject_cast<const ParagraphLabel *>(label);
        texts.append(paragraph ? paragraph->paragraph() : label->text());
    }
    return texts;
}

// True only if one label carries exactly this text. A part of a longer label doesn't count.
bool shows(const QWidget &sheet, const QString &text)
{
    return shownTexts(sheet).contains(text);
}

// Null when no shown button has this label. Tests use that to prove a button has gone, for example
// "Try again" once a retry is under way.
BarButton *buttonLabelled(const QWidget &sheet, const QString &label)
{
    for (BarButton *button : shownChildren<BarButton>(sheet))
        if (button->label() == label)
            return button;
    return nullptr;
}

// The code the sheet shows, or none.
QrCodeView *shownCode(const QWidget &sheet)
{
    // value(0) turns an empty list into a null pointer, where first() would not allow one.
    return shownChildren<QrCodeView>(sheet).value(0);
}

// The note beside "Save to file…", while there is one.
QLabel *saveNote(const QWidget &sheet)
{
    auto *note = sheet.findChild<QLabel *>(u"saveNote"_s);
    // A hidden note is reported as null, just like an absent one, so callers can compare with
    // nullptr to learn whether the user sees it.
    return note && note->isVisibleTo(&sheet) ? note : nullptr;
}

// Reads the colour actually painted in the bar's top left corner and not a property. Without a bar
// the colour is invalid and equals none of the palette's.
QColor statusTint(const QWidget &sheet)
{
    auto *bar = sheet.findChild<Surface *>(u"statusTint"_s);
    return bar ? bar->grab().toImage().pixelColor(0, 0) : QColor();
}

class SendSheetTest : public ViewFixture
{
protected:
    // The appearance is shared by the whole process, and the screenshot test forces it to dark.
    // Going back to light keeps later tests, which compare with the light palette, independent of
    // the order they run in.
    void TearDown() override { Appearance::instance().force(Brightness::light); }

    // Builds the sheet as the application would, with a controller it owns, and shows it without
    // blocking, so the test carries on beside it. The sheet refers to the fixture's dialogs and
    // starter, so it has to be destroyed before the fixture is.
    std::unique_ptr<SendToPhoneDialog> open(const QList<ScannedMessage> &messages)
    {
        auto sheet = std::make_unique<SendToPhoneDialog>(
            *model, std::make_unique<SendController>(messages, starter.function()), dialogs);
        sheet->show();
        return sheet;
    }

    // Whether the sheet has made its bundle and handed it to a start.
    bool startedWithBundle(qsizetype starts = 1) const
    {
        // Waits for the exact count, since the bundle reaches the starter only some time after the
        // sheet opens. A surplus start makes this fail as well.
        return waitUntil([&] { return starter.bundles.size() == starts; });
    }

    // The code the sheet shows once the session serves, or nothing.
    static QrCodeView *waitForCode(const QWidget &sheet)
    {
        // The outcome of the wait is dropped on purpose: after a timeout the lookup below simply
        // gives null, which callers assert on.
        waitUntil([&] { return shownCode(sheet) != nullptr; });
        return shownCode(sheet);
    }

    // The model lists its newest entry first, so the front of the list is the last one logged. An
    // empty log gives an empty string.
    QString lastLog() const
    {
        const QList<LogEntry> logs = model->logs();
        return logs.isEmpty() ? QString() : logs.first().message;
    }

    // Fits as long as the appearance is light. A test that forces another brightness has to look
    // up its palette itself.
    const LedgerPalette &palette = LedgerPalette::light();
    FakeDialogs dialogs;
    Starter starter;
    // Two bank messages, the later one first, and two that are never sent: a non-bank one and
    // a blank one.
    const QList<ScannedMessage> scope = {
        message(4, MatchStatus::matched, QDate(2025, 3, 7)),
        message(3, MatchStatus::unknownBank, QDate(2020, 1, 1)),
        message(2, MatchStatus::unmatched, QDate(2024, 1, 2)),
        message(1, MatchStatus::matched, QDate(2025, 1, 1), u" \n "_s),
    };
};

} // namespace

// Only rows 4 and 2 count. The dates run from row 2 to row 4; had the non-bank row 3 been counted,
// they would start in 2020. One message is parsed here, row 4, because row 1 is matched too but
// blank.
TEST_F(SendSheetTest, SummarisesWhatItSendsAndStartsAtOnce)
{
    starter.real = false;
    const auto sheet = open(scope);
    EXPECT_TRUE(shows(*sheet, u"2 bank messages from 02 Jan 2024 to 07 Mar 2025 (1 parsed here). "
                              "Korvis parses them again on the phone and skips anything it "
                              "already has, so overlapping dates are safe."_s));
    EXPECT_TRUE(shows(*sheet, preparingText));
    EXPECT_EQ(statusTint(*sheet), palette.inkMuted);
    EXPECT_TRUE(buttonLabelled(*sheet, u"Save to file…"_s)->isEnabled());
    // The checks above hold as soon as the sheet is open, so they come before this wait. The
    // bundle itself arrives later.
    ASSERT_TRUE(startedWithBundle());
    const nlohmann::json bundle = nlohmann::json::parse(starter.bundles[0].toStdString());
    EXPECT_EQ(bundle["messages"].size(), 2u);
    // Ids are row ids written as strings, and the order of the messages given to the sheet is
    // kept.
    EXPECT_EQ(bundle["messages"][0]["id"], "4");
    EXPECT_EQ(bundle["messages"][1]["id"], "2");
    EXPECT_EQ(gunzip(starter.gzipped[0]), starter.bundles[0]);
}

// Half a million messages take seconds to encode and compress. The window's thread goes on
// meanwhile: the sheet says that it prepares, and a file chosen now is written once the bundle
// is there.
TEST_F(SendSheetTest, PreparesTheBundleOffTheWindowThread)
{
    starter.real = false;
    // Has to exist before the sheet opens. Otherwise the bundle could be finished before the
    // checks below look at the preparing state.
    BusyPool pool;
    const auto sheet = open(scope);
    const QString path = folder.filePath(u"early.json"_s);
    dialogs.saveAnswers = {path};
    QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);
    // Gives everything already queued for the window's thread its turn, so a bundle or file made
    // there would show up in the next checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(*sheet, preparingText));
    EXPECT_TRUE(starter.bundles.isEmpty()) << "the bundle was made on the window's thread";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(saveNote(*sheet), nullptr);

    pool.release();
    ASSERT_TRUE(startedWithBundle());
    // The note appears when the save has ended, so the file is compared only after it.
    ASSERT_TRUE(waitUntil([&] { return saveNote(*sheet) != nullptr; }));
    EXPECT_EQ(contentOf(path), starter.bundles[0]);
    EXPECT_EQ(saveNote(*sheet)->text(), path);
}

// The single message is not from a bank. The start still goes ahead, with an empty array under
// "messages" and not a missing or null one, while saving is disabled.
TEST_F(SendSheetTest, NothingToSendStillServesAnEmptyBundleButSavesNothing)
{
    starter.real = false;
    const auto sheet = open({message(3, MatchStatus::unknownBank, QDate(2020, 1, 1))});
    EXPECT_TRUE(shows(*sheet, u"Nothing to send — the current filters leave no bank messages."_s));
    EXPECT_FALSE(buttonLabelled(*sheet, u"Save to file…"_s)->isEnabled());
    ASSERT_TRUE(startedWithBundle());
    EXPECT_EQ(nlohmann::json::parse(starter.bundles[0].toStdString())["messages"],
              nlohmann::json::array());
}

TEST_F(SendSheetTest, FailedStartShowsWhyAndTriesAgainWithTheSameBundle)
{
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        QString shown;
    };
    // A transfer failure is shown in its own words, a socket failure gets "Couldn’t start: " in
    // front, and any other exception appears as its what() text, straight apostrophe included.
    const Case cases[] = {
        {"no network", std::make_exception_ptr(TransferException(noNetworkText)), noNetworkText},
        {"certificate tool",
         std::make_exception_ptr(TransferException(
             u"Couldn’t create a secure connection: req: Unknown option -sha256"_s)),
         u"Couldn’t create a secure connection: req: Unknown option -sha256"_s},
        {"socket",
         std::make_exception_ptr(SocketException(QAbstractSocket::AddressInUseError,
                                                 u"The bound address is already in use"_s)),
         u"Couldn’t start: The bound address is already in use"_s},
        {"anything else",
         std::make_exception_ptr(
             std::runtime_error("Couldn't start /usr/bin/openssl: No such file or directory")),
         u"Couldn't start /usr/bin/openssl: No such file or directory"_s},
    };
    // A failed ASSERT leaves only this lambda, so the remaining cases still run.
    const auto showsWhyAndTriesAgain = [&](const Case &failure) {
        // Resets the recorded bundles, so that the counts of 1 and 2 below hold for each case. It
        // must come before open(), which hands the starter to the new sheet.
        starter = Starter{.real = false};
        const auto sheet = open(scope);
        ASSERT_TRUE(startedWithBundle());
        starter.promises[0]->setException(failure.failure);
        starter.promises[0]->finish();
        ASSERT_TRUE(waitUntil([&] { return shows(*sheet, failure.shown); }));
        EXPECT_EQ(statusTint(*sheet), palette.caution);
        EXPECT_FALSE(shows(*sheet, preparingText));

        QTest::mouseClick(buttonLabelled(*sheet, u"Try again"_s), Qt::LeftButton);
        // Checked without a wait: the click itself must put the sheet back to preparing and take
        // the old failure and its button away.
        EXPECT_TRUE(shows(*sheet, preparingText));
        EXPECT_FALSE(shows(*sheet, failure.shown));
        EXPECT_EQ(buttonLabelled(*sheet, u"Try again"_s), nullptr);
        ASSERT_TRUE(waitUntil([&] { return starter.bundles.size() == 2; }));
        EXPECT_EQ(starter.bundles[1], starter.bundles[0]);
    };
    for (const Case &failure : cases) {
        SCOPED_TRACE(failure.name);
        showsWhyAndTriesAgain(failure);
    }
}

TEST_F(SendSheetTest, RealStartWithoutANetworkShowsWhy)
{
    // Built without open(), because this case needs its own start function: a real session start
    // whose address provider finds no address. It shows that the message injected by hand
    // elsewhere is the one a real start produces.
    auto sheet = std::make_unique<SendToPhoneDialog>(
        *model,
        std::make_unique<SendController>(scope,
                                         [](const PreparedBundle &bundle) {
                                             TransferSession::Options options;
                                             options.addressProvider = [] { return QStringList(); };
                                             return TransferSession::start(bundle, options);
                                         }),
        dialogs);
    sheet->show();
    EXPECT_TRUE(waitUntil([&] { return shows(*sheet, noNetworkText); }));
    EXPECT_NE(buttonLabelled(*sheet, u"Try again"_s), nullptr);
}

// The whole trip: the code, the phone's fetch over TLS, its results, and the end of the server
// when the sheet closes.
TEST_F(SendSheetTest, FollowsThePhoneFromCodeToResult)
{
    const auto sheet = open(scope);
    EXPECT_TRUE(shows(*sheet, preparingText));
    const QrCodeView *code = waitForCode(*sheet);
    ASSERT_NE(code, nullptr);
    const Session session = starter.session(0);
    ASSERT_TRUE(session);
    EXPECT_EQ(code->text(), session->link());
    EXPECT_EQ(code->size(), QSize(200, 200));
    EXPECT_FALSE(shows(*sheet, preparingText));
    EXPECT_TRUE(shows(*sheet, u"On your iPhone"_s));
    EXPECT_TRUE(shows(*sheet, u"1. Open Korvis → Tools → Import from Mac.\n2. Tap Scan code and "
                              "point it here.\n3. Review what’s new, then import."_s));
    EXPECT_EQ(lastLog(),
              u"Send to phone: serving 2 message(s) on 127.0.0.1:%1."_s.arg(session->port()));

    const HttpTestResponse fetched = request(code->text(), "GET /v1/bundle");
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(gunzip(fetched.body), starter.bundles[0]);
    EXPECT_TRUE(shows(*sheet, u"The phone has the messages. Review and import them there — the "
                              "result shows up here."_s));
    EXPECT_EQ(statusTint(*sheet), palette.inkMuted);

    // Copied while the session lives. The link is still needed for the results and, after the
    // sheet has closed, to find the port that must no longer listen.
    const QString link = session->link();
    struct Case
    {
        QByteArray result;
        QString shown;
        QString logged;
    };
    // A missing or null count is read as 0, as "duplicates" in the last two cases shows. The
    // clauses on possible duplicates and on the usual account appear only for counts above 0. The
    // last case also shows that the log counts plain duplicates only: 2 possible ones are skipped,
    // yet it says 0.
    const Case cases[] = {
        {R"({"imported":12,"duplicates":3,"possibleDuplicatesSkipped":0,"categorized":10,)"
         R"("placedByHabit":2})",
         u"Imported 12 transaction(s). Skipped 3 already in Korvis. 10 arrived categorized, 2 "
         "put in the account you usually use."_s,
         u"Phone imported 12, skipped 3 duplicate(s)."_s},
        {R"({"imported":5})",
         u"Imported 5 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s,
         u"Phone imported 5, skipped 0 duplicate(s)."_s},
        {R"({"imported":4,"duplicates":null,"possibleDuplicatesSkipped":2,"categorized":4})",
         u"Imported 4 transaction(s). Skipped 0 already in Korvis and 2 possible duplicate(s). "
         "4 arrived categorized."_s,
         u"Phone imported 4, skipped 0 duplicate(s)."_s},
    };
    // All results go to the same session, so a further result is accepted and replaces what the
    // sheet said before.
    for (const Case &posted : cases) {
        SCOPED_TRACE(posted.result.constData());
        EXPECT_EQ(request(link, "POST /v1/result", posted.result).status, 204);
        EXPECT_TRUE(waitUntil([&] { return shows(*sheet, posted.shown); }));
        EXPECT_EQ(statusTint(*sheet), palette.positive);
        EXPECT_EQ(lastLog(), posted.logged);
    }

    QTest::mouseClick(sheet->frame()->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // No wait here: closing the sheet must stop its server before the click returns.
    EXPECT_TRUE(stopped(session));
    EXPECT_FALSE(listening(portOf(link)));
}

TEST_F(SendSheetTest, EndedSessionOffersANewCodeFromAFreshSession)
{
    starter.firstExpiry = 300ms;
    const auto sheet = open(scope);
    ASSERT_NE(waitForCode(*sheet), nullptr);
    // Read before the first session runs out, since the session may be deleted after that.
    const QString oldLink = starter.session(0)->link();
    ASSERT_TRUE(waitUntil([&] { return shows(*sheet, u"The code expired."_s); }));
    EXPECT_EQ(statusTint(*sheet), palette.caution);
    EXPECT_EQ(shownCode(*sheet), nullptr);

    QTest::mouseClick(buttonLabelled(*sheet, u"New code"_s), Qt::LeftButton);
    EXPECT_TRUE(shows(*sheet, preparingText));
    const QrCodeView *code = waitForCode(*sheet);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(starter.bundles.size(), 2);
    EXPECT_EQ(starter.bundles[1], starter.bundles[0]);
    // The code goes from the sheet once the phone has fetched the bundle.
    const QString newLink = code->text();

    // The links are compared by their t and f values and not as a whole, because a different port
    // alone would also make them differ.
    const QUrlQuery before(QUrl(oldLink).query());
    const QUrlQuery after(QUrl(newLink).query());
    EXPECT_NE(after.queryItemValue(u"t"_s), before.queryItemValue(u"t"_s));
    EXPECT_NE(after.queryItemValue(u"f"_s), before.queryItemValue(u"f"_s));
    EXPECT_TRUE(stopped(starter.session(0)));
    EXPECT_EQ(request(newLink, "GET /v1/bundle").status, 200);
    // The system may give the new session the port of the old one. In that case something rightly
    // listens there, so the check applies only to different ports.
    if (portOf(oldLink) != portOf(newLink)) {
        EXPECT_FALSE(listening(portOf(oldLink)));
    }
}

TEST_F(SendSheetTest, ClosingWhileStartingLeavesNoServerBehind)
{
    struct Case
    {
        const char *name;
        // Takes the owning pointer by reference, because one of the cases destroys the sheet. Code
        // after the call must test the pointer before using it.
        std::function<void(std::unique_ptr<SendToPhoneDialog> &)> close;
    };
    const Case cases[] = {
        {"Done",
         [](auto &sheet) { QTest::mouseClick(sheet->frame()->doneButton(), Qt::LeftButton); }},
        {"Esc", [](auto &sheet) { QTest::keyClick(sheet.get(), Qt::Key_Escape); }},
        {"destroyed", [](auto &sheet) { sheet.reset(); }},
    };
    const auto leavesNoServer = [&](const Case &closing) {
        starter = Starter{};
        auto sheet = open(scope);
        ASSERT_TRUE(startedWithBundle());
        // Makes sure the case is the intended one: the sheet has to close while the start is still
        // pending, not after it has delivered a session.
        ASSERT_FALSE(starter.starts[0].isFinished());
        closing.close(sheet);
        if (sheet) {
            EXPECT_FALSE(sheet->isVisible());
        }

        // The start completes unwanted: its session is closed and let go at once.
        const Session session = starter.session(0);
        // Proves that a server really ran. A failed start would leave a null session, which counts
        // as stopped, and the checks below would pass without showing anything.
        ASSERT_NE(starter.ports[0], 0);
        EXPECT_TRUE(waitUntil([&] { return stopped(session); }));
        EXPECT_FALSE(listening(starter.ports[0]));
        if (sheet) {
            EXPECT_EQ(shownCode(*sheet), nullptr);
        }
        EXPECT_FALSE(lastLog().startsWith(u"Send to phone: serving"_s));
    };
    for (const Case &closing : cases) {
        SCOPED_TRACE(closing.name);
        leavesNoServer(closing);
    }
}

// Closed before its bundle is made, the sheet starts nothing once it is.
TEST_F(SendSheetTest, ClosingWhilePreparingStartsNothing)
{
    starter.real = false;
    BusyPool pool;
    auto sheet = open(scope);
    QTest::mouseClick(sheet->frame()->doneButton(), Qt::LeftButton);
    pool.release();
    // Nothing is expected to happen, so there is no condition to wait for. The workers are drained
    // first and their results delivered to this thread next; only then does an empty list mean
    // that no start was made.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(starter.bundles.isEmpty());
    EXPECT_FALSE(lastLog().startsWith(u"Send to phone: serving"_s));
}

TEST_F(SendSheetTest, SavesTheServedBundleUnderTodaysName)
{
    starter.real = false;
    const auto sheet = open(scope);
    ASSERT_TRUE(startedWithBundle());
    const QString path = folder.filePath(u"history.json"_s);
    // Two answers for three clicks: with none left, the third question counts as cancelled.
    dialogs.saveAnswers = {path, path};
    // A file already lies at the path, so the first save must replace foreign content and the
    // second the file of the first.
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older, longer file that is replaced as a whole");
    existing.close();

    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    for (int save = 0; save < 2; ++save) {
        // Both rounds log the same message, so the text can't tell whether the second save has
        // ended. One entry more than before the click can.
        const qsizetype logged = model->logs().size();
        QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);
        EXPECT_EQ(dialogs.saveQuestions.value(save), u"korvis-history-%1.json"_s.arg(today));
        ASSERT_TRUE(waitUntil([&] { return model->logs().size() == logged + 1; }));
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), starter.bundles[0]);
    // The bundle is first written under the name with ".tmp" added. A finished save must leave no
    // such file.
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
    const auto *note = saveNote(*sheet);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), path);
    EXPECT_EQ(lastLog(), u"Saved 2 message(s) to %1."_s.arg(path));

    // Cancelling keeps the note and logs nothing.
    const qsizetype logged = model->logs().size();
    QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);
    EXPECT_EQ(dialogs.saveQuestions.size(), 3);
    // A cancelled save gives no signal, so the pool and the event queue are emptied before
    // checking that note and log are unchanged.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(saveNote(*sheet)->text(), path);
    EXPECT_EQ(model->logs().size(), logged);
}

TEST_F(SendSheetTest, FailedSaveSaysWhyAndLogsAnError)
{
    starter.real = false;
    const auto sheet = open(scope);
    ASSERT_TRUE(startedWithBundle());
    // The folder doesn't exist, so already the temporary file can't be created. The note gives
    // just the reason, while the log names the full path, and the save must not create the folder.
    const QString path = folder.filePath(u"missing/history.json"_s);
    dialogs.saveAnswers = {path};
    QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return saveNote(*sheet) != nullptr; }));
    EXPECT_EQ(saveNote(*sheet)->text(), u"Couldn’t save: No such file or directory"_s);
    const LogEntry entry = model->logs().value(0);
    EXPECT_EQ(entry.level, LogLevel::error);
    EXPECT_EQ(entry.message, u"Save to file failed: Couldn't write %1.tmp: No such file or "
                             "directory"_s.arg(path));
    EXPECT_FALSE(QDir(folder.filePath(u"missing"_s)).exists());
    EXPECT_TRUE(buttonLabelled(*sheet, u"Save to file…"_s)->isEnabled());
}

// The sheet may close while its file is still being written: the file and its log line stay.
TEST_F(SendSheetTest, SaveUnderWayWhenTheSheetClosesStillEndsAndIsLogged)
{
    starter.real = false;
    auto sheet = open(scope);
    ASSERT_TRUE(startedWithBundle());
    const QString path = folder.filePath(u"history.json"_s);
    dialogs.saveAnswers = {path};
    // Taken only after the bundle is there, so that what waits in the pool is the write. The sheet
    // is then destroyed before the file has been started.
    BusyPool pool;
    QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);
    sheet.reset();

    pool.release();
    EXPECT_TRUE(waitUntil([&] { return lastLog() == u"Saved 2 message(s) to %1."_s.arg(path); }));
    EXPECT_EQ(contentOf(path), starter.bundles[0]);
}

// Each module a whole number of device pixels, dark ones black, the rest and the margin white.
TEST(QrPainterTest, PaintsEvenModulesOnWhite)
{
    // This test has no fixture to set up the application, so it does so itself.
    ensureWidgetApplication();
    const QrCode symbol = QrCode::encode(
        u"korvis-import://v1?h=192.168.1.20&p=54321&t=0123456789abcdefghijABCDEFGHIJ_-"
        "&f=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s);
    const QrPainter painter(symbol);
    for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        // The image is sized in device pixels, 300 by 300 at a ratio of 1.5, while painting below
        // uses logical coordinates. The fractional ratio is where modules of uneven width would
        // show.
        QImage image(QSize(200, 200) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        const QRectF area(12, 12, 176, 176);
        {
            QPainter canvas(&image);
            painter.paint(canvas, area);
        }
        const QRectF placed = QrPainter::symbolRect(symbol, area, ratio);
        // Back from logical to device pixels. Rounding only removes floating-point noise, as the
        // rectangle should already lie on whole pixels.
        const QRect device(QPointF(placed.topLeft() * ratio).toPoint(),
                           QSizeF(placed.size() * ratio).toSize());
        // The division drops any remainder, and the next check finds it: a width of 100 for 33
        // modules gives 3, and 3 times 33 is 99, not 100.
        const int module = device.width() / symbol.size();
        EXPECT_EQ(device.width(), module * symbol.size());
        EXPECT_TRUE(area.contains(placed));
        // Keeps a tiny but even symbol from passing: of the 176 available, more than 140.8 must be
        // used.
        EXPECT_GT(placed.width(), area.width() * 0.8);

        // Mismatches are counted and checked once, as a ratio of 3 alone means 360,000 pixels.
        int wrongPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at(x, y);
                // The bounds are tested first, so isDark is asked only about modules within the
                // symbol. It takes the row before the column; with modules 3 pixels wide, an
                // offset of 7 falls in module 2.
                const bool dark =
                    device.contains(at)
                    && symbol.isDark((y - device.top()) / module, (x - device.left()) / module);
                wrongPixels += image.pixelColor(at) != (dark ? Qt::black : Qt::white);
            }
        }
        EXPECT_EQ(wrongPixels, 0);
    }
}

// The same fixture under a suite name of its own, so that a test filter can pick or leave out the
// screenshots.
class SendSheetScreenshots : public SendSheetTest
{};

// Also writes the sheets as PNGs into $SCREENSHOTS_DIR when that is set, to look at: preparing,
// waiting for the phone, and finished.
TEST_F(SendSheetScreenshots, CodeStaysBlackOnWhiteInBothPalettes)
{
    const QString shots = qEnvironmentVariable("SCREENSHOTS_DIR");
    const auto shoot = [&](QWidget &sheet, const QString &name) {
        if (!shots.isEmpty())
            sheet.grab().save(QDir(shots).filePath(u"send-sheet-%1.png"_s.arg(name)));
    };
    const auto showsTheCode = [&](Brightness brightness, const QString &variant) {
        // Forced before the sheet is opened, so that the sheet is built and painted in this
        // brightness from the start.
        Appearance::instance().force(brightness);
        starter = Starter{};
        // Held in an optional so that it can be ended in the middle of the test: the sheet stays
        // at preparing for the first picture, and reset() then lets the bundle be made.
        std::optional<BusyPool> pool(std::in_place);
        const auto sheet = open(scope);
        QCoreApplication::processEvents();
        shoot(*sheet, u"preparing-"_s + variant);
        pool.reset();
        QrCodeView *code = waitForCode(*sheet);
        ASSERT_NE(code, nullptr);

        const QImage image = code->grab().toImage();
        // The area is the 200 pixel view less a margin of 12 on each side, at one device pixel per
        // logical one.
        const QRectF placed = QrPainter::symbolRect(code->symbol(), QRectF(12, 12, 176, 176), 1.0);
        // Pixels are judged by their centres, because a rectangle's contains() includes its edges.
        // With a right edge at 30, pixel 30 lies outside, yet 30 would count as inside; 30.5
        // doesn't.
        int darkInMargin = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkInMargin += !placed.contains(QPointF(x + 0.5, y + 0.5))
                                && image.pixelColor(x, y) != Qt::white;
        EXPECT_EQ(darkInMargin, 0);
        EXPECT_EQ(image.pixelColor(placed.toRect().topLeft()), Qt::black); // a finder pattern
        shoot(*sheet, u"waiting-"_s + variant);

        ASSERT_EQ(request(code->text(), "POST /v1/result",
                          R"({"imported":12,"duplicates":3,"categorized":10,"placedByHabit":2})")
                      .status,
                  204);
        // Looked up for the forced brightness, since the fixture's palette is the light one.
        const QColor positive = LedgerPalette::of(brightness).positive;
        EXPECT_TRUE(waitUntil([&] { return statusTint(*sheet) == positive; }));
        dialogs.saveAnswers = {folder.filePath(u"korvis-history.json"_s)};
        QTest::mouseClick(buttonLabelled(*sheet, u"Save to file…"_s), Qt::LeftButton);
        shoot(*sheet, u"finished-"_s + variant);
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString variant = brightness == Brightness::dark ? u"dark"_s : u"light"_s;
        SCOPED_TRACE(variant.toStdString());
        showsTheCode(brightness, variant);
    }
}
