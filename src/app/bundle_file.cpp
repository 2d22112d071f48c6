#include "app/bundle_file.h"

#include <memory>

#include <QObject>
#include <QPromise>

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

QFuture<BundleFileOutcome> saveBundleFile(QFuture<PreparedBundle> bundle, const QString &path,
                                          QObject *context)
{
    // The hop to `context` is in place before the write can end, so that it always crosses
    // from the worker to `context`'s thread: an outcome that came back on the calling thread,
    // inside this call, would reach a caller not yet ready for it.
    auto written = std::make_shared<QPromise<BundleFileOutcome>>();
    written->start();
    QFuture<BundleFileOutcome> delivered =
        written->future().then(context, [](const BundleFileOutcome &outcome) { return outcome; });
    bundle.then(QtFuture::Launch::Async, [written, path](QFuture<PreparedBundle> prepared) {
        written->addResult(write(prepared, path));
        written->finish();
    });
    return delivered;
}

} // namespace korvis
