#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include "transfer/http_message.h"

namespace korvis {

// What answering a request means for the session beyond the response itself.
enum class TransferEvent {
    none,
    wrongCode,     // refused for a missing or wrong token
    bundleFetched, // the bundle was served
    resultPosted   // a JSON object arrived as the phone's result
};

struct TransferReply
{
    HttpResponse response;
    TransferEvent event = TransferEvent::none;
    nlohmann::json result; // the posted object when `event` is resultPosted
};

// The transfer routes without any socket: a request in, a reply out. The session applies the
// reply's event to its own state; nothing here changes.
class TransferRequestHandler
{
public:
    // `gzippedBundle` is the bundle's gzip form when it was made ahead, or empty.
    TransferRequestHandler(QByteArray bundleBytes, QString accessToken,
                           QByteArray gzippedBundle = {});

    // Answers from the request line and headers alone, or returns nothing when the body is
    // needed: only an authorized result post reads one, so no stranger's body is ever kept.
    std::optional<TransferReply> screen(const HttpRequest &head) const;

    // Answers the whole request.
    TransferReply respond(const HttpRequest &request) const;

    static bool constantTimeEquals(QStringView first, QStringView second);

private:
    // Throws std::invalid_argument when the authorization header comes more than once.
    bool authorized(const HttpRequest &request) const;
    TransferReply postResult(const HttpRequest &request) const;

    QByteArray m_bundleBytes;
    QString m_accessToken;
    QByteArray m_gzippedBundle;
};

} // namespace korvis
