/*
 * Client side helpers for tests that talk to a local HTTPS server in the same process. Waiting is
 * done by running an event loop, so a server living on the calling thread goes on working
 * meanwhile. An exchange connects, checks the certificate's fingerprint, sends raw request bytes
 * and gathers the answer until the connection is gone; the gathered bytes are then parsed by
 * http_parser, independently of the project's own HTTP code. Further helpers unpack gzip data and
 * probe whether a port is open.
 */
#pragma once

#include <chrono>
#include <functional>

#include <http_parser.h>
#include <zlib.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QMap>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include "../support/test_application.h"

namespace korvis::testing {

using namespace std::chrono_literals;

// Runs the event loop until `condition` holds or `timeout` has passed; says which.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = 5s)
{
    // A condition that already holds returns at once, without running any events.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // With the loop as context, a timeout still pending when the function returns is dropped
    // together with the loop.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // Asked once more, because the loop may have ended through the timeout just as the condition
    // came true.
    return condition();
}

// False means the time ran out; the future's result must not be taken as ready then.
template<typename T>
bool waitForFuture(const QFuture<T> &future, std::chrono::milliseconds timeout = 20s)
{
    return waitUntil([&] { return future.isFinished(); }, timeout);
}

// A response read by http_parser; `status` stays 0 when the bytes are not one whole response.
struct HttpTestResponse
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The whole answer is passed in one buffer. The callbacks are plain C function pointers and cannot
// capture, so they reach the collector through parser.data.
inline HttpTestResponse parseResponse(const QByteArray &bytes)
{
    struct Collector
    {
        HttpTestResponse response;
        QByteArray field;
        bool complete = false;
    } collector;

    http_parser_settings settings{};
    settings.on_header_field = [](http_parser *parser, const char *at, size_t length) {
        auto *state = static_cast<Collector *>(parser->data);
        state->field = QByteArray(at, qsizetype(length)).toLower();
        return 0;
    };
    settings.on_header_value = [](http_parser *parser, const char *at, size_t length) {
        auto *state = static_cast<Collector *>(parser->data);
        // Appends, since http_parser may hand over one value in several pieces.
        state->response.headers[state->field] += QByteArray(at, qsizetype(length));
        return 0;
    };
    settings.on_body = [](http_parser *parser, const char *at, size_t length) {
        static_cast<Collector *>(parser->data)->response.body.append(at, qsizetype(length));
        return 0;
    };
    settings.on_message_complete = [](http_parser *parser) {
        auto *state = static_cast<Collector *>(parser->data);
        state->complete = true;
        state->response.status = int(parser->status_code);
        return 0;
    };

    http_parser parser{};
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = &collector;
    http_parser_execute(&parser, &settings, bytes.constData(), size_t(bytes.size()));
    // A call with length zero tells http_parser that the stream has ended, which completes a body
    // that has no declared length. After an error the parser must not be run again.
    if (HTTP_PARSER_ERRNO(&parser) == HPE_OK)
        http_parser_execute(&parser, &settings, nullptr, 0); // end of stream
    return collector.complete ? collector.response : HttpTestResponse{};
}

// Unpacks one gzip stream. Adding 16 to the window bits makes zlib accept the gzip wrapper and no
// other, so a bare zlib stream counts as a failure.
inline QByteArray gunzip(const QByteArray &compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    QByteArray output;
    char buffer[16384];
    // zlib declares its input pointer without const, but inflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    // Each round offers a fresh buffer and keeps the part that was filled. Input that is cut off
    // ends the loop too: inflate reports Z_BUF_ERROR once it can make no progress.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        output.append(buffer, qsizetype(sizeof(buffer) - stream.avail_out));
    }
    inflateEnd(&stream);
    // A marker text instead of an empty array, so a failure cannot pass for an empty body.
    return status == Z_STREAM_END ? output : QByteArray("<not gzip>");
}

// What one TLS request-response round on 127.0.0.1 produced.
struct HttpsExchange
{
    bool pinned = false; // the server's certificate had the expected fingerprint
    bool closed = false; // the server closed the connection within the time allowed
    QByteArray received; // everything the server sent
    HttpTestResponse response;
    qint64 elapsedMs = 0;
};

// Connects with TLS, accepts the server only by the SHA-256 of its certificate (there is no
// authority to ask), sends `request` as raw bytes and reads until the server closes.
inline HttpsExchange exchange(quint16 port, const QString &fingerprintHex,
                              const QByteArray &request, std::chrono::milliseconds timeout = 5s)
{
    // Declared before the socket, so it outlives the socket whose handlers write to it.
    HttpsExchange result;
    QSslSocket socket;
    // Lets the handshake finish with a certificate no authority has signed; the fingerprint check
    // below takes the place of that verification.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(&socket, &QSslSocket::encrypted, [&] {
        const QByteArray der = socket.peerCertificate().toDer();
        result.pinned = QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex()
                        == fingerprintHex.toLatin1();
        if (!result.pinned) {
            // Nothing has been sent yet at this point. The abort leaves the socket unconnected,
            // which also ends the wait below.
            socket.abort();
            return;
        }
        socket.write(request);
    });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] { result.received += socket.readAll(); });

    QElapsedTimer clock;
    clock.start();
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // The connection has to be started before this wait, because a new socket is already in the
    // unconnected state. A refused connection or failed handshake ends here as well, so `closed`
    // says nothing about an answer without `pinned` and `response`.
    result.closed =
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    result.elapsedMs = clock.elapsed();
    // Takes whatever is still in the socket's buffer after the last readyRead.
    result.received += socket.readAll();
    socket.abort();
    result.response = parseResponse(result.received);
    return result;
}

// Whether anything accepts TCP connections on 127.0.0.1 at `port`.
inline bool listening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    waitUntil(
        [&] {
            // A refused connection goes back to unconnected, so a closed port is normally reported
            // without waiting out the 3 seconds.
            return socket.state() == QAbstractSocket::ConnectedState
                   || socket.state() == QAbstractSocket::UnconnectedState;
        },
        3s);
    // Has to be read before the abort, which resets the state.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return connected;
}

} // namespace korvis::testing
