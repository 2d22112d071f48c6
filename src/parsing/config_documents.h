#pragma once

#include "parsing/user_rules.h"

#include <QList>
#include <QString>

namespace korvis {

// The two configuration texts, read but not yet built, and the user's own rules beside them.
struct ConfigDocuments
{
    QString banksJson;
    QString patternsJson;
    QList<UserRule> userRules;
    QString userRulesProblem; // why the user's rules document could not be used; empty if it could
    QString userRulesPath;    // where the user's rules are kept; empty: changes are not kept

    // The documents compiled into the program.
    static ConfigDocuments shipped();
    // banks.json and sms_patterns.json from a folder; throws ConfigError naming the file that
    // cannot be read.
    static ConfigDocuments fromDirectory(const QString &directory);
};

// A text file read as UTF-8, or a document compiled into the program (a path that starts with
// ':'); throws ConfigError naming the file when it cannot be read, is not a regular file or is
// larger than 64 MiB.
QString readTextFile(const QString &path);

} // namespace korvis
