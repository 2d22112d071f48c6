// Raw bytes as a connection would deliver them after TLS, cut into pieces whose sizes the
// first byte picks, through the request parser and the transfer routes, as the server drives
// them: screen on the headers, the body only when asked, then the serialized response.
#include <cstdlib>

#include "fuzz_input.h"
#include "transfer/http_request_parser.h"
#include "transfer/transfer_request_handler.h"

namespace {

const QString token = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

// Small limits, so that short inputs reach the paths of oversized requests too.
constexpr korvis::HttpLimits limits{512, 2048};

void answer(const korvis::TransferReply &reply, const korvis::HttpRequestParser &parser)
{
    const QByteArray bytes =
        korvis::serializeResponse(reply.response, korvis::acceptsGzip(parser.request()));
    if (!bytes.startsWith("HTTP/1.1 "))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis;
    using Status = HttpRequestParser::Status;
    if (size == 0)
        return 0;
    static const TransferRequestHandler handler(QByteArray("{\"format\":\"korvis.sms-history\"}"),
                                                token);
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView bytes = fuzzing::bytesOf(data + 1, size - 1);

    HttpRequestParser parser(limits);
    Status status = Status::needMore;
    for (qsizetype offset = 0; offset < bytes.size() || status == Status::headersComplete;) {
        QByteArrayView chunk;
        if (status != Status::headersComplete) {
            chunk = bytes.sliced(offset, std::min(piece, bytes.size() - offset));
            offset += chunk.size();
        }
        status = parser.feed(chunk);
        if (status == Status::headersComplete) {
            if (const std::optional<TransferReply> early = handler.screen(parser.request())) {
                answer(*early, parser);
                return 0;
            }
            if (parser.request().body.size() != 0)
                std::abort(); // no body byte is kept before the handler asks for it
            (void)parser.expectsContinue();
            continue;
        }
        if (status == Status::complete) {
            answer(handler.respond(parser.request()), parser);
            return 0;
        }
        if (status == Status::failed) {
            const int failure = parser.failureStatus();
            if (failure != 400 && failure != 413 && failure != 431)
                std::abort();
            answer(TransferReply{HttpResponse{failure, {}, {}}, TransferEvent::none, {}}, parser);
            return 0;
        }
    }
    return 0;
}
