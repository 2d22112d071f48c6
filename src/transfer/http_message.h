#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korvis {

struct HttpHeader
{
    QByteArray name; // as sent; names compare case-insensitively
    QByteArray value;
};

// One request as the parser collected it. Header values keep their bytes; nothing is decoded.
struct HttpRequest
{
    QByteArray method;
    QByteArray target; // the request target as sent, query string included
    QByteArray path;   // the target's path alone; empty when the target has none
    QList<HttpHeader> headers;
    QByteArray body;

    // Every value of the header `name`, in arrival order.
    QList<QByteArray> headerValues(QByteArrayView name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType; // no Content-Type header when empty
    QByteArray body;
    // The body's gzip form when it was made ahead, so that answering compresses nothing;
    // empty otherwise.
    QByteArray gzippedBody;
};

// A response as it goes on the wire, head and body apart, so that a large body can follow the
// head piece by piece instead of being copied behind it.
struct WireResponse
{
    QByteArray head;
    QByteArray body;
};

// Whether the request's Accept-Encoding admits gzip (a "gzip" coding whose weight is not zero).
bool acceptsGzip(const HttpRequest &request);

// The response as it goes on the wire: HTTP/1.1, Connection: close, a Content-Length except
// for 204, and the body gzip-compressed (or its gzip form taken) when `gzip` is set and there
// is a body to compress.
WireResponse wireResponse(const HttpResponse &response, bool gzip);

// The head and body of `wireResponse` in one buffer.
QByteArray serializeResponse(const HttpResponse &response, bool gzip);

QByteArray reasonPhrase(int status);

} // namespace korvis
