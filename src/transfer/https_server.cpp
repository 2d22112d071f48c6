#include "transfer/https_server.h"

#include <utility>

#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include "transfer/socket_exception.h"

namespace korvis {

namespace {

// How much a connection takes off its socket at a time: the parser decides what to keep.
constexpr qint64 readChunkBytes = 64 * 1024;

} // namespace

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
        QObject::connect(socket, &QSslSocket::bytesWritten, this, [this] {
            if (m_answered)
                m_timer.start();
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
                if (m_parser.expectsContinue())
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                status = m_parser.feed({});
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
        m_socket->write(serializeResponse(response, acceptsGzip(m_parser.request())));
        // Closes once everything queued is written; from now on the timer measures pauses in
        // the writing.
        m_socket->disconnectFromHost();
        m_timer.start();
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
};

HttpsServer::HttpsServer(const QSslConfiguration &configuration, HttpsHandler handler,
                         HttpsServerOptions options, QObject *parent)
    : QObject(parent)
    , m_server(new QSslServer(this))
    , m_handler(std::move(handler))
    , m_options(options)
{
    m_server->setSslConfiguration(configuration);
    // The server drops a connection that has not finished its handshake in this time,
    // including one that never sends a byte.
    m_server->setHandshakeTimeout(int(m_options.idleTimeout.count()));
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            adopt(static_cast<QSslSocket *>(socket));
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
