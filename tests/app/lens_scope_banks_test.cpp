#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "../support/qt_printing.h"
#include "app/lens_scope_banks.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

ScannedMessage message(MatchStatus status, std::optional<qint64> bankId, const QString &sender)
{
    static qint64 rowId = 0;
    ScannedMessage result;
    result.rowId = ++rowId;
    result.status = status;
    result.bankId = bankId;
    result.sender = sender;
    result.body = u"text"_s;
    result.receivedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    return result;
}

// Catalog order is Awash, CBE, Dashen; bank 9 is known to no catalog.
BankCatalog catalog()
{
    return BankCatalog({{.id = 2, .shortName = u"Awash"_s},
                        {.id = 1, .shortName = u"CBE"_s},
                        {.id = 3, .shortName = u"Dashen"_s}});
}

// Two CBE messages, one Awash, one Dashen, one of bank 9 and one of no bank.
const QList<ScannedMessage> &messages()
{
    static const QList<ScannedMessage> list{
        message(MatchStatus::matched, 1, u"CBE"_s),
        message(MatchStatus::unmatched, 1, u"CBE"_s),
        message(MatchStatus::unmatched, 2, u"Awash"_s),
        message(MatchStatus::matched, 3, u"Dashen"_s),
        message(MatchStatus::matched, 9, u"Nine"_s),
        message(MatchStatus::unknownBank, std::nullopt, u"Shop"_s),
    };
    return list;
}

QStringList named(const QList<std::pair<const Bank *, qsizetype>> &banks)
{
    QStringList names;
    for (const auto &[bank, count] : banks)
        names.append(u"%1 %2"_s.arg(bank->shortName).arg(count));
    return names;
}

} // namespace

TEST(LensScopeBanks, CountsTheBanksTheLensAdmitsWithinTheFilter)
{
    struct Case
    {
        const char *name;
        LedgerState state;
        QStringList banks;
        bool hasBank;
    };
    const QList<Case> cases{
        // By count; the tie of Awash and Dashen keeps catalog order, and bank 9 is left out.
        {"every message", {}, {u"CBE 2"_s, u"Awash 1"_s, u"Dashen 1"_s}, true},
        {"status lens", {.lens = Lens::unmatched()}, {u"Awash 1"_s, u"CBE 1"_s}, true},
        {"excluded sender",
         {.filter = ExportFilter{.excluded = {u"CBE"_s}}},
         {u"Awash 1"_s, u"Dashen 1"_s},
         true},
        // The bank choice and the search narrow the ledger, not the lens scope.
        {"bank choice and search",
         {.narrowBankId = 2, .query = u"nothing like it"_s},
         {u"CBE 2"_s, u"Awash 1"_s, u"Dashen 1"_s},
         true},
        {"non-bank lens", {.lens = Lens::nonBank()}, {}, false},
        {"only a bank the catalog lacks",
         {.filter = ExportFilter{.excluded = {u"CBE"_s, u"Awash"_s, u"Dashen"_s}}},
         {},
         true},
    };
    const SearchIndex index = SearchIndex::factsOf(messages());
    const BankCatalog banks = catalog();
    for (const Case &entry : cases) {
        const LedgerScope scope = deriveLedgerScope(messages(), index, entry.state);
        EXPECT_EQ(named(lensScopeBanks(scope, entry.state.lens, index, banks)), entry.banks)
            << entry.name;
        EXPECT_EQ(lensScopeHasBank(scope, entry.state.lens, index), entry.hasBank) << entry.name;
    }
}

TEST(LensScopeBanks, SendersAreDistinctAndInCodeUnitOrder)
{
    // Upper case sorts before lower case and ASCII before accented letters.
    const QList<ScannedMessage> list{
        message(MatchStatus::matched, 1, u"abc"_s),     message(MatchStatus::matched, 1, u"Zed"_s),
        message(MatchStatus::matched, 1, u"\u00C9t"_s), message(MatchStatus::matched, 1, u"abc"_s),
        message(MatchStatus::matched, 1, u"Abc"_s),
    };
    EXPECT_EQ(distinctSenders(list), (QStringList{u"Abc"_s, u"Zed"_s, u"abc"_s, u"\u00C9t"_s}));
    EXPECT_TRUE(distinctSenders({}).isEmpty());
}
