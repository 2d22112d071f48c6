#pragma once

#include <memory>

#include <QByteArray>
#include <QByteArrayView>

#include "transfer/http_message.h"

namespace korvis {

struct HttpLimits
{
    // Request line and header block, counted as the bytes of the target, every header name
    // and value, and four bytes of punctuation per header.
    qsizetype headerBytes = 16 * 1024;
    // The decoded body (after chunked framing is removed).
    qsizetype bodyBytes = 1024 * 1024;
};

// Reads one HTTP/1.x request from bytes as they arrive, with Node's http_parser doing the
// syntax. It stops once after the header block, so that the caller can answer from the
// headers alone (a wrong token, a route without a body) before a single body byte is kept.
// Nothing past the limits is ever buffered: the parser fails instead.
class HttpRequestParser
{
public:
    enum class Status {
        needMore,        // feed more bytes
        headersComplete, // request() holds method, target, path and headers, no body yet
        complete,        // request() holds the whole request
        failed           // failureStatus() says which error to answer with
    };

    explicit HttpRequestParser(HttpLimits limits = {});
    ~HttpRequestParser();
    HttpRequestParser(const HttpRequestParser &) = delete;
    HttpRequestParser &operator=(const HttpRequestParser &) = delete;

    // Parses `bytes` after whatever came before. After headersComplete, the next call (bytes
    // may be empty) goes on with the body, starting with the bytes that followed the headers.
    // Bytes after a complete request are ignored: a connection carries one request.
    Status feed(QByteArrayView bytes);

    Status status() const noexcept;
    const HttpRequest &request() const noexcept;
    // 400 for bad syntax, 413 for a body over the limit, 431 for headers over the limit.
    int failureStatus() const noexcept;
    // Whether the client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const;

private:
    class State;
    std::unique_ptr<State> m_state;
};

} // namespace korvis
