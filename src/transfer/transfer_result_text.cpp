/*
 * Words the phone's posted result as text for the user and as a shorter line for the log. Both
 * take their counts straight from the JSON, and two helpers decide what a missing or odd value
 * turns into: a zero that is still shown, or a clause left out.
 */
#include "transfer/transfer_result_text.h"

namespace korvis {

namespace {

// A value as the phone sent it; 0 when missing or null.
QString countText(const std::optional<nlohmann::json> &result, const char *key)
{
    if (!result || !result->is_object())
        return QStringLiteral("0");
    const auto found = result->find(key);
    if (found == result->end() || found->is_null())
        return QStringLiteral("0");
    // `dump` would put quotes around a string.
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// The value when it is a number of at least 1, else none.
std::optional<QString> positiveCount(const std::optional<nlohmann::json> &result, const char *key)
{
    if (!result || !result->is_object())
        return std::nullopt;
    const auto found = result->find(key);
    // A string "3" gives none here, although `countText` would print it; the number 2.5 passes and
    // is shown as 2.5.
    if (found == result->end() || !found->is_number() || found->get<double>() < 1)
        return std::nullopt;
    return QString::fromStdString(found->dump());
}

} // namespace

QString transferResultText(const std::optional<nlohmann::json> &result)
{
    // Both values go in with one `arg` call, so a "%2" inside the phone's first value is not
    // itself replaced.
    QString text = QStringLiteral("Imported %1 transaction(s). Skipped %2 already in Korvis")
                       .arg(countText(result, "imported"), countText(result, "duplicates"));
    if (const auto possible = positiveCount(result, "possibleDuplicatesSkipped"))
        text += QStringLiteral(" and %1 possible duplicate(s)").arg(*possible);
    text += QStringLiteral(". %1 arrived categorized").arg(countText(result, "categorized"));
    if (const auto habit = positiveCount(result, "placedByHabit"))
        text += QStringLiteral(", %1 put in the account you usually use").arg(*habit);
    return text + u'.';
}

QString transferResultLogLine(const std::optional<nlohmann::json> &result)
{
    return QStringLiteral("Phone imported %1, skipped %2 duplicate(s).")
        .arg(countText(result, "imported"), countText(result, "duplicates"));
}

} // namespace korvis
