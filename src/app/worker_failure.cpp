/*
 * Gets a readable reason out of an exception by rethrowing it and sorting by type, calling itself
 * for what a wrapper holds.
 */
#include "app/worker_failure.h"

#include <QUnhandledException>

namespace korvis {

QString workerFailureReason(std::exception_ptr failure)
{
    try {
        // A null pointer must not get here: rethrowing one is undefined.
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        // An empty wrapper falls through to the unknown text.
        if (wrapped.exception())
            return workerFailureReason(wrapped.exception());
    } catch (const std::exception &known) {
        return QString::fromStdString(known.what());
    } catch (...) {
    }
    return QStringLiteral("an unknown failure");
}

} // namespace korvis
