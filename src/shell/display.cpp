/*
 * Finds out whether a window can open and, when it cannot, ends the program with one line on
 * standard error. hasDisplay works from the arguments and the environment alone, before an
 * application object exists. On a no, answerWithoutDisplay makes do with a QCoreApplication, which
 * needs no display; on a yes, startApplication may still meet a display that cannot be reached,
 * and a message handler installed for that call alone turns Qt's fatal message into the same line.
 */
#include "shell/display.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <QCoreApplication>
#include <QtGlobal>

#include "shell/window_options.h"

namespace korvis::shell {

namespace {

constexpr char noDisplayLine[] =
    "korvis-export: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset "
    "or unreachable); korvis-export-cli does the same work without one.\n";

// The handler that startApplication replaced; endOnFatal passes on to it the messages that are not
// fatal.
QtMessageHandler handlerBeforeStart = nullptr;

void endOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        handlerBeforeStart(type, context, message);
        return;
    }
    std::fputs(noDisplayLine, stderr);
    // Nothing of the program's own exists yet; the plug-in's half-made state is no one's to
    // tear down.
    std::_Exit(1);
}

} // namespace

bool hasDisplay(int argc, char **argv)
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#else
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Qt takes its own options with one dash or two.
    for (int index = 1; index < argc; ++index) {
        if (qstrcmp(argv[index], "-platform") == 0 || qstrcmp(argv[index], "--platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

int answerWithoutDisplay(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    try {
        // The parsed options are not used: the call lets a bad option get its own message instead
        // of the one about the display.
        parseWindowOptions(QCoreApplication::arguments());
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "korvis-export: %s\n", error.what());
        return 1;
    }
    std::fputs(noDisplayLine, stderr);
    return 1;
}

std::unique_ptr<QApplication> startApplication(int &argc, char **argv)
{
    handlerBeforeStart = qInstallMessageHandler(endOnFatal);
    auto application = std::make_unique<QApplication>(argc, argv);
    // Put back once the application stands, so that a later fatal message is not reported as a
    // missing display.
    qInstallMessageHandler(handlerBeforeStart);
    return application;
}

} // namespace korvis::shell
