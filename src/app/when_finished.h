#pragma once

#include <type_traits>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace korvis {

// Hands the result of `future` to `handler` on `context`'s thread, on a later turn of its event
// loop, once the work has ended; when `context` goes first, the result is dropped unheard. The
// result is moved out of the future, so that the handler may pass it on without a copy staying
// behind until the watcher goes; a handler that takes the finished future instead reads an
// exception of the work itself.
// A watcher that is the context's child rather than QFuture::then(context, …): before Qt 6.6 a
// continuation asserts that its context still lives, and a view or the model may go while a
// worker runs.
template<typename Result, typename Handler>
void whenFinished(QFuture<Result> future, QObject *context, Handler &&handler)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, handler = std::forward<Handler>(handler)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_invocable_v<Handler &, QFuture<Result>>)
                             handler(watcher->future());
                         else
                             handler(watcher->future().takeResult());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace korvis
