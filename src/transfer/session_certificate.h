#pragma once

#include <QByteArrayView>
#include <QFuture>
#include <QString>

namespace korvis {

// A fresh self-signed certificate and key for one transfer session, made by the system's
// openssl tool; the phone pins it by its fingerprint.
struct SessionCertificate
{
    QString certificatePem;
    QString keyPem;
    QString fingerprintHex; // SHA-256 of the certificate's DER, 64 lower-case hex digits

    // Runs the tool without a shell, in a private temporary folder removed on every path.
    // The future completes on the event loop of the calling thread; it fails with a
    // TransferException when the tool exits with an error, and with the underlying failure
    // when the tool cannot be started. `opensslPath` is replaceable for tests.
    static QFuture<SessionCertificate>
    generate(const QString &opensslPath = QStringLiteral("/usr/bin/openssl"));

    // Throws std::invalid_argument when the PEM body is not Base64.
    static QString fingerprint(const QString &certificatePem);
    static QString sha256Of(QByteArrayView bytes);
};

} // namespace korvis
