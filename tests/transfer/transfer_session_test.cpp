/*
 * Checks the transfer session from the outside, over real TLS connections on loopback, and then
 * its parts on their own: the choice of addresses, the link, the token, the comparison of codes
 * and the request handler. The session tests follow one pattern: start, send requests, then
 * compare the status on the wire with the session's stage, result, count of wrong codes and list
 * of notifications. Client and server share one thread's event loop, so a test has to wait through
 * waitUntil() or exchange() for anything to happen. Timing tests shorten a single timeout and keep
 * the others well apart from it, so that the cause of a close is certain.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "fake_tool.h"
#include "https_test_client.h"
#include "text/this_computer.h"
#include "transfer/lan_addresses.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"
#include "transfer/transfer_link.h"
#include "transfer/transfer_request_handler.h"
#include "transfer/transfer_result_text.h"
#include "transfer/transfer_session.h"
#include "transfer_session_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

TEST_F(TransferSessionTest, LinkCarriesAddressesPortTokenAndFingerprint)
{
    start();
    // The pattern is anchored at both ends, so an added or reordered parameter fails here. The
    // comma between the two addresses must arrive encoded as %2C; the token is 32 URL-safe
    // characters and the fingerprint 64 lowercase hex digits, that is 32 bytes.
    static const QRegularExpression form(uR"(^korvis-import://v1\?h=192\.168\.1\.20%2C10\.0\.0\.5)"
                                         uR"(&p=(\d+)&t=([A-Za-z0-9_-]{32})&f=([0-9a-f]{64})$)"_s);
    const QRegularExpressionMatch match = form.match(session->link());
    ASSERT_TRUE(match.hasMatch()) << session->link().toStdString();
    EXPECT_EQ(match.captured(1).toUInt(), session->port());
    // The comparison above would also hold if the link and the session both said 0, so the port is
    // checked to be a real one as well.
    EXPECT_NE(session->port(), 0);
    EXPECT_EQ(match.captured(2), session->accessToken());
    EXPECT_EQ(match.captured(3), session->certificate().fingerprintHex);
    EXPECT_EQ(session->addresses(), QStringList({u"192.168.1.20"_s, u"10.0.0.5"_s}));
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_EQ(session->bundleBytes(), bundleText().toUtf8());
}

struct FetchCase
{
    const char *name;
    QByteArray target;
    QList<QByteArray> extraHeaders;
    bool gzip;
    // A default, so that a case names the header only when its spelling is what is being tested.
    QByteArray authorizationName = "Authorization";
};

TEST_F(TransferSessionTest, ServesTheBundleCompressedWhenAccepted)
{
    start();
    const FetchCase cases[] = {
        {"plain", "GET /v1/bundle", {}, false},
        {"gzip", "GET /v1/bundle", {"Accept-Encoding: gzip, deflate"}, true},
        {"query string ignored", "GET /v1/bundle?since=2024-01-01&x", {}, false},
        {"gzip refused", "GET /v1/bundle", {"Accept-Encoding: gzip;q=0, identity"}, false},
        {"header name in capitals", "GET /v1/bundle", {}, false, "AUTHORIZATION"},
    };
    const QByteArray bundle = bundleText().toUtf8();
    for (const FetchCase &fetchCase : cases) {
        SCOPED_TRACE(fetchCase.name);
        QList<QByteArray> headers = fetchCase.extraHeaders;
        // Built here instead of taken from `authorization`, because one case changes the spelling
        // of the header's name. Header names match in any case, while the word Bearer must be
        // spelled exactly, as the refused headers further down show.
        headers.append(fetchCase.authorizationName + ": Bearer " + token);
        const HttpTestResponse response = send(httpRequest(fetchCase.target, headers)).response;
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.headers.value("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(response.headers.value("connection"), "close");
        if (fetchCase.gzip) {
            EXPECT_EQ(response.headers.value("content-encoding"), "gzip");
            // Holds because the bundle repeats one message forty times; a text without repetition
            // could grow under gzip.
            EXPECT_LT(response.body.size(), bundle.size());
            EXPECT_EQ(gunzip(response.body), bundle);
        } else {
            EXPECT_FALSE(response.headers.contains("content-encoding"));
            EXPECT_EQ(response.body, bundle);
        }
    }
    // Five fetches leave the stage where the first one put it: delivering the bundle does not end
    // the session.
    EXPECT_EQ(session->stage(), TransferStage::delivered);
    // Every fetch notifies, the repeated ones too.
    EXPECT_EQ(notifications, QList<TransferStage>(std::size(cases), TransferStage::delivered));
}

// A body many times what a connection hands its socket at once goes out in pieces as the
// client reads; every piece arrives, plain or in the gzip form made ahead.
TEST_F(TransferSessionTest, ServesABundleOfManyMegabytesWhole)
{
    // 3 MiB of random bytes become 4 MiB of Base64 (4,194,304 characters). Random data keeps the
    // gzip form large too, so both rounds send megabytes; repetitive text would shrink to almost
    // nothing and the second round would test little.
    QByteArray random(3 * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    // Fills whole 32-bit words: the size must stay a multiple of 4, or the last bytes would be
    // left uninitialized.
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    // Base64 keeps it text, and leaves gzip a quarter to save.
    const QByteArray bundle = random.toBase64();
    start(loopbackOptions(), PreparedBundle::of(bundle));
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        QList<QByteArray> headers = {authorization};
        if (gzip)
            headers.append("Accept-Encoding: gzip");
        // Goes to exchange() directly because send() takes no time limit, and a body of this size
        // gets 20 seconds here.
        const HttpTestResponse response =
            exchange(port, fingerprint, httpRequest("GET /v1/bundle", headers), 20s).response;
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(gzip ? gunzip(response.body) : response.body, bundle);
    }
}

TEST_F(TransferSessionTest, AnswersEveryOtherRouteWith404)
{
    start();
    // Each target is one step away from a real route: another method, a slash at the end, a
    // capital letter. All carry the right token, so the 404 comes from the routing and not from a
    // refused code.
    for (const QByteArray target :
         {"HEAD /v1/bundle", "GET /v1/bundle/", "GET /v1/Bundle", "GET /v1/result",
          "POST /v1/bundle", "PUT /v1/result", "GET /"}) {
        EXPECT_EQ(status(httpRequest(target, {authorization})), 404) << target.constData();
    }
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_EQ(session->wrongCodes(), 0);
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(TransferSessionTest, TakesAnObjectAsTheResultAndIgnoresOtherJson)
{
    // The bodies that must change nothing come first, while the session has neither a result nor a
    // notification; after a real result the checks on them would prove less.
    start();
    // Valid JSON that is not an object is accepted and changes nothing.
    for (const QByteArray body : {"[1,2]", "  42 ", "null", "\"text\""}) {
        const HttpTestResponse response = send(post(body)).response;
        EXPECT_EQ(response.status, 204) << body.constData();
        EXPECT_TRUE(response.body.isEmpty());
    }
    // Bodies that are not UTF-8 JSON are bad requests.
    for (const QByteArray body :
         {"not json", "", "{\"imported\": 1", "{\"a\":\"\xff\"}", "{\"a\":\"\xed\xa0\x80\"}"}) {
        // The last two bodies are broken as text, not as JSON: the byte ff does not occur in
        // UTF-8, and ed a0 80 would encode a lone surrogate, which UTF-8 forbids. The message
        // prints hex because such bytes may not be printable.
        EXPECT_EQ(status(post(body)), 400) << body.toHex().constData();
    }
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_FALSE(session->result());
    EXPECT_TRUE(notifications.isEmpty());

    const char *posted = R"({"imported":12,"duplicates":3,"ratio":1.0})";
    ASSERT_EQ(status(post(posted)), 204);
    EXPECT_EQ(session->stage(), TransferStage::finished);
    ASSERT_TRUE(session->result());
    EXPECT_EQ(*session->result(), nlohmann::json::parse(posted));
    // The JSON library compares numbers by value, so 1 equals 1.0 and the comparison above would
    // miss a float that had turned into an integer. The type is therefore checked by itself.
    EXPECT_TRUE(session->result()->at("ratio").is_number_float());
    EXPECT_EQ(notifications, QList<TransferStage>({TransferStage::finished}));

    // A later fetch is still served but neither moves the stage back nor notifies.
    const HttpTestResponse again = send(get()).response;
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, bundleText().toUtf8());
    // The stage moves forward only: a fetch after the result does not turn finished back into
    // delivered.
    EXPECT_EQ(session->stage(), TransferStage::finished);
    EXPECT_EQ(notifications.size(), 1);

    // A second result replaces the first and notifies again.
    ASSERT_EQ(status(post(R"({"imported":5})")), 204);
    EXPECT_EQ(*session->result(), nlohmann::json::parse(R"({"imported":5})"));
    EXPECT_EQ(notifications,
              QList<TransferStage>({TransferStage::finished, TransferStage::finished}));
}

TEST_F(TransferSessionTest, TellsAClientThatWaitsToGoOnWithItsBody)
{
    start();
    const QByteArray body = R"({"imported":2})";
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    QByteArray received;
    bool bodySent = false;
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Sends the headers alone, declaring 14 bytes of body that are held back until the server asks
    // for them.
    QObject::connect(&socket, &QSslSocket::encrypted, [&] {
        socket.write("POST /v1/result HTTP/1.1\r\nHost: x\r\n" + authorization
                     + "\r\nExpect: 100-continue\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n");
    });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        received += socket.readAll();
        // The bytes may arrive in pieces, so they are gathered before the test for the interim
        // answer. `received` still starts with that answer when the final one comes, and
        // `bodySent` keeps the body from being written a second time.
        if (!bodySent && received.startsWith(interim)) {
            bodySent = true;
            socket.write(body);
        }
    });
    socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    // The server closes after its final answer. Had it waited in silence for the body, the idle
    // timeout would close the connection as well, and the check of `bodySent` below would tell the
    // two apart.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));

    ASSERT_TRUE(bodySent) << received.constData();
    // The interim answer is cut off first (25 bytes with its blank line), or its status of 100
    // would be parsed in place of the final one.
    EXPECT_EQ(parseResponse(received.mid(interim.size())).status, 204);
    EXPECT_EQ(session->stage(), TransferStage::finished);
}

// A client that waits for leave to send its body is told no at once when the body will not be
// taken: an interim "100 Continue" first would have it send a body that is never read.
TEST_F(TransferSessionTest, TellsAWaitingClientNoWithoutAskingForTheBody)
{
    start();
    QByteArray wrongToken = token;
    // Swaps the first character for another that is valid in a token, so the code is certain to
    // differ while its length and alphabet stay right.
    wrongToken[0] = wrongToken[0] == 'A' ? 'B' : 'A';
    const struct
    {
        const char *name;
        QByteArray authorization;
        QByteArray length;
        // The expected beginning of everything received. The first case declares 2 MiB, twice the
        // limit; the second declares a length that would be taken, so the code alone is the reason
        // for the refusal.
        QByteArray statusLine;
    } cases[] = {
        {"a declared body over the limit", authorization, "2097152", "HTTP/1.1 413 "},
        {"a wrong code", "Authorization: Bearer " + wrongToken, "14", "HTTP/1.1 401 "},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const HttpsExchange result =
            send("POST /v1/result HTTP/1.1\r\nHost: x\r\n" + test.authorization
                 + "\r\nExpect: 100-continue\r\nContent-Length: " + test.length + "\r\n\r\n");
        // Looks at the raw bytes, since a parsed response could hide an interim answer that came
        // before the final one.
        EXPECT_TRUE(result.received.startsWith(test.statusLine)) << result.received.constData();
        EXPECT_FALSE(result.received.contains("100 Continue")) << result.received.constData();
    }
    EXPECT_EQ(session->stage(), TransferStage::waiting);
}

TEST_F(TransferSessionTest, RefusesWhatIsNotExactlyTheBearerToken)
{
    start();
    QByteArray oneWrong = token;
    // Changes the last character, so a comparison that ended before the final place would let this
    // code through.
    oneWrong[oneWrong.size() - 1] = oneWrong.back() == 'A' ? 'B' : 'A';
    // These ten cases cost ten wrong codes in one session, and the twentieth would stop it.
    // Together with anything added here they have to stay below that number, or the checks at the
    // end fail.
    const QList<QList<QByteArray>> refused = {
        {},
        {"Authorization: bearer " + token},
        {"Authorization: Bearer  " + token},
        {"Authorization: Bearer " + oneWrong},
        {"Authorization: Bearer " + token + "x"},
        {"Authorization: Bearer " + token.left(31)},
        {"Authorization: Basic " + token},
        {"Authorization: " + token},
        {"Authorization: Bearer"},
        {"X-Authorization: Bearer " + token},
    };
    int expectedWrongCodes = 0;
    for (const QList<QByteArray> &headers : refused) {
        SCOPED_TRACE(headers.isEmpty() ? "no header" : headers.first().constData());
        // A declared body that never comes: a refusal must not wait for it.
        const QByteArray request = "POST /v1/result HTTP/1.1\r\nContent-Length: 100\r\n"
                                   + (headers.isEmpty() ? QByteArray() : headers.first() + "\r\n")
                                   + "\r\n";
        EXPECT_EQ(status(request), 401);
        // The count rises by exactly one for each refusal, a missing header included.
        EXPECT_EQ(session->wrongCodes(), ++expectedWrongCodes);
    }

    // The header twice, even with the right token both times, is a bad request, not a wrong code.
    EXPECT_EQ(status(httpRequest("GET /v1/bundle", {authorization, authorization})), 400);
    EXPECT_EQ(session->wrongCodes(), expectedWrongCodes);
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_FALSE(session->isClosed());
}

TEST_F(TransferSessionTest, StopsAtTheTwentiethWrongCodeOverItsWholeLife)
{
    start();
    const QByteArray wrong = httpRequest("GET /v1/bundle", {"Authorization: Bearer nope"});
    // Ten wrong codes here and nine after the valid fetch make 19, one short of the limit. If the
    // valid fetch reset the count, it would read 9 below.
    for (int index = 0; index < 10; ++index)
        ASSERT_EQ(status(wrong), 401);
    // A valid request in between does not reset the count.
    ASSERT_EQ(status(get()), 200);
    for (int index = 0; index < 9; ++index)
        ASSERT_EQ(status(wrong), 401);
    EXPECT_EQ(session->wrongCodes(), 19);
    EXPECT_EQ(session->stage(), TransferStage::delivered);
    EXPECT_FALSE(session->isClosed());
    // The nineteenth still leaves the server listening, which fixes the limit from below; the next
    // request fixes it from above.
    EXPECT_TRUE(listening(port));

    // The twentieth: its connection may be dropped before the 401 goes out.
    const HttpsExchange last = exchange(port, fingerprint, wrong);
    EXPECT_TRUE(last.closed);
    EXPECT_TRUE(last.response.status == 401 || last.response.status == 0);
    EXPECT_EQ(session->stage(), TransferStage::stopped);
    EXPECT_EQ(session->stopMessage(), wrongCodesText);
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(notifications.back(), TransferStage::stopped);
    EXPECT_FALSE(listening(port));
}

TEST_F(TransferSessionTest, ExpiryStopsEvenAFinishedSession)
{
    TransferSession::Options options = loopbackOptions();
    // Long enough for the post below to be answered first, and far shorter than the 10 seconds
    // that the test then waits.
    options.expiry = 1500ms;
    start(options);
    // An empty object is still an object, so it counts as a result and finishes the session.
    ASSERT_EQ(status(post("{}")), 204);
    ASSERT_EQ(session->stage(), TransferStage::finished);

    ASSERT_TRUE(waitUntil([&] { return session->stage() == TransferStage::stopped; }, 10s));
    EXPECT_EQ(session->stopMessage(), expiredText);
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(notifications,
              QList<TransferStage>({TransferStage::finished, TransferStage::stopped}));
    EXPECT_FALSE(listening(port));
}

TEST_F(TransferSessionTest, CloseDropsOpenConnectionsAndIsHarmlessTwice)
{
    TransferSession::Options options = loopbackOptions();
    // Must be shorter than the 1300 ms waited at the end, so that a timer still running after the
    // close would have fired by then.
    options.expiry = 1000ms;
    start(options);

    // A request in the middle of its headers when the session closes.
    QSslSocket midRequest;
    midRequest.setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(&midRequest, &QSslSocket::encrypted,
                     [&] { midRequest.write("GET /v1/bundle HTTP/1.1\r\nHost: x\r\n"); });
    midRequest.connectToHostEncrypted(u"127.0.0.1"_s, port);
    ASSERT_TRUE(waitUntil([&] { return midRequest.isEncrypted(); }));
    waitUntil([] { return false; }, 100ms); // lets the server read the partial request

    session->close();
    // One second is less than the idle timeout of 2 seconds set by loopbackOptions(), so the drop
    // can only come from close() and not from the connection having been silent too long.
    EXPECT_TRUE(
        waitUntil([&] { return midRequest.state() == QAbstractSocket::UnconnectedState; }, 1s));
    EXPECT_FALSE(listening(port));
    session->close();
    // Disposing after closing is allowed as well; TearDown will dispose this session once more.
    session->dispose();
    EXPECT_TRUE(session->isClosed());
    // Closing by the owner is not a stop: the stage stays where it was, there is no message to
    // show, and no listener is told. The stopped stage is for what ends the session from within,
    // such as expiry or too many wrong codes.
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_FALSE(session->stopMessage());

    // The expiry timer went with the close: nothing stops the session later.
    waitUntil([] { return false; }, 1300ms);
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(TransferSessionTest, LettingGoOfTheSessionClosesItOnTheNextTurnOfTheLoop)
{
    start();
    ASSERT_TRUE(listening(port));
    // Watches the object without keeping it alive: it turns null when the session is really
    // destroyed, which `session` can no longer show once it is reset.
    const QPointer<TransferSession> released = session.get();
    session.reset();
    EXPECT_TRUE(released) << "deleted later, never inside one of its own signals";
    // Runs the pending deletion here and now, without turning the whole event loop. Destroying the
    // session has to free its port too, since nobody called close().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(released);
    EXPECT_FALSE(listening(port));
}

// The owner may drop the session from a listener while a request is being answered: the
// session stays whole until that answer is over.
TEST_F(TransferSessionTest, AListenerMayLetGoOfTheSessionInsideItsOwnSignal)
{
    start();
    const QPointer<TransferSession> released = session.get();
    // Connected after the listener that start() added, and Qt calls listeners in the order they
    // were connected. The fixture's listener reads the stage through `session`, so it must run
    // before this one empties the pointer.
    QObject::connect(session.get(), &TransferSession::changed, [this] { session.reset(); });
    // The reply is left unchecked, because this test is about the life of the session; send()
    // would add expectations about the connection.
    exchange(port, fingerprint, get());
    EXPECT_FALSE(session);
    // The deletion waits for the event loop, which waitUntil() keeps turning.
    EXPECT_TRUE(waitUntil([&] { return released.isNull(); }));
    EXPECT_FALSE(listening(port));
}

TEST_F(TransferSessionTest, RefusesOversizedRequestsWithoutReadingThemWhole)
{
    start();
    // The declared length alone is refused: the body is never sent, so a server waiting for it
    // would answer nothing.
    const QByteArray hugeBody = "POST /v1/result HTTP/1.1\r\n" + authorization
                                + "\r\nContent-Length: 2097152\r\n\r\n{\"imported\":";
    EXPECT_EQ(status(hugeBody), 413);

    // The padding alone is 20 KiB, enough to pass the header limit although the token is right and
    // the route exists.
    const QByteArray hugeHeader =
        httpRequest("GET /v1/bundle", {authorization, "X-Padding: " + QByteArray(20 * 1024, 'p')});
    EXPECT_EQ(status(hugeHeader), 431);
    EXPECT_EQ(session->wrongCodes(), 0);

    // A body of exactly the limit is still taken.
    const QByteArray prefix = R"({"imported":1,"padding":")";
    const QByteArray suffix = R"("})";
    // The wrapping takes 25 + 2 bytes, so the padding is 1,048,576 − 27 = 1,048,549 bytes and the
    // whole body lands exactly on 1 MiB. One byte less would not show that the limit itself is
    // allowed.
    const QByteArray padding(1024 * 1024 - prefix.size() - suffix.size(), 'p');
    const QByteArray fullBody = prefix + padding + suffix;
    ASSERT_EQ(fullBody.size(), 1024 * 1024);
    EXPECT_EQ(status(post(fullBody)), 204);
    EXPECT_EQ(session->stage(), TransferStage::finished);
}

TEST_F(TransferSessionTest, ClosesConnectionsThatStall)
{
    TransferSession::Options options = loopbackOptions();
    // Short enough to keep the test quick. The lower bounds of 250 ms below sit a little under it,
    // because timers may fire slightly early; the upper bounds of 3 seconds leave room for a slow
    // computer.
    options.idleTimeout = 300ms;
    start(options);

    // Plain TCP that never starts the handshake.
    QTcpSocket silent;
    QElapsedTimer clock;
    clock.start();
    silent.connectToHost(u"127.0.0.1"_s, port);
    EXPECT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 3s));
    // Without a lower bound, a server that dropped the connection at once would pass as well.
    EXPECT_GE(clock.elapsed(), 250);

    // TLS set up, then nothing, or a request that never ends.
    for (const QByteArray &partial : {QByteArray(), QByteArray("GET /v1/bundle HTTP/1.1\r\nHo")}) {
        const HttpsExchange stalled = exchange(port, fingerprint, partial, 3s);
        EXPECT_TRUE(stalled.pinned);
        EXPECT_TRUE(stalled.closed);
        // A stalled client gets no answer, not even an error status: the connection is simply
        // closed.
        EXPECT_TRUE(stalled.received.isEmpty());
        EXPECT_GE(stalled.elapsedMs, 250);
    }

    // None of it counted or changed anything, and the phone's fetch still works.
    EXPECT_EQ(session->wrongCodes(), 0);
    EXPECT_EQ(status(get()), 200);
}

TEST_F(TransferSessionTest, FailsToStartWhenTheServerCannotBind)
{
    // A port already taken on the loopback address: binding fails.
    QTcpServer occupant;
    // Port 0 lets the system choose a free one. `occupant` has to outlive the attempt below, since
    // its destructor would free the port again.
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    TransferSession::Options options = loopbackOptions();
    options.bindPort = occupant.serverPort();
    QFuture<TransferSessionPointer> future = TransferSession::start(preparedBundle(), options);
    // A failed start finishes the future too, so this wait succeeds; the exception comes out at
    // takeResult(), on the test's own thread.
    ASSERT_TRUE(waitForFuture(future));
    try {
        future.takeResult();
        ADD_FAILURE() << "the session started";
    } catch (const SocketException &failure) {
        EXPECT_FALSE(failure.message().isEmpty());
    }
}

TEST(TransferSessionStartTest, NoUsableAddressFailsBeforeAnyCertificate)
{
    // This test does without the fixture, whose suite setup would have made the application
    // object.
    ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(u"openssl-ran"_s);
    TransferSession::Options options = loopbackOptions();
    // Stands in for openssl and leaves a file behind as proof that it ran, then fails. Nothing but
    // the missing file shows that the addresses were checked before a certificate was attempted.
    options.opensslPath =
        writeFakeTool(folder.path(), u"openssl"_s, "touch '" + marker.toUtf8() + "'\nexit 1\n");
    // Passes the real filter three addresses that it must all reject (loopback, IPv4 link-local
    // and IPv6 link-local), so the list comes out empty as on a computer without a network.
    options.addressProvider = [] {
        const auto up = QNetworkInterface::InterfaceFlags(QNetworkInterface::IsUp);
        return lanAddresses({
            {u"lo0"_s, QHostAddress(u"127.0.0.1"_s), up | QNetworkInterface::IsLoopBack},
            {u"en0"_s, QHostAddress(u"169.254.12.7"_s), up},
            {u"en0"_s, QHostAddress(u"fe80::1"_s), up},
        });
    };

    QFuture<TransferSessionPointer> future = TransferSession::start(preparedBundle(), options);
    ASSERT_TRUE(waitForFuture(future));
    try {
        future.takeResult();
        ADD_FAILURE() << "the session started";
    } catch (const TransferException &failure) {
        EXPECT_EQ(failure.message(),
                  u"This "_s + thisComputer()
                      + u" isn’t on a network. Connect it to the same Wi-Fi as your iPhone, "
                        "or save the messages to a file instead."_s);
    }
    // Gives a tool started in the background time to leave its file, so that its absence means
    // something.
    waitUntil([] { return false; }, 200ms);
    EXPECT_FALSE(QFile::exists(marker));
}

struct AddressCase
{
    const char *name;
    QList<InterfaceAddress> interfaces;
    QStringList expected;
};

InterfaceAddress up(const char *interfaceName, const char *address)
{
    // The flags matter: the case of the interface that is down has to write its entry out with
    // empty flags, because this helper would make it usable.
    return {QString::fromLatin1(interfaceName), QHostAddress(QString::fromLatin1(address)),
            QNetworkInterface::IsUp | QNetworkInterface::IsRunning};
}

TEST(LanAddressesTest, PutsEnInterfacesFirstAndKeepsFour)
{
    // Interfaces named en come first, and within both groups the given order stays: en1 before
    // en0, with no sorting by name or number. The cut to four comes after that ordering. With six
    // addresses, en2 is last in the input yet ends up third, and of the others only utun0 still
    // fits.
    const AddressCase cases[] = {
        {"en first",
         {up("utun2", "10.8.0.2"), up("bridge100", "192.168.64.1"), up("en0", "192.168.1.20")},
         {u"192.168.1.20"_s, u"10.8.0.2"_s, u"192.168.64.1"_s}},
        {"system order kept within a priority",
         {up("awdl0", "10.1.0.1"), up("en1", "10.2.0.1"), up("vnic0", "10.3.0.1"),
          up("en0", "10.4.0.1")},
         {u"10.2.0.1"_s, u"10.4.0.1"_s, u"10.1.0.1"_s, u"10.3.0.1"_s}},
        {"six qualifying, four kept",
         {up("utun0", "10.0.0.1"), up("en0", "10.0.0.2"), up("utun1", "10.0.0.3"),
          up("en1", "10.0.0.4"), up("bridge0", "10.0.0.5"), up("en2", "10.0.0.6")},
         {u"10.0.0.2"_s, u"10.0.0.4"_s, u"10.0.0.6"_s, u"10.0.0.1"_s}},
        {"loopback, link-local, IPv6 and down interfaces left out",
         {up("lo0", "127.0.0.1"),
          up("en0", "169.254.1.1"),
          up("en0", "fe80::1"),
          up("en0", "2001:db8::5"),
          {u"en5"_s, QHostAddress(u"10.9.9.9"_s), {}},
          up("en0", "192.168.1.20")},
         {u"192.168.1.20"_s}},
        {"nothing", {}, {}},
    };
    for (const AddressCase &addressCase : cases)
        EXPECT_EQ(lanAddresses(addressCase.interfaces), addressCase.expected) << addressCase.name;
}

TEST(TransferLinkTest, EncodesEveryValueAsAQueryComponent)
{
    EXPECT_EQ(transferLink({u"192.168.1.20"_s, u"10.0.0.5"_s}, 8443, u"ab-_9Z"_s, u"0f"_s),
              u"korvis-import://v1?h=192.168.1.20%2C10.0.0.5&p=8443&t=ab-_9Z&f=0f"_s);
    // A space becomes +, so a real + has to become %2B or the two could not be told apart when
    // read back. Other characters are encoded byte by byte in UTF-8: é gives the two bytes C3 A9.
    // Letters, digits and - . _ ~ pass unchanged.
    const std::pair<QString, QString> cases[] = {
        {u"AZaz09-._~"_s, u"AZaz09-._~"_s},
        {u"a b"_s, u"a+b"_s},
        {u"fe80::1/x?y=z&"_s, u"fe80%3A%3A1%2Fx%3Fy%3Dz%26"_s},
        {u"é+%"_s, u"%C3%A9%2B%25"_s},
        {u""_s, u""_s},
    };
    for (const auto &[value, encoded] : cases)
        EXPECT_EQ(encodeQueryComponent(value), encoded) << value.toStdString();
}

TEST(TransferTokenTest, IsThirtyTwoUrlSafeCharactersFreshEachTime)
{
    static const QRegularExpression urlSafe(u"^[A-Za-z0-9_-]{32}$"_s);
    QSet<QString> seen;
    for (int index = 0; index < 50; ++index) {
        const QString token = TransferSession::newToken();
        EXPECT_TRUE(urlSafe.match(token).hasMatch()) << token.toStdString();
        seen.insert(token);
    }
    // The set drops duplicates, so a size of 50 means that no token came twice.
    EXPECT_EQ(seen.size(), 50);
}

TEST(ConstantTimeEqualsTest, EqualOnlyForTheSameCodeUnits)
{
    // The unequal pairs differ in the first place, in the last, and in length alone, so a
    // comparison that skipped either end or stopped at the shorter text would be caught.
    EXPECT_TRUE(TransferRequestHandler::constantTimeEquals(u"abc", u"abc"));
    EXPECT_TRUE(TransferRequestHandler::constantTimeEquals(u"", u""));
    EXPECT_FALSE(TransferRequestHandler::constantTimeEquals(u"abc", u"xbc"));
    EXPECT_FALSE(TransferRequestHandler::constantTimeEquals(u"abc", u"abx"));
    EXPECT_FALSE(TransferRequestHandler::constantTimeEquals(u"abc", u"abcd"));
    // Latin-1 has neither of these characters, so a comparison that first replaced what Latin-1
    // lacks would see two equal texts.
    EXPECT_FALSE(TransferRequestHandler::constantTimeEquals(u"\u0101", u"\u0100"));
}

// Printing or copying a value recurses once per level, so the phone's result may not nest
// deeper than the server reads: a body of a few hundred kilobytes could otherwise exhaust the
// stack of whoever shows the result.
TEST(TransferRequestHandlerTest, RefusesResultsNestedTooDeep)
{
    const QString token = TransferSession::newToken();
    // The handler is asked directly, with no server or socket, so its reply can be examined
    // together with the event it reports.
    const TransferRequestHandler handler("{}", token);
    const auto posted = [&](int levels) {
        HttpRequest request{"POST",
                            "/v1/result",
                            "/v1/result",
                            {{"Authorization", "Bearer " + token.toLatin1()}},
                            {}};
        // The arrays sit inside the outer object, which adds one level: 60 makes 61 in all and is
        // accepted, 70 makes 71 and is refused. At 300,000 the body is 600,024 bytes, still under
        // the 1 MiB limit, so its size cannot be what gets it refused.
        request.body =
            "{\"imported\":1,\"detail\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
        return handler.respond(request);
    };
    const TransferReply shallow = posted(60);
    EXPECT_EQ(shallow.response.status, 204);
    EXPECT_EQ(shallow.event, TransferEvent::resultPosted);
    // The nested value goes through the text function too, which shows that an accepted result can
    // be displayed.
    EXPECT_EQ(transferResultText(shallow.result),
              u"Imported 1 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s);
    for (const int levels : {70, 300'000}) {
        const TransferReply deep = posted(levels);
        EXPECT_EQ(deep.response.status, 400) << levels;
        // A refused body must not report a result as well, or the session could finish on
        // something it had turned down.
        EXPECT_EQ(deep.event, TransferEvent::none) << levels;
    }
}

} // namespace
