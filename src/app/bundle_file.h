#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QString>

#include "transfer/prepared_bundle.h"

class QObject;

namespace korvis {

// What saving the bundle to a file came to.
struct BundleFileOutcome
{
    struct Failure
    {
        QString reason;   // short, in the system's words where it gave some: for a note
        QString sentence; // whole, naming the file: for the log
    };

    QString path;
    std::optional<Failure> failure; // none when the file was written
};

// Writes the bundle to `path` once it is made, through a temporary file beside it, so that an
// earlier file is replaced as a whole or not at all. Neither the wait for the bundle nor the
// write happens on the calling thread: `done` hears the outcome, never an exception, on a later
// turn of `context`'s event loop, and nothing when `context` has gone by then.
void saveBundleFile(QFuture<PreparedBundle> bundle, const QString &path, QObject *context,
                    std::function<void(const BundleFileOutcome &)> done);

} // namespace korvis
