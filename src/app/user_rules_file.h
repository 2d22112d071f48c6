#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "parsing/config_documents.h"
#include "parsing/user_rules.h"

namespace korvis {

// The user's rules document, in the data folder that the window and the command line share.
QString userRulesPath();

struct LoadedUserRules
{
    QList<UserRule> rules;
    QString error;     // the document exists but cannot be read or is broken; no rules then
    QByteArray digest; // userRulesDigest of the bytes read; empty when there were none
};

// No document is no rules, not an error: the user has written none yet.
LoadedUserRules loadUserRules(const QString &path = userRulesPath());

// The documents with the user's rules of `path` beside them, or with the reason they could not
// be read.
ConfigDocuments withUserRules(ConfigDocuments documents, const QString &path = userRulesPath());

// Moves a document that could not be read out of the way, to `path` + ".broken" (replacing an
// older one), so that saving new rules never destroys what the user wrote. Returns the new
// name. Throws FileWriteError.
QString setAsideUserRules(const QString &path);

// Replaces the document durably, making its folder when needed, as long as it still holds what
// was read (`readDigest`; empty: there was no document). Another window or program may have
// saved in between, and overwriting that would lose its edit without a word: then nothing is
// written and nullopt comes back. Returns the digest of what now stands. Throws FileWriteError.
std::optional<QByteArray> saveUserRules(const QList<UserRule> &rules, const QString &path,
                                        const QByteArray &readDigest);

} // namespace korvis
