// What a hostile or broken client on the network may throw at a running transfer session, on
// 127.0.0.1 only: the server must stay up, keep answering the phone and keep its stop rules.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>

#include "https_test_client.h"
#include "transfer_session_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

class TransferSessionAbuseTest : public TransferSessionTest
{
protected:
    // Asks the phone's question and checks that the whole bundle comes back.
    void expectThePhoneIsServed()
    {
        const HttpsExchange fetched = exchange(port, fingerprint, get(), 5s);
        EXPECT_TRUE(fetched.pinned);
        EXPECT_EQ(fetched.response.status, 200);
        EXPECT_EQ(fetched.response.body, bundleText().toUtf8());
    }
};

// What a plain TCP client sent and got back before the server closed on it.
struct RawExchange
{
    bool closed = false;
    QByteArray received;
};

RawExchange rawExchange(quint16 port, const QByteArray &bytes, std::chrono::milliseconds timeout)
{
    RawExchange result;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { result.received += socket.readAll(); });
    socket.connectToHost(u"127.0.0.1"_s, port);
    result.closed =
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    result.received += socket.readAll();
    socket.abort();
    return result;
}

// A TLS client that sends its request one byte per TLS record, letting the server read in
// between, and returns the response.
HttpTestResponse dribble(quint16 port, const QByteArray &request)
{
    QByteArray received;
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(&socket, &QSslSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    if (!waitUntil([&] { return socket.isEncrypted(); }))
        return {};
    for (const char byte : request) {
        socket.write(&byte, 1);
        socket.flush();
        QCoreApplication::processEvents();
    }
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    received += socket.readAll();
    return parseResponse(received);
}

// Raises this process's open-file limit as far as it may go (at most 4096) and says how many
// idle connections a test can afford: each costs a descriptor here and one in the server.
qsizetype affordableConnections(qsizetype wanted)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t target = std::min<rlim_t>(limit.rlim_max, 4096);
    if (limit.rlim_cur < target) {
        limit.rlim_cur = target;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return std::min<qsizetype>(wanted, (qsizetype(limit.rlim_cur) - 200) / 2);
}

} // namespace

TEST_F(TransferSessionAbuseTest, GarbageInsteadOfATlsHelloIsDroppedAndCountsForNothing)
{
    TransferSession::Options options = loopbackOptions();
    options.idleTimeout = 1s;
    start(options);

    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    noise[0] = 0x42; // not a TLS handshake record
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"plain HTTP on the TLS port", get()},
        {"random bytes", noise},
        {"a handshake record of nonsense", QByteArray("\x16\x03\x01\x00\x08", 5) + "nonsense"},
        {"a handshake record that never ends", QByteArray("\x16\x03\x01\x40\x00", 5) + "abc"},
        {"nothing at all", {}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const RawExchange result = rawExchange(port, test.bytes, 4s);
        EXPECT_TRUE(result.closed);
        EXPECT_FALSE(result.received.startsWith("HTTP/"));
    }
    EXPECT_EQ(session->wrongCodes(), 0);
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    expectThePhoneIsServed();
}

// Idle connections must not keep the phone waiting behind them: the server takes every
// connection at once and lets the oldest silent ones go when too many are open.
TEST_F(TransferSessionAbuseTest, ThousandSilentConnectionsDoNotKeepThePhoneOut)
{
    TransferSession::Options options = loopbackOptions();
    options.idleTimeout = 10s; // long, so that only making room can let the phone in
    start(options);

    const qsizetype count = affordableConnections(1000);
    ASSERT_GE(count, 100);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (qsizetype index = 0; index < count; ++index) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(u"127.0.0.1"_s, port);
    }
    const auto connectedOrDropped = [&] {
        return std::all_of(silent.begin(), silent.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState
                   || socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    EXPECT_TRUE(waitUntil(connectedOrDropped, 5s)) << "connections wait in the system's queue";

    expectThePhoneIsServed();
    EXPECT_EQ(session->stage(), TransferStage::delivered);
    EXPECT_EQ(session->wrongCodes(), 0);
    for (const auto &socket : silent)
        socket->abort();
}

TEST_F(TransferSessionAbuseTest, OversizedRequestsAreRefusedWithoutHarm)
{
    start();
    QByteArray chunked =
        "POST /v1/result HTTP/1.1\r\n" + authorization + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray chunk(64 * 1024, 'x');
    for (int index = 0; index < 17; ++index) // 1088 KiB, past the 1 MiB limit
        chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";

    QList<QByteArray> manyHeaders{authorization};
    for (int index = 0; index < 4000; ++index)
        manyHeaders.append("X-" + QByteArray::number(index) + ": 1");

    const struct
    {
        const char *name;
        QByteArray request;
        int status;
    } cases[] = {
        {"a chunked body past the limit", chunked, 413},
        {"thousands of small headers", httpRequest("GET /v1/bundle", manyHeaders), 431},
        {"a target longer than the header limit",
         httpRequest("GET /v1/bundle?" + QByteArray(20 * 1024, 'q'), {authorization}), 431},
        {"a declared length beyond any number",
         "POST /v1/result HTTP/1.1\r\n" + authorization
             + "\r\nContent-Length: 99999999999999999999999\r\n\r\n{}",
         400},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(status(test.request), test.status);
    }
    EXPECT_EQ(session->wrongCodes(), 0);
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    expectThePhoneIsServed();
}

TEST_F(TransferSessionAbuseTest, RequestsInManyTinyWritesAreServed)
{
    TransferSession::Options options = loopbackOptions();
    options.idleTimeout = 10s;
    start(options);

    const HttpTestResponse fetched = dribble(port, get());
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, bundleText().toUtf8());

    const QByteArray chunkedResult = "POST /v1/result HTTP/1.1\r\n" + authorization
                                     + "\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       "7\r\n{\"impor\r\na\r\nted\":4}   \r\n0\r\n\r\n";
    EXPECT_EQ(dribble(port, chunkedResult).status, 204);
    EXPECT_EQ(dribble(port, post(R"({"imported":3})")).status, 204);
    EXPECT_EQ(session->stage(), TransferStage::finished);
    ASSERT_TRUE(session->result());
    EXPECT_EQ(session->result()->value("imported", 0), 3);
}

// Wrong codes arriving together on many connections count one each, and the twentieth stops
// the session however they interleave.
TEST_F(TransferSessionAbuseTest, WrongCodesFromManyConnectionsAtOnceStillStopAtTwenty)
{
    start();
    QByteArray oneWrong = token;
    oneWrong[0] = oneWrong[0] == 'A' ? 'B' : 'A';
    const QList<QByteArray> wrongHeaders = {{},
                                            "Authorization: Bearer " + oneWrong,
                                            "Authorization: bearer " + token,
                                            "Authorization: Bearer " + token.left(31),
                                            "Authorization: Basic " + token};

    // Each burst opens its connections together; their requests reach the server together.
    const auto burst = [&](int connections) {
        std::vector<std::unique_ptr<QSslSocket>> sockets;
        for (int index = 0; index < connections; ++index) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            const QByteArray header = wrongHeaders[index % wrongHeaders.size()];
            QSslSocket *raw = socket.get();
            QObject::connect(raw, &QSslSocket::encrypted, [raw, header] {
                raw->write(httpRequest("GET /v1/bundle",
                                       header.isEmpty() ? QList<QByteArray>() : QList{header}));
            });
            raw->connectToHostEncrypted(u"127.0.0.1"_s, port);
            sockets.push_back(std::move(socket));
        }
        return waitUntil([&] {
            return std::all_of(sockets.begin(), sockets.end(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::UnconnectedState;
            });
        });
    };

    ASSERT_TRUE(burst(19));
    EXPECT_EQ(session->wrongCodes(), 19);
    EXPECT_EQ(session->stage(), TransferStage::waiting);
    expectThePhoneIsServed();

    ASSERT_TRUE(burst(5));
    EXPECT_EQ(session->wrongCodes(), 20);
    EXPECT_EQ(session->stage(), TransferStage::stopped);
    EXPECT_EQ(session->stopMessage(), wrongCodesText);
    EXPECT_TRUE(session->isClosed());
    EXPECT_FALSE(listening(port));
}
