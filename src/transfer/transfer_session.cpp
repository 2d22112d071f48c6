/*
 * Serves one prepared bundle to the phone over HTTPS and follows how far the transfer has come.
 * `start` looks up the addresses, has a certificate made, then builds the session and opens its
 * port, passing failures on through the returned future. Requests go through the request handler,
 * and `apply` turns the event in a reply into a stage, a stored result or a count of wrong codes.
 * Expiry or too many wrong codes ends in `stop`, which closes the server and emits `changed`.
 */
#include "transfer/transfer_session.h"

#include <array>
#include <cstring>
#include <exception>
#include <utility>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include "text/this_computer.h"
#include "transfer/https_server.h"
#include "transfer/transfer_exception.h"
#include "transfer/transfer_link.h"

namespace korvis {

namespace {

// The 20th wrong code stops the session; 19 leave it running.
constexpr int wrongCodeLimit = 20;

QString noNetworkMessage()
{
    return QStringLiteral("This %1 isn\u2019t on a network. Connect it to the same Wi-Fi as your "
                          "iPhone, or save the messages to a file instead.")
        .arg(thisComputer());
}

QString wrongCodesMessage()
{
    return QStringLiteral("Stopped after repeated wrong codes on the network.");
}

QString expiredMessage()
{
    return QStringLiteral("The code expired.");
}

// Server side only, no trusted roots, no client certificates.
QSslConfiguration serverConfiguration(const SessionCertificate &certificate)
{
    const QSslCertificate localCertificate(certificate.certificatePem.toUtf8(), QSsl::Pem);
    const QSslKey privateKey(certificate.keyPem.toUtf8(), QSsl::Rsa, QSsl::Pem);
    // Qt hands back null objects for unreadable PEM instead of throwing, so without this check the
    // failure would show only once a phone connects.
    if (localCertificate.isNull() || privateKey.isNull()) {
        throw TransferException(QStringLiteral("Couldn\u2019t create a secure connection: the "
                                               "certificate or its key cannot be read."));
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({});
    configuration.setLocalCertificate(localCertificate);
    configuration.setPrivateKey(privateKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

// Deferred, so that the pointer may be dropped inside a `changed` slot or a request callback while
// session code is still on the stack. Until the event loop runs the destructor, the server stays
// open unless `close` or `dispose` came first.
void TransferSessionDeleter::operator()(TransferSession *session) const
{
    session->deleteLater();
}

QFuture<TransferSessionPointer> TransferSession::start(PreparedBundle bundle, Options options)
{
    using Result = TransferSessionPointer;
    QStringList addresses;
    try {
        addresses = options.addressProvider();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<Result>(std::current_exception());
    }
    if (addresses.isEmpty()) {
        return QtFuture::makeExceptionalFuture<Result>(
            std::make_exception_ptr(TransferException(noNetworkMessage())));
    }

    // The application object as context runs the continuation on its thread, so the session, its
    // timer and its server live there. If no certificate comes, the lambda is skipped; that
    // failure, or one thrown by the constructor or `listen`, ends up in the returned future.
    return SessionCertificate::generate(options.opensslPath)
        .then(QCoreApplication::instance(),
              [bundle = std::move(bundle), addresses = std::move(addresses),
               options = std::move(options)](const SessionCertificate &certificate) {
                  Result session(new TransferSession(bundle, addresses, certificate, options));
                  session->listen(options);
                  return session;
              });
}

QString TransferSession::newToken()
{
    // Six 32-bit words make 24 bytes, hence 32 Base64 characters. The URL alphabet's "-" and "_"
    // pass into the link unescaped.
    std::array<quint32, 6> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(qsizetype(sizeof(words)), Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The handler is built from the members because the parameters are already moved from, so
// `m_bundle` and `m_accessToken` must be declared before `m_handler`.
TransferSession::TransferSession(PreparedBundle bundle, QStringList addresses,
                                 SessionCertificate certificate, const Options &options)
    : m_bundle(std::move(bundle))
    , m_addresses(std::move(addresses))
    , m_certificate(std::move(certificate))
    , m_accessToken(newToken())
    , m_handler(m_bundle.bytes, m_accessToken, m_bundle.gzipped)
{
    // The first callback sees the head alone; it returns nothing for an authorized result post,
    // which the second answers with its body.
    HttpsHandler handler{
        [this](const HttpRequest &head) -> std::optional<HttpResponse> {
            std::optional<TransferReply> reply = m_handler.screen(head);
            if (!reply)
                return std::nullopt;
            return apply(*std::move(reply));
        },
        [this](const HttpRequest &request) { return apply(m_handler.respond(request)); }};
    m_server = new HttpsServer(serverConfiguration(m_certificate), std::move(handler),
                               HttpsServerOptions{options.limits, options.idleTimeout}, this);

    m_expiry.setSingleShot(true);
    m_expiry.setInterval(options.expiry);
    connect(&m_expiry, &QTimer::timeout, this, [this] { stop(expiredMessage()); });
}

// The server is a child object, deleted only after this class's members are gone, so it is closed
// here while the handler its callbacks use still exists.
TransferSession::~TransferSession()
{
    close();
}

void TransferSession::listen(const Options &options)
{
    // The lifetime counts from here; fetches do not extend it.
    m_expiry.start();
    m_server->listen(options.bindAddress, options.bindPort);
}

// Takes the port from the server, not from the options, so it is meaningful only after `listen`.
QString TransferSession::link() const
{
    return transferLink(m_addresses, port(), m_accessToken, m_certificate.fingerprintHex);
}

quint16 TransferSession::port() const
{
    return m_server->port();
}

const QStringList &TransferSession::addresses() const
{
    return m_addresses;
}

const QString &TransferSession::accessToken() const
{
    return m_accessToken;
}

const SessionCertificate &TransferSession::certificate() const
{
    return m_certificate;
}

const QByteArray &TransferSession::bundleBytes() const
{
    return m_bundle.bytes;
}

TransferStage TransferSession::stage() const
{
    return m_stage;
}

const std::optional<QString> &TransferSession::stopMessage() const
{
    return m_stopMessage;
}

const std::optional<nlohmann::json> &TransferSession::result() const
{
    return m_result;
}

int TransferSession::wrongCodes() const
{
    return m_wrongCodes;
}

bool TransferSession::isClosed() const
{
    return m_closed;
}

// Safe to repeat: later calls return at once. Leaves the stage alone and emits nothing.
void TransferSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_expiry.stop();
    m_server->close();
}

void TransferSession::dispose()
{
    // Receivers go first, since deletion may come later and they must hear nothing more.
    disconnect(this, &TransferSession::changed, nullptr, nullptr);
    close();
}

HttpResponse TransferSession::apply(TransferReply reply)
{
    switch (reply.event) {
    case TransferEvent::none:
        break;
    case TransferEvent::wrongCode:
        // Counted over the whole life of the session, whoever sends them.
        if (++m_wrongCodes >= wrongCodeLimit)
            stop(wrongCodesMessage());
        break;
    case TransferEvent::bundleFetched:
        set(TransferStage::delivered);
        break;
    case TransferEvent::resultPosted:
        m_result = std::move(reply.result);
        set(TransferStage::finished);
        break;
    }
    return std::move(reply.response);
}

void TransferSession::set(TransferStage next)
{
    // A fetch after the result never takes the session back.
    if (m_stage == TransferStage::finished && next != TransferStage::finished)
        return;
    m_stage = next;
    // Once closed, the stage still moves on but silently.
    if (!m_closed)
        emit changed();
}

void TransferSession::stop(const QString &message)
{
    m_stopMessage = message;
    m_stage = TransferStage::stopped;
    // Closed before the signal, so that receivers already see the final state. `set` would stay
    // silent by now, hence the direct emit.
    close();
    emit changed();
}

} // namespace korvis
