#include "cli/bundle_text.h"

#include "cli/filter_options.h"
#include "transfer/import_bundle.h"

namespace korvis::cli {

BundleScope bundleScopeOf(ModelSession &session, const CliContext &context)
{
    // Row numbers rather than copies: ten million messages cost 80 MB, not gigabytes.
    const QList<ScannedMessage> &messages = session.model().messages();
    const ExportFilter::Prepared filter = filterOf(context).prepared();
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < messages.size(); ++row) {
        if (filter.includes(messages[row]) && ImportBundle::isEligible(messages[row]))
            rows.append(row);
    }
    const qsizetype count = rows.size();
    return {MessageSelection(messages, std::move(rows)), count, ImportBundle::localDeviceName()};
}

} // namespace korvis::cli
