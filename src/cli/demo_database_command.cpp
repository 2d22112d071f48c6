/*
 * Writes a sample Messages database to --out, with its row count and seed taken from the options
 * or the demo defaults. Both numbers are checked before anything is written.
 */
#include "app/demo_database.h"
#include "cli/commands.h"

namespace korvis::cli {

namespace {

// Zero passes; -1, text and anything above the largest int are refused. That upper bound lets the
// caller cast to int and quint32 without changing the value. An absent option returns the fallback
// unchecked.
qint64 positiveNumber(const CliContext &context, const QString &option, qint64 fallback)
{
    if (!context.options.isSet(option))
        return fallback;
    bool isNumber = false;
    const qint64 value = context.options.value(option).toLongLong(&isNumber);
    if (!isNumber || value < 0 || value > std::numeric_limits<int>::max())
        throw UsageError("--" + option.toStdString() + " must be a whole number");
    return value;
}

} // namespace

int demoDatabaseCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("demo-db takes no arguments");
    if (!context.options.isSet(QStringLiteral("out")))
        throw UsageError("demo-db needs --out PATH");
    const QString path = context.options.value(QStringLiteral("out"));
    const int rows =
        int(positiveNumber(context, QStringLiteral("rows"), DemoDatabase::defaultRows));
    const quint32 seed =
        quint32(positiveNumber(context, QStringLiteral("seed"), DemoDatabase::defaultSeed));
    DemoDatabase::write(path, rows, seed);
    context.out << "Wrote " << rows << " message rows to " << path << '\n';
    return success;
}

} // namespace korvis::cli
