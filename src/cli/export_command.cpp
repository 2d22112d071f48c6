#include "app/filters.h"
#include "cli/commands.h"
#include "cli/model_session.h"

#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

QDateTime dayOption(const CliContext &context, const QString &option)
{
    const QString text = context.options.value(option);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw UsageError("--" + option.toStdString() + " must be a date written YYYY-MM-DD");
    return QDateTime(day, QTime(0, 0));
}

ExportFilter filterOf(const CliContext &context)
{
    ExportFilter filter;
    if (context.options.isSet(u"from"_s)) {
        filter.fromEnabled = true;
        filter.from = dayOption(context, u"from"_s);
    }
    if (context.options.isSet(u"to"_s)) {
        filter.toEnabled = true;
        filter.to = dayOption(context, u"to"_s);
    }
    for (const QString &sender : context.options.values(u"exclude"_s))
        filter.excluded.insert(sender);
    return filter;
}

} // namespace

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
