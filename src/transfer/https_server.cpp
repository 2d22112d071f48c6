#include "transfer/https_server.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include "transfer/socket_exception.h"

namespace korvis {

namespace {

// How much a connection takes off its socket at a time: the parser decides what to keep.
constexpr qint64 readChunkBytes = 64 * 1024;

// How much of a response body waits in a connection's buffers, plain and encrypted, at most:
// the rest follows as they drain, so a bundle of hundreds of megabytes is never copied whole.
constexpr qsizetype writeChunkBytes = 256 * 1024;

// Connections the system may queue for us between two turns of the event loop.
constexpr int listenBacklog = 128;

// Connections taken in one turn of the event loop at most. A flood that connects again as soon
// as a connection is dropped keeps the system's queue full, and QTcpServer accepts until that
// queue is empty: the loop would never come back to the phone's connection, whose hello waits.
constexpr int acceptsPerTurn = 32;

// Set on a socket once its response is being written: from then on it is never dropped to
// make room, it finishes or times out.
constexpr char answeringProperty[] = "korvisAnswering";

// Whether the client reset the connection, or closed it without sending a byte.
bool droppedByClient(qintptr descriptor)
{
    char byte = 0;
    const ssize_t peeked = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

// QSslServer hands a connection over only once its handshake is done, and stops accepting
// while too many are in the handshake. Its startedEncryptionHandshake comes only once the client
// has sent its first bytes, so a connection that stays silent would never be counted. This
// server tells about every connection as soon as it is accepted instead, so that the server can
// make room at once.
class HttpsServer::AcceptingServer : public QSslServer
{
public:
    AcceptingServer(std::function<void(QSslSocket *)> accepted, int maxPending, QObject *parent)
        : QSslServer(parent)
        , m_accepted(std::move(accepted))
        , m_maxPending(maxPending)
    {
        setMaxPendingConnections(m_maxPending);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // A connection that its client dropped while it waited to be accepted is closed before
        // a TLS socket is made for it, so that a host connecting and dropping thousands of
        // times a second costs little of the loop's time, which the phone's connection needs.
        if (droppedByClient(descriptor)) {
            ::close(int(descriptor));
            return;
        }
        QSslServer::incomingConnection(descriptor);
        // The socket that the base class made for this descriptor, if it took it.
        const QList<QSslSocket *> sockets = findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
        const auto made =
            std::find_if(sockets.rbegin(), sockets.rend(), [descriptor](const QSslSocket *socket) {
                return socket->socketDescriptor() == descriptor;
            });
        if (made != sockets.rend())
            m_accepted(*made);
        if (++m_acceptedThisTurn == acceptsPerTurn)
            waitForTheNextTurn();
    }

private:
    // QTcpServer's accept loop ends once as many connections wait as it may hold; a bound of
    // none ends it at once, and the next turn of the loop sets the bound back.
    void waitForTheNextTurn()
    {
        setMaxPendingConnections(0);
        QTimer::singleShot(0, this, [this] {
            m_acceptedThisTurn = 0;
            setMaxPendingConnections(m_maxPending);
            resumeAccepting();
        });
    }

    std::function<void(QSslSocket *)> m_accepted;
    const int m_maxPending;
    int m_acceptedThisTurn = 0;
};

// One accepted, encrypted connection. It lives as a child of its socket and copies the
// handler, so that a handler that closes (or even destroys) the server while it runs leaves
// nothing dangling here: the socket is only ever deleted later.
class HttpsServer::Connection : public QObject
{
public:
    Connection(QSslSocket *socket, HttpsHandler handler, const HttpsServerOptions &options)
        : QObject(socket)
        , m_socket(socket)
        , m_handler(std::move(handler))
        , m_parser(options.limits)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(options.idleTimeout);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { drop(); });
        QObject::connect(socket, &QSslSocket::readyRead, this, [this] { read(); });
        // Plain bytes count as written once they are encrypted; only the encrypted ones leaving
        // show that the client is reading.
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (!m_answered)
                return;
            m_timer.start();
            writeBody();
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                m_socket->deleteLater();
        });
        m_timer.start();
    }

    void read()
    {
        while (connected() && m_socket->bytesAvailable() > 0) {
            const QByteArray chunk = m_socket->read(readChunkBytes);
            // After the answer the client has nothing more to say; its bytes are dropped.
            if (!m_answered)
                process(m_parser.feed(chunk));
        }
    }

private:
    bool connected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

    void process(HttpRequestParser::Status status)
    {
        using Status = HttpRequestParser::Status;
        for (;;) {
            switch (status) {
            case Status::needMore:
                return;
            case Status::headersComplete: {
                std::optional<HttpResponse> early = m_handler.screen(m_parser.request());
                if (!connected())
                    return;
                if (early) {
                    answer(*early);
                    return;
                }
                // Leave to send the body only once the parser has taken the head: a declared
                // body over the limit is refused by this first step, and a client that waits
                // must hear that instead of being asked for a body that is never read.
                status = m_parser.feed({});
                if (status == Status::needMore && m_parser.expectsContinue())
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                break;
            }
            case Status::complete: {
                const HttpResponse response = m_handler.respond(m_parser.request());
                if (connected())
                    answer(response);
                return;
            }
            case Status::failed:
                answer(HttpResponse{m_parser.failureStatus(), {}, {}});
                return;
            }
        }
    }

    void answer(const HttpResponse &response)
    {
        m_answered = true;
        m_socket->setProperty(answeringProperty, true);
        WireResponse wire = wireResponse(response, acceptsGzip(m_parser.request()));
        m_socket->write(wire.head);
        m_body = std::move(wire.body);
        // From now on the timer measures pauses in the writing.
        m_timer.start();
        writeBody();
    }

    // Hands the socket the next pieces of the body while little of it waits to be sent; once
    // the last piece is queued, closes when everything is written.
    void writeBody()
    {
        if (m_bodyQueued)
            return;
        while (m_bodyWritten < m_body.size()
               && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < writeChunkBytes) {
            const qsizetype piece = std::min(writeChunkBytes, m_body.size() - m_bodyWritten);
            m_socket->write(m_body.constData() + m_bodyWritten, piece);
            m_bodyWritten += piece;
        }
        if (m_bodyWritten < m_body.size())
            return;
        m_bodyQueued = true;
        m_body = QByteArray();
        m_socket->disconnectFromHost();
    }

    void drop()
    {
        m_socket->abort();
        m_socket->deleteLater();
    }

    QSslSocket *m_socket;
    HttpsHandler m_handler;
    HttpRequestParser m_parser;
    QTimer m_timer;
    bool m_answered = false;
    // The response body, shared with whoever made it, and how much of it the socket has.
    QByteArray m_body;
    qsizetype m_bodyWritten = 0;
    bool m_bodyQueued = false;
};

HttpsServer::HttpsServer(const QSslConfiguration &configuration, HttpsHandler handler,
                         HttpsServerOptions options, QObject *parent)
    : QObject(parent)
    // Room is made on every accept, so the bound on waiting connections is never reached and
    // accepting pauses only between turns of the loop; the queue of the system takes what
    // arrives meanwhile.
    , m_server(new AcceptingServer([this](QSslSocket *socket) { accepted(socket); },
                                   2 * options.connectionLimit + 2, this))
    , m_handler(std::move(handler))
    , m_options(options)
{
    m_server->setSslConfiguration(configuration);
    // The server drops a connection that has not finished its handshake in this time,
    // including one that never sends a byte.
    m_server->setHandshakeTimeout(int(m_options.idleTimeout.count()));
    m_server->setListenBacklogSize(listenBacklog);
    connect(m_server, &QSslServer::startedEncryptionHandshake, this, &HttpsServer::stepped);
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            stepped(static_cast<QSslSocket *>(socket));
            adopt(static_cast<QSslSocket *>(socket));
        }
    });
}

HttpsServer::~HttpsServer()
{
    close();
}

void HttpsServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        throw SocketException(m_server->serverError(), m_server->errorString());
    m_port = m_server->serverPort();
}

quint16 HttpsServer::port() const
{
    return m_port;
}

void HttpsServer::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_server->close();
    // Every socket, in its handshake or past it, is a child of the TLS server. They are torn
    // off it and deleted later, because this may run inside one of their own signals.
    const QList<QSslSocket *> sockets =
        m_server->findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
    for (QSslSocket *socket : sockets) {
        socket->setParent(nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

void HttpsServer::accepted(QSslSocket *socket)
{
    std::erase_if(m_open, [](const QPointer<QSslSocket> &open) { return open.isNull(); });
    if (!m_open.empty() && m_open.back() == socket)
        return;
    m_open.push_back(socket);
    makeRoom();
}

void HttpsServer::stepped(QSslSocket *socket)
{
    const auto found = std::find(m_open.begin(), m_open.end(), socket);
    if (found == m_open.end())
        return;
    m_open.erase(found);
    m_open.push_back(socket);
}

// A flood, from one host or from many, fills every slot, and its connections stall at one
// step: they never say a word, never finish their handshake or never send their request. The
// phone takes each of those steps within a turn or two of the event loop. So room is made at
// the expense of the connection whose last step lies furthest back, whatever its address: to
// reach the phone's, a flood must bring more connections than the limit, or more steps, while
// the phone waits on one step.
void HttpsServer::makeRoom()
{
    const auto waiting = [](const QPointer<QSslSocket> &open) {
        return !open.isNull() && !open->property(answeringProperty).toBool();
    };
    qsizetype waitingCount = std::count_if(m_open.begin(), m_open.end(), waiting);
    while (waitingCount > m_options.connectionLimit) {
        const auto stalest = std::find_if(m_open.begin(), m_open.end(), waiting);
        --waitingCount;
        QSslSocket *dropped = stalest->data();
        m_open.erase(stalest);
        // Deleted at once, not later, so that QSslServer counts it gone before it decides
        // whether to accept the next connection; nothing of it is on the stack here.
        dropped->abort();
        delete dropped;
    }
}

void HttpsServer::adopt(QSslSocket *socket)
{
    if (m_closed) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Bounds what the TLS layer decrypts ahead of the parser.
    socket->setReadBufferSize(readChunkBytes);
    auto *connection = new Connection(socket, m_handler, m_options);
    connection->read();
}

} // namespace korvis
