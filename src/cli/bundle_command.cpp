#include "cli/bundle_text.h"
#include "cli/commands.h"
#include "cli/filter_options.h"
#include "export/durable_file.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

// The same bytes as the send sheet's "Save to file…".
int bundleCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("bundle takes no arguments");
    if (!context.options.isSet(u"out"_s))
        throw UsageError("bundle needs --out FILE");
    const QString path = context.options.value(u"out"_s);
    filterOf(context); // bad dates are usage errors, before any work

    ModelSession session(context);
    if (const int status = session.load(context.out); status != success)
        return status;
    const LoadedBundle bundle = bundleOfScope(session, context);
    replaceFileDurably(path, path + u".tmp"_s, bundle.text);
    context.out << "Saved " << bundle.messageCount << " message(s) to " << path << ".\n";
    return success;
}

} // namespace korvis::cli
