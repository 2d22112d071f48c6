#include "cli/bundle_text.h"
#include "cli/commands.h"
#include "cli/filter_options.h"
#include "cli/terminal_qr.h"
#include "transfer/socket_exception.h"
#include "transfer/transfer_exception.h"
#include "transfer/transfer_result_text.h"
#include "transfer/transfer_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QTimer>

#include <atomic>
#include <csignal>

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

std::atomic<bool> interrupted = false;

void onInterrupt(int)
{
    interrupted = true;
}

TransferSession::Options sessionOptions(const CliContext &context)
{
    TransferSession::Options options;
    // Another build of the tool than the system's, for trying one out and for the tests.
    if (const QString tool = qEnvironmentVariable("KORVIS_OPENSSL"); !tool.isEmpty())
        options.opensslPath = tool;
    if (context.options.isSet(u"listen"_s)) {
        // Serve one address only, and offer it in the link: for trying the transfer on this
        // machine (127.0.0.1) or on one chosen network.
        const QHostAddress address(context.options.value(u"listen"_s));
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
            throw UsageError("--listen must be an IPv4 address");
        options.bindAddress = address;
        options.addressProvider = [text = address.toString()] { return QStringList{text}; };
    }
    return options;
}

// Waits for a future on the event loop, which completes it.
template<typename Result> void waitFor(const QFuture<Result> &future)
{
    QEventLoop loop;
    QFutureWatcher<Result> watcher;
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

// Stops the session and prints how it ended; returns the exit status.
int reportEnd(const CliContext &context, TransferSession &transfer)
{
    const TransferStage stage = transfer.stage();
    transfer.dispose();
    if (stage == TransferStage::finished) {
        context.out << transferResultText(transfer.result()) << '\n';
        return success;
    }
    if (stage == TransferStage::stopped) {
        context.err << transfer.stopMessage().value_or(QString()) << '\n';
        return failure;
    }
    context.out << "Stopped.\n";
    return success;
}

} // namespace

int sendCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("send takes no arguments");
    const TransferSession::Options options = sessionOptions(context);
    filterOf(context); // bad dates are usage errors, before any work

    ModelSession session(context);
    if (const int status = session.load(context.out); status != success)
        return status;
    const LoadedBundle bundle = bundleOfScope(session, context);

    // Until the session runs, a signal ends the tool as it would any other command: the
    // handlers stop the certificate's tool and remove the folder that holds its key.
    context.out << "Preparing a secure connection…\n" << Qt::flush;
    TransferSessionPointer transfer;
    try {
        QFuture<TransferSessionPointer> started =
            TransferSession::start(PreparedBundle::of(bundle.text), options);
        waitFor(started);
        transfer = started.takeResult();
    } catch (const TransferException &error) {
        context.err << error.message() << '\n';
        return failure;
    } catch (const SocketException &error) {
        context.err << "Couldn’t start: " << error.message() << '\n';
        return failure;
    }

    // From here on, whatever ends the tool, the session stops in order and says so.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, onInterrupt);
    context.out << "Send to phone: serving " << bundle.messageCount << " message(s) on "
                << transfer->addresses().join(u", "_s) << ':' << transfer->port() << ".\n\n"
                << terminalQrCode(transfer->link()) << '\n'
                << "Scan the code with the Korvis app on your iPhone, or open this link:\n"
                << transfer->link() << "\n\nWaiting for the phone… (Ctrl+C stops)\n"
                << Qt::flush;

    QEventLoop loop;
    QObject::connect(transfer.get(), &TransferSession::changed, &loop, [&] {
        switch (transfer->stage()) {
        case TransferStage::waiting:
            break;
        case TransferStage::delivered:
            context.out << "The phone has the messages. Review and import them there — the "
                           "result shows up here.\n"
                        << Qt::flush;
            break;
        case TransferStage::finished:
            // The result arrives before its 204 answer is written: let that reach the phone.
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            break;
        case TransferStage::stopped:
            loop.quit();
            break;
        }
    });
    QTimer interruptCheck;
    QObject::connect(&interruptCheck, &QTimer::timeout, &loop, [&loop] {
        if (interrupted)
            loop.quit();
    });
    interruptCheck.start(100);
    loop.exec();

    const int status = reportEnd(context, *transfer);
    transfer.reset();
    // No event loop turns after this command, so the session goes now rather than later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

} // namespace korvis::cli
