/*
 * Loads the messages and writes the filtered export into the --out folder. The load must succeed
 * before the model is asked to export, and a local event loop turns the model's finished signal
 * into a plain wait.
 */
#include <QEventLoop>

#include "cli/commands.h"
#include "cli/filter_options.h"
#include "cli/model_session.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

int exportCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("export takes no arguments");
    if (!context.options.isSet(u"out"_s))
        throw UsageError("export needs --out DIR");
    // Read before the load, so a malformed date fails at once rather than after a long read.
    const ExportFilter filter = filterOf(context);
    const QString folder = context.options.value(u"out"_s);

    ModelSession session(context);
    if (const int status = session.load(context.out); status != success)
        return status;
    AppModel &model = session.model();
    std::optional<OperationSummary> summary;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::exportFinished, &loop,
                     [&](const OperationSummary &finished) {
                         summary = finished;
                         loop.quit();
                     });
    model.exportMessages(filter.excluded, folder, filter.fromMs(), filter.toMs());
    // The signal may already have fired inside exportMessages; quit has no effect on a loop that
    // is not yet running, so entering it then would wait forever.
    if (!summary)
        loop.exec();

    for (const LogEntry &line : summary->lines) {
        QTextStream &stream = line.level == LogLevel::error ? context.err : context.out;
        stream << line.message << '\n';
    }
    return std::holds_alternative<FailedActivity>(model.activity()) ? failure : success;
}

} // namespace korvis::cli
