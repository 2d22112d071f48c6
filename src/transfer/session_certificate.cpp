#include "transfer/session_certificate.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>

#include "system/termination_cleanup.h"
#include "text/standard_trim.h"
#include "transfer/transfer_exception.h"

namespace korvis {

namespace {

using namespace Qt::StringLiterals;

// What one `generate` call keeps while its tool runs; shared by the process's signal handlers.
struct Generation
{
    QPromise<SessionCertificate> promise;
    std::unique_ptr<QTemporaryDir> folder;
    // Declared after the folder, so it goes first: the private key is removed on a signal too.
    std::unique_ptr<TerminationCleanup::FolderRegistration> cleanup;
    // Killed before the folder goes on a signal: the tool would write the key into it again.
    std::unique_ptr<TerminationCleanup::ChildRegistration> tool;
    bool settled = false;
};

QStringList toolArguments(const QString &folder)
{
    return {u"req"_s,     u"-x509"_s,
            u"-newkey"_s, u"rsa:2048"_s,
            u"-nodes"_s,  u"-sha256"_s,
            u"-days"_s,   u"2"_s,
            u"-subj"_s,   u"/CN=Korvis Export"_s,
            u"-keyout"_s, folder + u"/key.pem"_s,
            u"-out"_s,    folder + u"/cert.pem"_s};
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Couldn't read " + path.toStdString() + ": "
                                 + file.errorString().toStdString());
    }
    return QString::fromUtf8(file.readAll());
}

SessionCertificate readCertificate(const QString &folder)
{
    SessionCertificate certificate;
    certificate.certificatePem = readText(folder + u"/cert.pem"_s);
    certificate.keyPem = readText(folder + u"/key.pem"_s);
    certificate.fingerprintHex = SessionCertificate::fingerprint(certificate.certificatePem);
    return certificate;
}

// The folder goes first, so that nothing of the key is left on disk once the caller hears
// of the outcome, whichever it is.
void settle(Generation &generation, const std::optional<SessionCertificate> &certificate,
            std::exception_ptr failure)
{
    if (generation.settled)
        return;
    generation.settled = true;
    generation.tool.reset();
    if (generation.folder) {
        generation.folder->remove();
        generation.folder.reset();
    }
    if (certificate)
        generation.promise.addResult(*certificate);
    else
        generation.promise.setException(failure);
    generation.promise.finish();
}

void settleWithCertificate(Generation &generation)
{
    if (generation.settled)
        return;
    std::optional<SessionCertificate> certificate;
    std::exception_ptr failure;
    try {
        certificate = readCertificate(generation.folder->path());
    } catch (...) {
        failure = std::current_exception();
    }
    settle(generation, certificate, failure);
}

void settleWithFailure(Generation &generation, std::exception_ptr failure)
{
    settle(generation, std::nullopt, std::move(failure));
}

} // namespace

QFuture<SessionCertificate> SessionCertificate::generate(const QString &opensslPath)
{
    auto generation = std::make_shared<Generation>();
    QFuture<SessionCertificate> future = generation->promise.future();
    generation->promise.start();

    // Qt answers an empty path when TMPDIR names no existing folder; the key must then not
    // land in the working folder or the root instead.
    const QString temporaryRoot = QDir::tempPath();
    if (!temporaryRoot.isEmpty()) {
        generation->folder =
            std::make_unique<QTemporaryDir>(temporaryRoot + u"/korvis-export-cert-XXXXXX"_s);
    }
    if (!generation->folder || !generation->folder->isValid()) {
        const std::string reason = generation->folder
                                       ? generation->folder->errorString().toStdString()
                                       : std::string("there is no temporary folder");
        generation->folder.reset();
        settleWithFailure(*generation, std::make_exception_ptr(std::runtime_error(
                                           "Couldn't create a temporary folder: " + reason)));
        return future;
    }

    generation->cleanup = std::make_unique<TerminationCleanup::FolderRegistration>(
        generation->folder->path(), QStringList{u"key.pem"_s, u"cert.pem"_s});

    // Deleted once it has reported; until then it lives on the caller's event loop, which
    // delivers its signals, so nothing here ever waits for the tool.
    auto *process = new QProcess;
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process,
        [generation, process](int exitCode, QProcess::ExitStatus exitStatus) {
            process->deleteLater();
            if (exitStatus == QProcess::NormalExit && exitCode == 0) {
                settleWithCertificate(*generation);
                return;
            }
            const QString errorText = QString::fromUtf8(process->readAllStandardError());
            const QString message =
                standardTrim(u"Couldn\u2019t create a secure connection: "_s + errorText);
            settleWithFailure(*generation, std::make_exception_ptr(TransferException(message)));
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [generation, process, opensslPath](QProcess::ProcessError error) {
                         // A crash is reported again by `finished`; only a tool that never ran
                         // ends here.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         settleWithFailure(*generation,
                                           std::make_exception_ptr(std::runtime_error(
                                               "Couldn't start " + opensslPath.toStdString() + ": "
                                               + process->errorString().toStdString())));
                     });
    process->start(opensslPath, toolArguments(generation->folder->path()));
    if (!generation->settled) {
        generation->tool =
            std::make_unique<TerminationCleanup::ChildRegistration>(process->processId());
    }
    return future;
}

QString SessionCertificate::fingerprint(const QString &certificatePem)
{
    QByteArray body;
    body.reserve(certificatePem.size());
    for (QStringView line : QStringView(certificatePem).tokenize(u'\n')) {
        if (line.startsWith(u"-----") || standardTrim(line).isEmpty())
            continue;
        body.append(line.toUtf8());
    }
    // Strict standard Base64: its own alphabet, padded to whole groups of four, nothing else.
    const auto decoded = QByteArray::fromBase64Encoding(
        body, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (body.size() % 4 != 0 || !decoded)
        throw std::invalid_argument("The certificate's PEM body is not valid Base64");
    return sha256Of(decoded.decoded);
}

QString SessionCertificate::sha256Of(QByteArrayView bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

} // namespace korvis
