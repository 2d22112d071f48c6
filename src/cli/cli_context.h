#pragma once

#include <stdexcept>

#include <QCommandLineParser>
#include <QTextStream>

#include "parsing/config.h"
#include "parsing/config_documents.h"

namespace korvis::cli {

enum ExitStatus { success = 0, failure = 1, badUsage = 2, accessRefused = 3 };

// Wrong arguments: reported with the usage hint and exit status 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What every command gets: the parsed command line, its positional arguments after the
// command name, and the output streams.
struct CliContext
{
    const QCommandLineParser &options;
    QStringList arguments;
    QTextStream &out;
    QTextStream &err;

    // The documents of --config DIR, or the shipped ones.
    ConfigDocuments configDocuments() const;
    ParsingConfig parsingConfig() const;
};

} // namespace korvis::cli
