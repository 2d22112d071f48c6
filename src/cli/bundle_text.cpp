/*
 * Narrows the session's messages to the filter's scope, then to the eligible ones, and encodes
 * those; nothing is loaded here, so session.load() must have succeeded first.
 */
#include "cli/bundle_text.h"

#include "cli/filter_options.h"
#include "transfer/import_bundle.h"

#include <QSysInfo>

namespace korvis::cli {

LoadedBundle bundleOfScope(ModelSession &session, const CliContext &context)
{
    const QList<ScannedMessage> scope =
        ImportBundle::eligible(exportScope(session.model().messages(), filterOf(context)));
    const QString device =
        ImportBundle::deviceName(QSysInfo::machineHostName(), ImportBundle::computerName());
    return {ImportBundle::encode(scope, device), scope.size()};
}

} // namespace korvis::cli
