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
};

// Whether the request's Accept-Encoding admits gzip (a "gzip" coding whose weight is not zero).
bool acceptsGzip(const HttpRequest &request);

// The response as bytes on the wire: HTTP/1.1, Connection: close, a Content-Length except for
// 204, and the body gzip-compressed when `gzip` is set and there is a body to compress.
QByteArray serializeResponse(const HttpResponse &response, bool gzip);

QByteArray reasonPhrase(int status);

} // namespace korvis
