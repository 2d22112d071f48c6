#pragma once

#include <QString>
#include <QtGlobal>

namespace korvis::ecma {

// Why PCRE2 cannot take a pattern that is valid ECMAScript, so that the caller can run it on
// the exact matcher instead: either the front end cannot write it for the engine, or PCRE2
// refuses what the front end wrote.
struct EngineRefusal
{
    QString reason;        // one line for a rule author
    qsizetype offset = -1; // where PCRE2 stopped in the translated pattern; -1 for the front end
};

} // namespace korvis::ecma
