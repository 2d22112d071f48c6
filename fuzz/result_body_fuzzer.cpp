// Any body posted to /v1/result by a client holding the token: 204 or 400, and whatever
// object arrives, the sheet's words for it can be made.
#include <cstdlib>

#include "fuzz_input.h"
#include "transfer/transfer_request_handler.h"
#include "transfer/transfer_result_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis;
    static const QString token = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    static const TransferRequestHandler handler(QByteArray("{}"), token);

    HttpRequest request;
    request.method = "POST";
    request.target = "/v1/result";
    request.path = "/v1/result";
    request.headers.append({"Authorization", "Bearer " + token.toLatin1()});
    request.body = fuzzing::bytesOf(data, size).toByteArray();

    TransferReply reply = handler.respond(request);
    if (reply.response.status != 204 && reply.response.status != 400)
        std::abort();
    if (reply.event == TransferEvent::resultPosted) {
        if (!reply.result.is_object())
            std::abort();
        const std::optional<nlohmann::json> result(std::move(reply.result));
        (void)transferResultText(result);
        (void)transferResultLogLine(result);
    }
    return 0;
}
