/*
 * Drives http_parser over bytes that arrive in pieces and gathers its callbacks into one
 * HttpRequest. Parsing pauses twice: after the header block, so that the caller can judge the
 * headers before the body is read, and at the end of the message. The next feed after the first
 * pause resumes with the bytes held back in `pending`. The callbacks report through the shared
 * `status` and `failure`; once the status is complete or failed, further bytes are ignored.
 */
#include "transfer/http_request_parser.h"

#include <optional>
#include <utility>

#include <http_parser.h>

namespace korvis {

class HttpRequestParser::State
{
public:
    explicit State(HttpLimits limits)
        : limits(limits)
    {
        http_parser_init(&parser, HTTP_REQUEST);
        // The callbacks are static and find their State through this pointer, so a State must stay
        // at its address for as long as it parses.
        parser.data = this;
    }

    Status execute(QByteArrayView bytes);

    http_parser parser{};
    HttpLimits limits;
    HttpRequest request;
    Status status = Status::needMore;
    // The HTTP status to answer with; 0 until fail() sets it.
    int failure = 0;
    qsizetype headerBytes = 0;
    bool headersDone = false;
    // True once a value has been seen for the current header, which is how the next name piece is
    // known to open a new one.
    bool inValue = false;
    // Stays empty when the request has no Content-Length, as with a chunked body; then only onBody
    // enforces the limit.
    std::optional<quint64> declaredLength;
    QByteArray pending; // what followed the header block in the bytes that completed it

    int fail(int httpStatus)
    {
        status = Status::failed;
        failure = httpStatus;
        return -1; // any non-zero answer makes http_parser stop with an error
    }

    // Counts before the piece is stored, so the collected text never outgrows the limit. Exactly
    // the limit still passes.
    int countHeaderBytes(qsizetype count)
    {
        headerBytes += count;
        return headerBytes > limits.headerBytes ? fail(431) : 0;
    }

    static State &of(http_parser *parser) { return *static_cast<State *>(parser->data); }

    static int onUrl(http_parser *parser, const char *at, size_t length);
    static int onHeaderField(http_parser *parser, const char *at, size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, size_t length);
    static int onMessageComplete(http_parser *parser);

    static const http_parser_settings settings;
};

const http_parser_settings HttpRequestParser::State::settings = [] {
    http_parser_settings settings{};
    settings.on_url = &State::onUrl;
    settings.on_header_field = &State::onHeaderField;
    settings.on_header_value = &State::onHeaderValue;
    settings.on_headers_complete = &State::onHeadersComplete;
    settings.on_body = &State::onBody;
    settings.on_message_complete = &State::onMessageComplete;
    return settings;
}();

int HttpRequestParser::State::onUrl(http_parser *parser, const char *at, size_t length)
{
    State &state = of(parser);
    if (state.countHeaderBytes(qsizetype(length)) != 0)
        return -1;
    state.request.target.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::State::onHeaderField(http_parser *parser, const char *at, size_t length)
{
    State &state = of(parser);
    // http_parser may deliver one name in several pieces. "Ho" and "st" arriving in two feeds must
    // extend the same header, not open a second.
    const bool startsHeader = state.inValue || state.request.headers.isEmpty();
    // The 4 stands for the colon, the space and the line break, which no callback reports: "Host:
    // a" counts as 4 + 4 + 1 = 9.
    if (state.countHeaderBytes(qsizetype(length) + (startsHeader ? 4 : 0)) != 0)
        return -1;
    state.inValue = false;
    // Trailers of a chunked body still count against the limit but are not kept: the
    // request was judged on its header block already.
    if (state.headersDone)
        return 0;
    if (startsHeader)
        state.request.headers.append(HttpHeader{});
    state.request.headers.last().name.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::State::onHeaderValue(http_parser *parser, const char *at, size_t length)
{
    State &state = of(parser);
    if (state.countHeaderBytes(qsizetype(length)) != 0)
        return -1;
    state.inValue = true;
    if (!state.headersDone && !state.request.headers.isEmpty())
        state.request.headers.last().value.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::State::onHeadersComplete(http_parser *parser)
{
    State &state = of(parser);
    state.headersDone = true;
    state.request.method = http_method_str(http_method(parser->method));

    http_parser_url url{};
    http_parser_url_init(&url);
    const QByteArray &target = state.request.target;
    // A CONNECT target is a host and port rather than a URL, so http_parser has to be told. If the
    // target does not parse or has no path, `path` stays empty.
    if (http_parser_parse_url(target.constData(), size_t(target.size()),
                              parser->method == HTTP_CONNECT, &url)
            == 0
        && (url.field_set & (1 << UF_PATH)) != 0) {
        state.request.path = target.mid(url.field_data[UF_PATH].off, url.field_data[UF_PATH].len);
    }

    // A field value ends before any trailing white space; the parser leaves it in.
    for (HttpHeader &header : state.request.headers) {
        while (header.value.endsWith(' ') || header.value.endsWith('\t'))
            header.value.chop(1);
    }

    if ((parser->flags & F_CONTENTLENGTH) != 0)
        state.declaredLength = parser->content_length;
    state.status = Status::headersComplete;
    // Makes http_parser_execute return here, before it hands any body bytes to onBody.
    http_parser_pause(parser, 1);
    return 0;
}

int HttpRequestParser::State::onBody(http_parser *parser, const char *at, size_t length)
{
    State &state = of(parser);
    // Checked before appending, piece by piece, which also covers bodies whose length was not
    // announced.
    if (state.request.body.size() + qsizetype(length) > state.limits.bodyBytes)
        return state.fail(413);
    state.request.body.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::State::onMessageComplete(http_parser *parser)
{
    State &state = of(parser);
    state.status = Status::complete;
    // Stops at the end of this message, so bytes behind it are not read as another request.
    http_parser_pause(parser, 1);
    return 0;
}

HttpRequestParser::Status HttpRequestParser::State::execute(QByteArrayView bytes)
{
    // http_parser reads a call with no bytes as the end of the stream.
    if (bytes.isEmpty())
        return status;
    const size_t parsed =
        http_parser_execute(&parser, &settings, bytes.data(), size_t(bytes.size()));
    const http_errno error = HTTP_PARSER_ERRNO(&parser);
    // Must come before the error check below: a callback that failed also leaves a parser error,
    // and the general 400 would replace its 413 or 431.
    if (status == Status::failed)
        return status;
    if (error == HPE_PAUSED) {
        // The bytes from `parsed` on have not been consumed, and the caller's view may not outlive
        // this call, so they are copied for the next feed. After a complete message the rest is
        // dropped.
        if (status == Status::headersComplete)
            pending = bytes.sliced(qsizetype(parsed)).toByteArray();
        return status;
    }
    // http_parser has a header limit of its own; exceeding it gives the same 431 as ours, and
    // other syntax errors give 400.
    if (error != HPE_OK)
        fail(error == HPE_HEADER_OVERFLOW ? 431 : 400);
    return status;
}

HttpRequestParser::HttpRequestParser(HttpLimits limits)
    : m_state(std::make_unique<State>(limits))
{}

// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
HttpRequestParser::~HttpRequestParser() = default;

HttpRequestParser::Status HttpRequestParser::feed(QByteArrayView bytes)
{
    State &state = *m_state;
    switch (state.status) {
    case Status::complete:
    case Status::failed:
        return state.status;
    case Status::needMore:
        return state.execute(bytes);
    case Status::headersComplete:
        break;
    }

    // Going on with the body. A declared length over the limit is refused before any of it
    // is read.
    if (state.declaredLength && *state.declaredLength > quint64(state.limits.bodyBytes)) {
        state.fail(413);
        return state.status;
    }
    // Reset before resuming, because execute reports the status as it stands when no callback
    // changes it and would otherwise announce the headers again.
    state.status = Status::needMore;
    http_parser_pause(&state.parser, 0);
    // The held-back bytes go in front of the new ones to keep stream order. An empty `bytes` thus
    // still moves the parse on when something is pending.
    QByteArray data = std::exchange(state.pending, {});
    data.append(bytes);
    return state.execute(data);
}

HttpRequestParser::Status HttpRequestParser::status() const noexcept
{
    return m_state->status;
}

const HttpRequest &HttpRequestParser::request() const noexcept
{
    return m_state->request;
}

int HttpRequestParser::failureStatus() const noexcept
{
    return m_state->failure;
}

// Meaningful once the headers are complete; before that the value may be missing or only partly
// received.
bool HttpRequestParser::expectsContinue() const
{
    for (const QByteArray &value : m_state->request.headerValues("expect")) {
        if (value.trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace korvis
