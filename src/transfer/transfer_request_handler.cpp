#include "transfer/transfer_request_handler.h"

#include <stdexcept>
#include <utility>

#include <QStringDecoder>

#include "text/json_depth.h"

namespace korvis {

namespace {

TransferReply plainReply(int status, TransferEvent event = TransferEvent::none)
{
    return TransferReply{HttpResponse{status, {}, {}}, event, {}};
}

} // namespace

TransferRequestHandler::TransferRequestHandler(QByteArray bundleBytes, QString accessToken,
                                               QByteArray gzippedBundle)
    : m_bundleBytes(std::move(bundleBytes))
    , m_accessToken(std::move(accessToken))
    , m_gzippedBundle(std::move(gzippedBundle))
{}

std::optional<TransferReply> TransferRequestHandler::screen(const HttpRequest &head) const
{
    try {
        if (!authorized(head))
            return plainReply(401, TransferEvent::wrongCode);
    } catch (const std::invalid_argument &) {
        return plainReply(400);
    }

    // The route is the method and the bare path: the query string plays no part, and HEAD or
    // a trailing slash are other routes.
    const QByteArray route = head.method + ' ' + head.path;
    if (route == "GET /v1/bundle") {
        return TransferReply{
            HttpResponse{200, "application/json; charset=utf-8", m_bundleBytes, m_gzippedBundle},
            TransferEvent::bundleFetched,
            {}};
    }
    if (route == "POST /v1/result")
        return std::nullopt;
    return plainReply(404);
}

TransferReply TransferRequestHandler::respond(const HttpRequest &request) const
{
    if (std::optional<TransferReply> early = screen(request))
        return *std::move(early);
    return postResult(request);
}

bool TransferRequestHandler::authorized(const HttpRequest &request) const
{
    const QList<QByteArray> values = request.headerValues("authorization");
    if (values.size() > 1)
        throw std::invalid_argument("authorization header given more than once");
    const QString value = values.isEmpty() ? QString() : QString::fromLatin1(values.first());
    const QString scheme = QStringLiteral("Bearer ");
    if (!value.startsWith(scheme))
        return false;
    return constantTimeEquals(QStringView(value).sliced(scheme.size()), m_accessToken);
}

bool TransferRequestHandler::constantTimeEquals(QStringView first, QStringView second)
{
    if (first.size() != second.size())
        return false;
    // Every position is visited, so the time spent does not tell where the texts differ.
    char16_t difference = 0;
    for (qsizetype index = 0; index < first.size(); ++index)
        difference |= char16_t(first[index].unicode() ^ second[index].unicode());
    return difference == 0;
}

TransferReply TransferRequestHandler::postResult(const HttpRequest &request) const
{
    // Strict UTF-8 first: a malformed sequence is a bad request, never a replacement character.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(request.body);
    if (decoder.hasError())
        return plainReply(400);

    bool tooDeep = false;
    nlohmann::json value = nlohmann::json::parse(request.body.cbegin(), request.body.cend(),
                                                 depthLimit(tooDeep), false);
    if (value.is_discarded() || tooDeep)
        return plainReply(400);
    // Any JSON value is accepted; only an object counts as the phone's result.
    if (!value.is_object())
        return plainReply(204);
    return TransferReply{HttpResponse{204, {}, {}}, TransferEvent::resultPosted, std::move(value)};
}

} // namespace korvis
