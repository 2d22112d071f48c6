#include <atomic>
#include <csignal>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include "app/send_controller.h"
#include "cli/bundle_text.h"
#include "cli/commands.h"
#include "cli/filter_options.h"
#include "cli/terminal_qr.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

using Step = SendController::Step;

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

// Prints what the phone scans, once the session serves.
void printCode(const CliContext &context, const SendController::State &state)
{
    context.out << state.servingLine << "\n\n"
                << terminalQrCode(state.code.symbol) << '\n'
                << "Scan the code with the Korvis app on your iPhone, or open this link:\n"
                << state.code.link << "\n\nWaiting for the phone… (Ctrl+C stops)\n"
                << Qt::flush;
}

// Prints how the send ended; returns the exit status.
int reportEnd(const CliContext &context, const SendController::State &state)
{
    switch (state.step) {
    case Step::finished:
        context.out << state.resultText << '\n';
        return success;
    case Step::stopped:
    case Step::failed:
        context.err << state.failureText << '\n';
        return failure;
    case Step::idle:
    case Step::starting:
    case Step::waiting:
    case Step::delivered:
        break;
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
    SendController send(bundleScopeOf(session, context).messages,
                        [&options](const PreparedBundle &bundle) {
                            return TransferSession::start(bundle, options);
                        });

    // Until the session runs, a signal ends the tool as it would any other command: the
    // handlers stop the certificate's tool and remove the folder that holds its key.
    context.out << "Preparing a secure connection…\n" << Qt::flush;
    QEventLoop loop;
    QObject::connect(&send, &SendController::changed, &loop, [&] {
        switch (send.step()) {
        case Step::idle:
        case Step::starting:
            break;
        case Step::waiting:
            // From here on, whatever ends the tool, the session stops in order and says so.
            for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
                std::signal(signalNumber, onInterrupt);
            printCode(context, send.state());
            break;
        case Step::delivered:
            context.out << "The phone has the messages. Review and import them there — the "
                           "result shows up here.\n"
                        << Qt::flush;
            break;
        case Step::finished:
            // The result arrives before its 204 answer is written: let that reach the phone.
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            break;
        case Step::stopped:
        case Step::failed:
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
    send.start();
    // A start that fails at once has ended before the loop runs.
    if (send.step() != Step::failed)
        loop.exec();

    const int status = reportEnd(context, send.state());
    send.stop();
    // No event loop turns after this command, so the session goes now rather than later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

} // namespace korvis::cli
