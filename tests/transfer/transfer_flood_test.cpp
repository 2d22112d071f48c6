// One noisy host on the network that opens connections and drops them again, thousands a second,
// must not keep the phone out: the noise comes from 127.0.0.2, the phone from 127.0.0.1, both on
// loopback.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include "https_test_client.h"
#include "transfer_session_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// What the floods share: a thread of their own (plain sockets, no event loop) that runs until
// the object goes away, the connections that reached the server's port (their connect was
// under way or done) and the first reason a client socket could not even be made or bound.
class FloodThread
{
public:
    ~FloodThread() { stop(); }

    FloodThread(const FloodThread &) = delete;
    FloodThread &operator=(const FloodThread &) = delete;

    qint64 connections() const { return m_connections; }
    int failure() const { return m_failure; }

protected:
    FloodThread() = default;

    // Started by the flood's own constructor, once everything the thread reads is made.
    template<typename Run> void start(Run run) { m_thread = std::thread(std::move(run)); }
    // Called by the flood's own destructor as well: its thread runs the flood's members.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool stopping() const { return m_stop; }

    // A non-blocking connection from `source` to `server`, -1 when it could not be made. It is
    // closed with a reset, which leaves no TIME_WAIT behind, so a long flood never runs out of
    // ports; the port is chosen by connect, for the one destination, not by bind.
    int connectFrom(const sockaddr_in &source, const sockaddr_in &server)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (socket < 0) {
            m_failure = errno;
            return -1;
        }
        const linger reset{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#ifdef IP_BIND_ADDRESS_NO_PORT
        const int enabled = 1;
        setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &enabled, sizeof enabled);
#endif
        if (::bind(socket, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
            m_failure = errno;
            ::close(socket);
            return -1;
        }
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0
            || errno == EINPROGRESS)
            ++m_connections;
        return socket;
    }

    static sockaddr_in loopback(const char *address, quint16 port = 0)
    {
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_port = htons(port);
        inet_pton(AF_INET, address, &socketAddress.sin_addr);
        return socketAddress;
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_connections = 0;
    std::atomic<int> m_failure = 0;
    std::thread m_thread;
};

// `clients` clients on `sourceAddress`, each of which connects, drops its connection with a
// reset and connects again, over and over, taking turns so that together they make about
// `connectionsPerSecond`: the server always holds about `clients` of their connections, ever
// renewed. On a thread of their own (plain sockets, no event loop) until the object goes away.
class ChurnFlood : public FloodThread
{
public:
    ChurnFlood(const char *sourceAddress, quint16 port, int clients, int connectionsPerSecond)
    {
        start([=, this] { run(sourceAddress, port, clients, connectionsPerSecond); });
    }
    ~ChurnFlood() { stop(); }

private:
    void run(const char *sourceAddress, quint16 port, int clients, int connectionsPerSecond)
    {
        const sockaddr_in source = loopback(sourceAddress);
        const sockaddr_in server = loopback("127.0.0.1", port);
        const auto period = std::chrono::nanoseconds(1'000'000'000LL / connectionsPerSecond);
        auto next = std::chrono::steady_clock::now();
        std::vector<int> connections(std::size_t(clients), -1);
        for (std::size_t client = 0; !stopping(); client = (client + 1) % connections.size()) {
            if (connections[client] >= 0)
                ::close(connections[client]);
            connections[client] = connectFrom(source, server);
            if (connections[client] < 0)
                continue;
            next += period;
            std::this_thread::sleep_until(next);
        }
        for (const int socket : connections) {
            if (socket >= 0)
                ::close(socket);
        }
    }
};

// Whether a socket can be bound to `address` (macOS, for one, answers only 127.0.0.1 unless
// told otherwise).
bool canBind(const char *address)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool bound =
        ::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
    ::close(socket);
    return bound;
}

// Runs the event loop, which serves the session, for `duration`.
void serveFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

struct PhoneUnderFlood
{
    int served = 0;
    int tried = 0;
    qint64 floodConnections = 0;
    int floodFailure = 0; // the flood's, which ends the run before any fetch
};

// The phone's `fetches` fetches, a tenth of a second apart, while the flood that `makeFlood`
// starts runs, after half a second that lets it reach its pace. No fetch starts after 35
// seconds, so that a test ends well under a minute even when every fetch waits out its five.
template<typename MakeFlood>
PhoneUnderFlood fetchUnderFlood(const MakeFlood &makeFlood, int fetches,
                                const std::function<bool()> &fetchServed)
{
    const auto lastStart = std::chrono::steady_clock::now() + 35s;
    PhoneUnderFlood run;
    const auto flood = makeFlood();
    serveFor(500ms);
    run.floodFailure = flood->failure();
    if (run.floodFailure != 0)
        return run;
    for (; run.tried < fetches && std::chrono::steady_clock::now() < lastStart; ++run.tried) {
        if (fetchServed())
            ++run.served;
        serveFor(100ms);
    }
    run.floodConnections = flood->connections();
    return run;
}

} // namespace

TEST_F(TransferSessionTest, ANoisyHostThatConnectsAndDropsCannotKeepThePhoneOut)
{
    if (!canBind("127.0.0.2"))
        GTEST_SKIP() << "127.0.0.2 is not a loopback address here";
    constexpr int fetches = 20;
    start();

    const PhoneUnderFlood run =
        fetchUnderFlood([&] { return std::make_unique<ChurnFlood>("127.0.0.2", port, 64, 5000); },
                        fetches, [&] { return bundleServed(); });
    ASSERT_EQ(run.floodFailure, 0) << "cannot bind a client to 127.0.0.2";
    EXPECT_GE(run.served, fetches - 1)
        << run.served << " of " << run.tried << " fetches served, with " << run.floodConnections
        << " connections of noise";
    const qint64 floodConnections = run.floodConnections;
    // Without noise the test shows nothing.
    EXPECT_GE(floodConnections, 2000);
    EXPECT_EQ(session->wrongCodes(), 0);
}

namespace {

// `perAddress` connections from each of `addresses` loopback addresses from 127.0.0.2 on, each
// sending `greeting` once it is connected and then nothing more; one that the server closes is
// opened again at once, so that the server always has them all to deal with. On a thread of
// its own (plain sockets, no event loop) until the object goes away.
class HeldFlood : public FloodThread
{
public:
    HeldFlood(quint16 port, int addresses, int perAddress, QByteArray greeting)
    {
        start([=, this] { run(port, addresses, perAddress, greeting); });
    }
    ~HeldFlood() { stop(); }

private:
    struct Slot
    {
        sockaddr_in source{};
        int socket = -1;
        bool greeted = false;
    };

    void run(quint16 port, int addresses, int perAddress, const QByteArray &greeting)
    {
        const sockaddr_in server = loopback("127.0.0.1", port);
        std::vector<Slot> held(std::size_t(addresses * perAddress));
        for (std::size_t index = 0; index < held.size(); ++index) {
            held[index].source.sin_family = AF_INET;
            held[index].source.sin_addr.s_addr = htonl(0x7f000002 + index / perAddress);
        }
        while (!stopping()) {
            std::vector<pollfd> watched;
            for (Slot &slot : held) {
                if (slot.socket < 0) {
                    slot.socket = connectFrom(slot.source, server);
                    slot.greeted = false;
                }
                watched.push_back({slot.socket, short(POLLIN | (slot.greeted ? 0 : POLLOUT)), 0});
            }
            ::poll(watched.data(), nfds_t(watched.size()), 5);
            for (std::size_t index = 0; index < held.size(); ++index) {
                Slot &slot = held[index];
                const short events = watched[index].revents;
                if (slot.socket < 0 || events == 0)
                    continue;
                char byte = 0;
                if ((events & (POLLHUP | POLLERR))
                    || ((events & POLLIN)
                        && ::recv(slot.socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)) {
                    ::close(slot.socket);
                    slot.socket = -1;
                } else if ((events & POLLOUT) && !slot.greeted) {
                    slot.greeted = true;
                    if (!greeting.isEmpty())
                        ::send(slot.socket, greeting.constData(), std::size_t(greeting.size()),
                               MSG_NOSIGNAL);
                }
            }
        }
        for (const Slot &slot : held) {
            if (slot.socket >= 0)
                ::close(slot.socket);
        }
    }
};

// The first bytes of a real TLS client: the hello that makes the server do its part of the
// handshake.
QByteArray clientHello()
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(u"127.0.0.1"_s, listener.serverPort());
    QTcpSocket *accepted = nullptr;
    waitUntil([&] {
        return (accepted = accepted ? accepted : listener.nextPendingConnection())
               && accepted->bytesAvailable() > 0;
    });
    return accepted ? accepted->readAll() : QByteArray();
}

} // namespace

// Many hosts at once, each holding only a few connections, must not keep the phone out either:
// connections that never say a word, and connections that start a handshake and never finish it.
TEST_F(TransferSessionTest, ManyHostsHoldingAFewConnectionsEachCannotKeepThePhoneOut)
{
    if (!canBind("127.0.0.65"))
        GTEST_SKIP() << "127.0.0.65 is not a loopback address here";
    constexpr int fetches = 10;
    const QByteArray hello = clientHello();
    ASSERT_TRUE(hello.startsWith("\x16\x03"));
    const struct
    {
        const char *name;
        int perAddress;
        QByteArray greeting;
    } cases[] = {
        {"silent connections", 8, {}},
        {"handshakes that stall after the hello", 2, hello},
        {"more stalled handshakes than the server holds", 5, hello},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        start();
        const PhoneUnderFlood run = fetchUnderFlood(
            [&] { return std::make_unique<HeldFlood>(port, 64, test.perAddress, test.greeting); },
            fetches, [&] { return bundleServed(); });
        EXPECT_EQ(run.floodFailure, 0) << "cannot bind a client to 127.0.0.2 … 127.0.0.65";
        EXPECT_GE(run.served, fetches - 1)
            << run.served << " of " << run.tried << " fetches served, with " << run.floodConnections
            << " connections of noise";
        const qint64 floodConnections = run.floodConnections;
        EXPECT_GE(floodConnections, 64 * test.perAddress);
        TearDown();
    }
}
