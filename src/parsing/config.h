#pragma once

#include "parsing/bank.h"
#include "parsing/config_documents.h"
#include "parsing/parser.h"
#include "parsing/sms_pattern.h"
#include "parsing/user_rules.h"

#include <QString>

#include <memory>
#include <vector>

namespace korvis {

class RuleIndex;

// The bank catalog and the rule list, built once from the two documents and never changed.
class ParsingConfig
{
public:
    // Throws ConfigError when either text is not JSON, not an array of objects, or breaks a
    // strict key. A rule that does not compile is not an error: it stays, broken, in place.
    // The user's enabled rules join the list: those placed before their bank's rules ahead of
    // the shipped ones, the others after them.
    static ParsingConfig fromJsonStrings(const QString &banksJson, const QString &patternsJson,
                                         const QList<UserRule> &userRules = {});
    // The same from the documents as read, the user's rules among them.
    static ParsingConfig fromDocuments(const ConfigDocuments &documents);

    const BankCatalog &catalog() const { return *m_catalog; }
    const std::vector<CompiledPattern> &patterns() const { return *m_patterns; }
    std::vector<CompiledPattern> brokenPatterns() const;
    Parser parser() const;

private:
    ParsingConfig() = default;

    std::shared_ptr<const BankCatalog> m_catalog;
    std::shared_ptr<const std::vector<CompiledPattern>> m_patterns;
    std::shared_ptr<const RuleIndex> m_index;
};

} // namespace korvis
