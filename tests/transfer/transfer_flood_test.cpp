// One noisy host on the network that opens connections and drops them again, thousands a second,
// must not keep the phone out: the noise comes from 127.0.0.2, the phone from 127.0.0.1, both on
// loopback.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "https_test_client.h"
#include "transfer_session_fixture.h"

using namespace korvis;
using namespace korvis::testing;

namespace {

// `clients` clients on `sourceAddress`, each of which connects, drops its connection with a
// reset and connects again, over and over, taking turns so that together they make about
// `connectionsPerSecond`: the server always holds about `clients` of their connections, ever
// renewed. On a thread of their own (plain sockets, no event loop) until the object goes away.
class ChurnFlood
{
public:
    ChurnFlood(const char *sourceAddress, quint16 port, int clients, int connectionsPerSecond)
        : m_thread([=, this] { run(sourceAddress, port, clients, connectionsPerSecond); })
    {}

    ~ChurnFlood()
    {
        m_stop = true;
        m_thread.join();
    }

    ChurnFlood(const ChurnFlood &) = delete;
    ChurnFlood &operator=(const ChurnFlood &) = delete;

    // Connections that reached the server's port (their connect was under way or done).
    qint64 connections() const { return m_connections; }
    // The first reason a client socket could not even be made or bound, 0 while there is none.
    int failure() const { return m_failure; }

private:
    void run(const char *sourceAddress, quint16 port, int clients, int connectionsPerSecond)
    {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, sourceAddress, &source.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // Closing with a reset leaves no TIME_WAIT behind, so a long flood never runs out of
        // ports.
        const linger reset{1, 0};

        const auto period = std::chrono::nanoseconds(1'000'000'000LL / connectionsPerSecond);
        auto next = std::chrono::steady_clock::now();
        std::vector<int> connections(std::size_t(clients), -1);
        for (std::size_t client = 0; !m_stop; client = (client + 1) % connections.size()) {
            if (connections[client] >= 0)
                ::close(connections[client]);
            connections[client] = -1;
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            if (socket < 0) {
                m_failure = errno;
                continue;
            }
            fcntl(socket, F_SETFL, O_NONBLOCK);
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#ifdef IP_BIND_ADDRESS_NO_PORT
            // The port is then chosen by connect, for the one destination, not by bind.
            const int enabled = 1;
            setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &enabled, sizeof enabled);
#endif
            if (::bind(socket, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
                m_failure = errno;
                ::close(socket);
                continue;
            }
            if (::connect(socket, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0
                || errno == EINPROGRESS)
                ++m_connections;
            connections[client] = socket;
            next += period;
            std::this_thread::sleep_until(next);
        }
        for (const int socket : connections) {
            if (socket >= 0)
                ::close(socket);
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_connections = 0;
    std::atomic<int> m_failure = 0;
    std::thread m_thread;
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

} // namespace

TEST_F(TransferSessionTest, ANoisyHostThatConnectsAndDropsCannotKeepThePhoneOut)
{
    if (!canBind("127.0.0.2"))
        GTEST_SKIP() << "127.0.0.2 is not a loopback address here";
    constexpr int fetches = 20;
    start();

    // No fetch starts after this, so that the whole test ends well under a minute even when
    // every fetch waits out its five seconds.
    const auto lastStart = std::chrono::steady_clock::now() + 35s;
    int served = 0;
    int tried = 0;
    qint64 floodConnections = 0;
    {
        ChurnFlood flood("127.0.0.2", port, 64, 5000);
        // Lets the flood reach its pace before the phone asks.
        serveFor(500ms);
        ASSERT_EQ(flood.failure(), 0) << "cannot bind a client to 127.0.0.2";
        for (; tried < fetches && std::chrono::steady_clock::now() < lastStart; ++tried) {
            const HttpsExchange fetched = exchange(port, fingerprint, get(), 5s);
            if (fetched.pinned && fetched.response.status == 200
                && fetched.response.body == bundleText().toUtf8())
                ++served;
            // Spread over a few seconds of the flood.
            serveFor(100ms);
        }
        floodConnections = flood.connections();
    }
    EXPECT_GE(served, fetches - 1) << served << " of " << tried << " fetches served, with "
                                   << floodConnections << " connections of noise";
    // Without noise the test shows nothing.
    EXPECT_GE(floodConnections, 2000);
    EXPECT_EQ(session->wrongCodes(), 0);
}
