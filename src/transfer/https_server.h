#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include "transfer/http_message.h"
#include "transfer/http_request_parser.h"

class QSslServer;
class QSslSocket;

namespace korvis {

// Answers at most one request per connection and then closes it.
struct HttpsHandler
{
    // Called once the headers are in. A response answers at once and the body is never read;
    // no response asks for the body, and `respond` gets the whole request.
    std::function<std::optional<HttpResponse>(const HttpRequest &head)> screen;
    std::function<HttpResponse(const HttpRequest &request)> respond;
};

struct HttpsServerOptions
{
    HttpLimits limits;
    // The longest a connection may take for its TLS handshake, then for its whole request, and
    // the longest pause while its response is being written. A connection that sends nothing
    // or dribbles cannot hold a slot for longer.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(10);
    // Connections open at once, silent, in their handshake or waiting for their request. Past
    // this, the one whose last step lies furthest back makes room for the newest (see
    // makeRoom), so that neither idle connections nor stalled handshakes, from one host or
    // from many, can keep the phone out; connections already being answered are left alone.
    int connectionLimit = 256;
};

// A TLS server on the event loop: every connection is read by an HttpRequestParser, answered
// by the handler, compressed with gzip when the client accepts it and closed once the
// response is written. `close` is forced: it stops listening and drops every connection,
// whether it is in its handshake, in the middle of a request or writing its response.
class HttpsServer : public QObject
{
    Q_OBJECT

public:
    HttpsServer(const QSslConfiguration &configuration, HttpsHandler handler,
                HttpsServerOptions options, QObject *parent = nullptr);
    ~HttpsServer() override;

    // Binds `address` on a port that the system chooses; throws SocketException.
    void listen(const QHostAddress &address, quint16 port = 0);
    quint16 port() const;

    // Safe to call from inside the handler: the connection being answered is dropped too.
    void close();

private:
    class Connection;
    class AcceptingServer;
    void accepted(QSslSocket *socket);
    // The connection took a step: its client sent its hello, or finished its handshake.
    void stepped(QSslSocket *socket);
    void makeRoom();
    void adopt(QSslSocket *socket);

    AcceptingServer *m_server;
    // Every accepted connection not yet closed, the one whose last step lies furthest back
    // first.
    std::deque<QPointer<QSslSocket>> m_open;
    HttpsHandler m_handler;
    HttpsServerOptions m_options;
    quint16 m_port = 0;
    bool m_closed = false;
};

} // namespace korvis
