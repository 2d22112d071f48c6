/*
 * Writes both files inside one try block: if the second write throws, the result still carries the
 * first one's count beside the failure's text.
 */
#include "app/export_worker.h"

#include "export/import_writer.h"

namespace korvis {

ExportResult exportStage(const ExportRequest &request)
{
    ExportResult result;
    try {
        result.written = ImportWriter::writeTransactions(request.transactions, request.folder);
        result.failed = ImportWriter::writeFailures(request.failures, request.folder);
    } catch (const std::exception &error) {
        result.failure = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace korvis
