#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/filters.h"
#include "parsing/scanned_message.h"

namespace korvis {

// The export's file work, as plain values for a background worker.
struct ExportRequest
{
    QList<ScannedMessage> messages; // the loaded ones, shared rather than copied
    ExportFilter::Prepared scope;
    QString folder;
};

struct ExportResult
{
    qsizetype written = 0;
    qsizetype failed = 0;
    std::optional<QString> failure; // the failure's text, when a file could not be written
};

// Replaces transactions.txt and failed_parsings.txt in the request's folder together: the
// matched and the unmatched messages of the scope.
ExportResult exportStage(const ExportRequest &request);

} // namespace korvis
