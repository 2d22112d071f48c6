#pragma once

#include <future>
#include <memory>
#include <vector>

#include <QString>

#include "parsing/bank.h"
#include "parsing/config_documents.h"
#include "parsing/parser.h"
#include "parsing/sms_pattern.h"
#include "parsing/user_rules.h"

namespace korvis {

class RuleIndex;

// Whether a configuration's rules compile before it is returned or on a thread of their own.
// Compiling the shipped rules takes some milliseconds that a window's start need not wait for:
// the catalog is there at once, and the first read of the rules waits for them.
enum class RuleCompilation { now, inBackground };

// The bank catalog and the rule list, built once from the two documents and never changed.
class ParsingConfig
{
public:
    // Throws ConfigError when either text is not JSON, not an array of objects, or breaks a
    // strict key. A rule that does not compile is not an error: it stays, broken, in place.
    // The user's enabled rules join the list: those placed before their bank's rules ahead of
    // the shipped ones, the others after them.
    static ParsingConfig fromJsonStrings(const QString &banksJson, const QString &patternsJson,
                                         const QList<UserRule> &userRules = {},
                                         RuleCompilation compilation = RuleCompilation::now);
    // The same from the documents as read, the user's rules among them.
    static ParsingConfig fromDocuments(const ConfigDocuments &documents,
                                       RuleCompilation compilation = RuleCompilation::now);

    const BankCatalog &catalog() const { return *m_catalog; }
    const std::vector<CompiledPattern> &patterns() const { return *rules().patterns; }
    std::vector<CompiledPattern> brokenPatterns() const;
    Parser parser() const;

private:
    struct Rules
    {
        std::shared_ptr<const std::vector<CompiledPattern>> patterns;
        std::shared_ptr<const RuleIndex> index;
    };

    ParsingConfig() = default;
    // Waits for the rules when they are still compiling.
    const Rules &rules() const { return m_rules.get(); }

    std::shared_ptr<const BankCatalog> m_catalog;
    std::shared_future<Rules> m_rules;
};

} // namespace korvis
