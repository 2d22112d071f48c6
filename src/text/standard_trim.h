#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace korvis {

// The white space that "trimmed" means throughout the program: the JavaScript/Dart trim set
// (U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000, U+FEFF). Wider than QChar::isSpace (which lacks U+FEFF) and not
// the same as the parser's own narrower space rule.
bool isStandardSpace(char16_t codeUnit) noexcept;

inline bool isStandardSpace(QChar character) noexcept
{
    return isStandardSpace(character.unicode());
}

// The text without its leading and trailing standard spaces; a view into `text`.
QStringView standardTrim(QStringView text) noexcept;

// Same, for an owned string: returns `text` itself (shared, no copy) when nothing is removed.
// Also keeps a temporary QString from being trimmed into a dangling view.
QString standardTrim(const QString &text);

} // namespace korvis
