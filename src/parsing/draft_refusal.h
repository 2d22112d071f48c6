#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "parsing/draft_preview.h"

namespace korvis {

// Why a draft cannot become one of the user's rules, and the field that has to change.
struct DraftRefusal
{
    enum class Field { description, pattern };

    Field field = Field::pattern;
    QString reason; // a sentence to show beside the field

    friend bool operator==(const DraftRefusal &, const DraftRefusal &) = default;
};

// The first thing that keeps `draft` from being kept, the fields in the order the editor shows
// them: no description, no pattern, a pattern that does not compile, or one that matches
// nothing in `message`, the text the draft was made from (empty when it was made from none).
std::optional<DraftRefusal> refuseDraft(const DraftRule &draft, QStringView message);

// A pattern's compile error as the editor shows it: "At 12: …" where the offset is known.
QString patternErrorText(const QString &reason, qsizetype offset);

} // namespace korvis
