#pragma once

#include <QString>

namespace korvis::ecma {

// Why PCRE2 cannot take a pattern that is valid ECMAScript, so that the caller can run it on
// the exact matcher instead: either the front end cannot write it for the engine, or PCRE2
// refuses what the front end wrote.
struct EngineRefusal
{
    QString reason; // one line for a rule author
};

} // namespace korvis::ecma
