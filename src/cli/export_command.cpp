#include "cli/commands.h"
#include "cli/filter_options.h"
#include "cli/model_session.h"

#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace korvis::cli {

int exportCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("export takes no arguments");
    if (!context.options.isSet(u"out"_s))
        throw UsageError("export needs --out DIR");
    const ExportFilter filter = filterOf(context);
    const QString folder = context.options.value(u"out"_s);

    ModelSession session(context);
    if (const int status = session.load(context.out); status != success)
        return status;
    AppModel &model = session.model();
    const qsizetype logLinesBefore = model.logs().size();
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&model, &AppModel::exportFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    model.exportMessages(filter.excluded, folder, filter.fromMs(), filter.toMs());
    if (!finished)
        loop.exec();

    // The export's own log lines, oldest first.
    const QList<LogEntry> logs = model.logs();
    // A load logs a handful of lines, far below the log's cap, so the count is exact.
    const qsizetype newLines = logs.size() - logLinesBefore;
    for (qsizetype index = newLines - 1; index >= 0; --index) {
        QTextStream &stream = logs[index].level == LogLevel::error ? context.err : context.out;
        stream << logs[index].message << '\n';
    }
    return std::holds_alternative<FailedActivity>(model.activity()) ? failure : success;
}

} // namespace korvis::cli
