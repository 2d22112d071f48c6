/*
 * Turns --from, --to and the repeatable --exclude into an export filter, leaving the parts whose
 * options are absent at their defaults.
 */
#include "cli/filter_options.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

QDateTime dayOption(const CliContext &context, const QString &option)
{
    const QDate day = QDate::fromString(context.options.value(option), Qt::ISODate);
    if (!day.isValid())
        throw UsageError("--" + option.toStdString() + " must be a date written YYYY-MM-DD");
    // Midnight local time at the start of the day, for --to as well: 2024-03-31 gives 2024-03-31
    // 00:00, not the end of that day.
    return QDateTime(day, QTime(0, 0));
}

} // namespace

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

} // namespace korvis::cli
