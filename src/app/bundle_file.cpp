#include "app/bundle_file.h"

#include "app/when_finished.h"
#include "app/worker_failure.h"
#include "export/durable_file.h"

using namespace Qt::StringLiterals;

namespace korvis {

namespace {

BundleFileOutcome write(QFuture<PreparedBundle> bundle, const QString &path)
{
    BundleFileOutcome outcome{path};
    QByteArray bytes;
    try {
        bytes = bundle.result().bytes;
    } catch (...) {
        const QString reason = workerFailureReason(std::current_exception());
        outcome.failure = {reason, u"Couldn’t prepare %1: %2"_s.arg(path, reason)};
        return outcome;
    }
    try {
        replaceFileDurably(path, path + u".tmp"_s, bytes);
    } catch (const FileWriteError &failure) {
        const QString whole = QString::fromStdString(failure.what());
        outcome.failure = {failure.systemReason().isEmpty() ? whole : failure.systemReason(),
                           whole};
    } catch (const std::exception &failure) {
        const QString whole = QString::fromStdString(failure.what());
        outcome.failure = {whole, whole};
    }
    return outcome;
}

} // namespace

void saveBundleFile(QFuture<PreparedBundle> bundle, const QString &path, QObject *context,
                    std::function<void(const BundleFileOutcome &)> done)
{
    whenFinished(
        bundle.then(QtFuture::Launch::Async,
                    [path](QFuture<PreparedBundle> prepared) { return write(prepared, path); }),
        context, std::move(done));
}

} // namespace korvis
