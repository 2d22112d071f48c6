/*
 * Chooses the --config folder or the shipped documents and passes either through withUserRules;
 * each call builds its result again, and nothing is cached between calls.
 */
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
    return ParsingConfig::fromDocuments(configDocuments());
}

} // namespace korvis::cli
