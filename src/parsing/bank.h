#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

namespace korvis {

struct Bank
{
    qint64 id = 0;
    QString shortName;
    QStringList codes;
    std::optional<qint64> maskPattern;
    std::optional<bool> uniformMasking;
    std::optional<QStringList> colors; // absent is not the same as empty

    // Throws ConfigError when a key breaks the document's strict rules.
    static Bank fromJson(const nlohmann::json &object);
};

// The banks in document order, with each code's comparison form worked out once so that a
// sender costs one pass over the codes.
class BankCatalog
{
public:
    BankCatalog() = default;
    explicit BankCatalog(std::vector<Bank> banks);

    static BankCatalog fromJson(const nlohmann::json &list);

    // Lower-cased, keeping only ASCII letters and digits.
    static QString token(QStringView text);

    const std::vector<Bank> &banks() const { return m_banks; }
    const Bank *bank(qint64 id) const;
    // The bank of a message's id; null without one, or when the catalog holds none of it.
    const Bank *bankOf(std::optional<qint64> id) const { return id ? bank(*id) : nullptr; }
    // The first bank whose short name or one of whose codes reads as `text` once both are
    // tokens (case, spaces and punctuation aside); null when none does.
    const Bank *named(QStringView text) const;
    // The bank whose code the sender contains, its filter tag ("(smsft)") left out; null when
    // none does.
    const Bank *resolve(QStringView sender) const;

private:
    struct CodeToken
    {
        QString token;
        int bankIndex;
    };

    std::vector<Bank> m_banks;
    std::vector<CodeToken> m_codeTokens; // catalog order, then code order; empty tokens left out
};

} // namespace korvis
