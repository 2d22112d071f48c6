/*
 * Hands on ImportWriter's name for the failures file and renders its import line for one message
 * as indented JSON bytes for the clipboard.
 */
#include "app/import_files.h"

#include "export/import_writer.h"
#include "text/json_writer.h"

namespace korvis {

QString failuresFileName()
{
    return QString::fromLatin1(ImportWriter::failuresFileName);
}

std::optional<QByteArray> clipboardImportLine(const ScannedMessage &message)
{
    const std::optional<JsonObject> line = ImportWriter::line(message);
    if (!line)
        return std::nullopt;
    return JsonWriter::indented(*line, JsonKeyOrder::codeUnits);
}

} // namespace korvis
