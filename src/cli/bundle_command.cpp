#include <QDateTime>

#include "cli/bundle_text.h"
#include "cli/commands.h"
#include "cli/filter_options.h"
#include "export/durable_file.h"
#include "transfer/import_bundle.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

// The same bytes as the send sheet's "Save to file…", written as they are encoded.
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
    const BundleScope scope = bundleScopeOf(session, context);
    DurableFile file(path, path + u".tmp"_s);
    ImportBundle::encodeInPieces(scope.messages, scope.device, QDateTime::currentDateTimeUtc(),
                                 [&file](const QByteArray &piece) { file.append(piece); });
    file.replace();
    context.out << "Saved " << scope.messageCount << " message(s) to " << path << ".\n";
    return success;
}

} // namespace korvis::cli
