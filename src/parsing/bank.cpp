/*
 * Turns the banks document into a catalog and answers which bank an id, a name or a message's
 * sender belongs to. Each element is read strictly, and one bad key rejects the whole list. Names,
 * codes and senders are compared only as tokens, so both sides of a comparison must go through the
 * same reduction. The lookups return pointers into the catalog's own list, which stay good only as
 * long as that catalog does.
 */
#include "parsing/bank.h"

#include <nlohmann/json.hpp>

#include "parsing/config_error.h"
#include "parsing/config_json.h"
#include "text/compact_optional.h"
#include "text/filter_tag.h"

namespace korvis {

namespace {

QStringList elementTexts(const nlohmann::json &array)
{
    QStringList texts;
    texts.reserve(qsizetype(array.size()));
    for (const auto &element : array)
        texts.append(config_json::elementText(element));
    return texts;
}

} // namespace

Bank Bank::fromJson(const nlohmann::json &object)
{
    using namespace config_json;
    if (!object.is_object())
        throw ConfigError("a bank must be a JSON object");
    Bank bank;
    bank.id = requiredInteger(object, "id");
    // The one id that a message's compact bank id keeps for "no bank".
    if (bank.id == LowestIntegerIsNone::none())
        throw ConfigError("\"id\" must be above the lowest 64-bit integer");
    optionalString(object, "name"); // read for its type only: nothing shows a bank's full name
    bank.shortName = optionalString(object, "shortName").value_or(QString());
    // Without a "codes" key the list stays empty, so no sender resolves to this bank; its id and
    // short name still find it.
    if (const nlohmann::json *codes = optionalArray(object, "codes"))
        bank.codes = elementTexts(*codes);
    bank.maskPattern = optionalInteger(object, "maskPattern");
    bank.uniformMasking = optionalBool(object, "uniformMasking");
    if (const nlohmann::json *colors = optionalArray(object, "colors"))
        bank.colors = elementTexts(*colors);
    return bank;
}

BankCatalog::BankCatalog(std::vector<Bank> banks)
    : m_banks(std::move(banks))
{
    // The position is kept rather than a pointer, so the tokens of a copied catalog refer to the
    // copy's own banks.
    for (int bankIndex = 0; bankIndex < int(m_banks.size()); ++bankIndex) {
        for (const QString &code : m_banks[bankIndex].codes) {
            QString codeToken = token(code);
            // An empty token is contained in every sender, so a code made only of punctuation or
            // non-Latin letters would claim them all.
            if (!codeToken.isEmpty())
                m_codeTokens.push_back({std::move(codeToken), bankIndex});
        }
    }
}

BankCatalog BankCatalog::fromJson(const nlohmann::json &list)
{
    std::vector<Bank> banks;
    banks.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        try {
            banks.push_back(Bank::fromJson(list[index]));
        } catch (const ConfigError &error) {
            // Counted from 1: a fault in the element at index 0 is reported as bank #1.
            throw ConfigError("banks.json, bank #" + std::to_string(index + 1) + ": "
                              + error.what());
        }
    }
    return BankCatalog(std::move(banks));
}

QString BankCatalog::token(QStringView text)
{
    QString result;
    result.reserve(text.size());
    auto keep = [&result](QChar character) {
        const char16_t unit = character.unicode();
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
            result.append(character);
    };
    for (QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            // Adding 32 lower-cases an ASCII letter: "AB-Bank 24" becomes "abbank24", the hyphen
            // and space being dropped by keep.
            keep(QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit));
        } else if (!character.isSurrogate()) {
            // Full lower-casing can turn a non-ASCII letter into ASCII ones (U+0130 becomes
            // "i" and a combining dot; the Kelvin sign becomes "k").
            for (QChar lowered : QString(character).toLower())
                keep(lowered);
        }
    }
    return result;
}

const Bank *BankCatalog::bank(qint64 id) const
{
    // When two banks share an id, the earlier one is returned.
    for (const Bank &candidate : m_banks) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

const Bank *BankCatalog::named(QStringView text) const
{
    const QString wanted = token(text);
    // Without this, text with no ASCII letter or digit would equal the empty token of a bank that
    // has no short name.
    if (wanted.isEmpty())
        return nullptr;
    for (const Bank &candidate : m_banks) {
        if (token(candidate.shortName) == wanted
            || std::any_of(candidate.codes.begin(), candidate.codes.end(),
                           [&](const QString &code) { return token(code) == wanted; }))
            return &candidate;
    }
    return nullptr;
}

const Bank *BankCatalog::resolve(QStringView sender) const
{
    // The filter's tag names a folder of the phone, not the sender: its letters could match a
    // bank's code.
    const QString senderToken = token(splitFilterTag(sender).address);
    if (senderToken.isEmpty())
        return nullptr;
    // The first contained code wins, not the longest: with "ab" listed before "abc", the sender
    // "ABC" goes to the bank of "ab".
    for (const CodeToken &code : m_codeTokens) {
        if (senderToken.contains(code.token))
            return &m_banks[code.bankIndex];
    }
    return nullptr;
}

} // namespace korvis
