/*
 * Looks up request headers, decides whether a client takes gzip, and turns a response into bytes
 * for the wire. The caller passes the gzip decision in as a flag, and wireResponse settles the
 * body first because the head states its final size. serializeResponse only joins the two parts.
 */
#include "transfer/http_message.h"

#include "transfer/gzip.h"

namespace korvis {

QList<QByteArray> HttpRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const HttpHeader &header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            values.append(header.value);
    }
    return values;
}

namespace {

// A coding's weight is zero only when its "q" parameter says so ("q=0", "q=0.000").
bool weightIsZero(const QList<QByteArray> &parameters)
{
    // Element 0 is the coding's name, so parameters start at 1.
    for (qsizetype index = 1; index < parameters.size(); ++index) {
        const QByteArray parameter = parameters[index].trimmed();
        if (!parameter.startsWith("q=") && !parameter.startsWith("Q="))
            continue;
        bool ok = false;
        const double weight = parameter.mid(2).trimmed().toDouble(&ok);
        // The first "q" decides. A weight that does not parse as a number counts as not zero, so
        // "gzip;q=x" still admits gzip.
        return ok && weight <= 0.0;
    }
    return false;
}

} // namespace

bool acceptsGzip(const HttpRequest &request)
{
    for (const QByteArray &value : request.headerValues("accept-encoding")) {
        for (const QByteArray &element : value.split(',')) {
            // "gzip;q=0" splits into "gzip" and "q=0". Without a ";" the list still has one
            // element, so first() is valid.
            const QList<QByteArray> parameters = element.split(';');
            if (parameters.first().trimmed().compare("gzip", Qt::CaseInsensitive) == 0)
                return !weightIsZero(parameters);
        }
    }
    return false;
}

// The phrase is informational; a status without an entry still gets a well-formed status line,
// with "Unknown".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Unknown";
    }
}

WireResponse wireResponse(const HttpResponse &response, bool gzip)
{
    // An empty body stays uncompressed, since even empty input would grow into a gzip header and
    // trailer. A 204 must not carry a body at all.
    const bool compress = gzip && !response.body.isEmpty() && response.status != 204;
    WireResponse wire;
    if (compress)
        wire.body =
            response.gzippedBody.isEmpty() ? gzipCompress(response.body) : response.gzippedBody;
    else if (response.status != 204)
        wire.body = response.body;

    wire.head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        wire.head += "Content-Type: " + response.contentType + "\r\n";
    if (compress)
        wire.head += "Content-Encoding: gzip\r\n";
    // A 204 has no body and, so says HTTP, no Content-Length either.
    if (response.status != 204)
        wire.head += "Content-Length: " + QByteArray::number(wire.body.size()) + "\r\n";
    // The second line break is the empty line that ends the head, so no header can be added after
    // it.
    wire.head += "Connection: close\r\n\r\n";
    return wire;
}

QByteArray serializeResponse(const HttpResponse &response, bool gzip)
{
    const WireResponse wire = wireResponse(response, gzip);
    return wire.head + wire.body;
}

} // namespace korvis
