#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "parsing/user_rules.h"

namespace korvis {

// The two configuration texts, read but not yet built, and the user's own rules beside them.
struct ConfigDocuments
{
    QString banksJson;
    QString patternsJson;
    QList<UserRule> userRules;
    QString userRulesProblem; // why the user's rules document could not be used; empty if it could
    QString userRulesPath;    // where the user's rules are kept; empty: changes are not kept
    // The SHA-256 of the user's rules document as it was read, so that a save can tell whether
    // another program changed it since; empty when there was none.
    QByteArray userRulesDigest;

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
// The bytes of a regular file of the system, refused (ConfigError) past 64 MiB or when the path
// names anything else.
QByteArray readRegularFile(const QString &path);

} // namespace korvis
