#include "cli/commands.h"

namespace korvis::cli {

int rulesCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("rules takes no arguments");
    const ParsingConfig config = context.parsingConfig();
    const auto &patterns = config.patterns();
    const auto broken = config.brokenPatterns();
    context.out << patterns.size() << " rules, " << config.catalog().banks().size()
                << " banks\n";
    context.out << "Failed to compile: " << broken.size() << '\n';
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        if (!rule.isBroken())
            continue;
        const QString description = rule.pattern.description.isEmpty()
                                        ? QStringLiteral("(no description)")
                                        : rule.pattern.description;
        context.out << '#' << (index + 1) << ' ' << description << QStringLiteral(" — ")
                    << rule.brokenReason << '\n';
    }
    return success;
}

} // namespace korvis::cli
