#include "cli/cli_context.h"

namespace korvis::cli {

ConfigDocuments CliContext::configDocuments() const
{
    if (options.isSet(QStringLiteral("config")))
        return ConfigDocuments::fromDirectory(options.value(QStringLiteral("config")));
    return ConfigDocuments::shipped();
}

ParsingConfig CliContext::parsingConfig() const
{
    const ConfigDocuments documents = configDocuments();
    return ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson);
}

} // namespace korvis::cli
