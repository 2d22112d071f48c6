/*
 * Runs the import writer over the messages that the scope admits and turns a thrown std::exception
 * into text, so the caller reads success and failure from one value.
 */
#include "app/export_worker.h"

#include "export/import_writer.h"

namespace korvis {

ExportResult exportStage(const ExportRequest &request)
{
    ExportResult result;
    try {
        const ImportWriter::Written written = ImportWriter::writeExport(
            request.messages,
            [&scope = request.scope](const ScannedMessage &message) {
                return scope.includes(message);
            },
            request.folder);
        result.written = written.transactions;
        result.failed = written.failures;
    } catch (const std::exception &error) {
        // Both counts are still 0 here.
        result.failure = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace korvis
