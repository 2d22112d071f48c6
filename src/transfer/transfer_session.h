#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "transfer/http_request_parser.h"
#include "transfer/lan_addresses.h"
#include "transfer/prepared_bundle.h"
#include "transfer/session_certificate.h"
#include "transfer/transfer_request_handler.h"

namespace korvis {

class HttpsServer;

enum class TransferStage {
    waiting,   // nothing fetched yet
    delivered, // the phone fetched the bundle at least once
    finished,  // the phone posted its result
    stopped    // ended by itself: the code expired or too many wrong codes
};

// What a session may be given instead of the real thing; the defaults are the real thing.
struct TransferSessionOptions
{
    std::chrono::milliseconds expiry = std::chrono::seconds(1800);
    std::function<QStringList()> addressProvider = [] { return lanAddresses(); };
    // The wildcard serves every interface; tests bind the loopback address alone.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // 0 lets the system pick a free port; tests name a busy one to see binding fail.
    quint16 bindPort = 0;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(10);
    QString opensslPath = QStringLiteral("/usr/bin/openssl");
    HttpLimits limits;
};

class TransferSession;

// Lets go of a session once control is back in the event loop, so that an owner may drop it
// from inside one of the session's own signals.
struct TransferSessionDeleter
{
    void operator()(TransferSession *session) const;
};

// A session's one owner.
using TransferSessionPointer = std::unique_ptr<TransferSession, TransferSessionDeleter>;

// A short-lived HTTPS server that hands one bundle to the phone and takes its result back.
// Everything runs on the event loop of the thread that started it. `changed` is emitted on
// every stage change (not after close, except for the stop itself).
class TransferSession : public QObject
{
    Q_OBJECT

public:
    using Options = TransferSessionOptions;

    // Completes, on the application's event loop, with a running session in stage `waiting`.
    // Fails with TransferException when there is no address to offer (then no certificate is
    // made) or the certificate tool fails, and with SocketException when the server cannot be
    // bound. The caller takes the session out of the future (takeResult) and owns it.
    static QFuture<TransferSessionPointer> start(PreparedBundle bundle, Options options = {});

    // 24 bytes from the system's secure random source in URL-safe Base64: 32 characters.
    static QString newToken();

    ~TransferSession() override;

    // korvis-import://v1?h=…&p=…&t=…&f=…, made anew on each call.
    QString link() const;
    quint16 port() const;
    const QStringList &addresses() const;
    const QString &accessToken() const;
    const SessionCertificate &certificate() const;
    const QByteArray &bundleBytes() const;
    TransferStage stage() const;
    const std::optional<QString> &stopMessage() const;
    // The object the phone posted last, as received.
    const std::optional<nlohmann::json> &result() const;
    int wrongCodes() const;
    bool isClosed() const;

    // Stops serving at once: no new connections, every open one dropped, the expiry timer
    // cancelled. The stage stays as it is. Calling it again does nothing.
    void close();
    // Drops every listener and closes; the session is not used afterwards.
    void dispose();

signals:
    void changed();

private:
    TransferSession(PreparedBundle bundle, QStringList addresses, SessionCertificate certificate,
                    const Options &options);

    void listen(const Options &options);
    HttpResponse apply(TransferReply reply);
    void set(TransferStage next);
    void stop(const QString &message);

    PreparedBundle m_bundle;
    QStringList m_addresses;
    SessionCertificate m_certificate;
    QString m_accessToken;
    TransferRequestHandler m_handler;
    HttpsServer *m_server = nullptr;
    QTimer m_expiry;
    int m_wrongCodes = 0;
    bool m_closed = false;
    TransferStage m_stage = TransferStage::waiting;
    std::optional<QString> m_stopMessage;
    std::optional<nlohmann::json> m_result;
};

// What a caller uses to start a session, so that it can be replaced in tests.
using TransferSessionStarter =
    std::function<QFuture<TransferSessionPointer>(const PreparedBundle &bundle)>;

} // namespace korvis
