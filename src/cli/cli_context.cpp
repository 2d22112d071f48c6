#include "cli/cli_context.h"

#include "app/user_rules_file.h"

namespace korvis::cli {

ConfigDocuments CliContext::configDocuments() const
{
    return withUserRules(options.isSet(QStringLiteral("config")) ? ConfigDocuments::fromDirectory(
                             options.value(QStringLiteral("config")))
                                                                 : ConfigDocuments::shipped());
}

ParsingConfig CliContext::parsingConfig() const
{
    const ConfigDocuments documents = configDocuments();
    return ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson,
                                          documents.userRules);
}

} // namespace korvis::cli
