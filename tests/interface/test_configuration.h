#pragma once

#include <QString>

#include "parsing/config_documents.h"

namespace korvis::testing {

// The interface tests' own configuration: two banks and a rule for each kind of message they
// load, so that what they expect never moves with the shipped documents. Wegagen comes first
// in the catalog although its id, its name and its messages would all place it second.
inline ConfigDocuments testConfiguration()
{
    return {QStringLiteral(R"([
        {"id": 2, "name": "Wegagen Bank", "shortName": "Wegagen", "codes": ["Wegagen"],
         "colors": ["#F7941D"]},
        {"id": 1, "name": "Commercial Bank of Ethiopia", "shortName": "CBE", "codes": ["CBE"],
         "colors": ["#7B2D8E"]}
    ])"),
            QStringLiteral(R"json([
        {"bankId": 1, "type": "DEBIT", "description": "CBE: debited with charges",
         "regex": "your Account (?<account>\\d[\\d*X]+\\d{4}) has been debited with ETB\\s*(?<amount>[\\d,]+(?:\\.\\d+)?)\\s*\\.?\\s*Service charge of\\s*ETB\\s*(?<serviceCharge>[\\d,]+(?:\\.\\d+)?)\\s*and VAT\\(15%\\) of\\s*ETB\\s*(?<vat>[\\d,]+(?:\\.\\d+)?).*?Current Balance is\\s*ETB\\s*(?<balance>[\\d,.]+).*?\\?id=(?<reference>FT[A-Z0-9]{10})"},
        {"bankId": 1, "type": "CREDIT", "description": "CBE: credited",
         "regex": "your Account (?<account>\\d[\\d*]+\\d{4}) has been credited with ETB\\s*(?<amount>[\\d,]+(?:\\.\\d+)?) from (?<creditor>[^.]+)\\."},
        {"bankId": 2, "type": "DEBIT", "description": "Wegagen: withdrawal",
         "regex": "ETB\\s*(?<amount>[\\d,]+(?:\\.\\d+)?) was withdrawn from account (?<account>\\d+) at (?<receiver>[^.]+)\\."},
        {"bankId": 2, "type": "CREDIT", "description": "Wegagen: deposit",
         "regex": "ETB\\s*(?<amount>[\\d,]+(?:\\.\\d+)?) was deposited to account (?<account>\\d+) by (?<creditor>[^.]+)\\."}
    ])json")};
}

// A CBE debit that the rules above parse with an account, a balance, a reference, a service
// charge and VAT.
inline const QString cbeDebitText = QStringLiteral(
    "Dear Abebe your Account 1*****1234 has been debited with ETB 1,500.00 . Service charge of  "
    "ETB10.00 and VAT(15%) of ETB1.50 with a total of ETB1511.50. Your Current Balance is ETB "
    "10,250.75. Thank you for Banking with CBE! "
    "https://apps.cbe.com.et:100/?id=FT24065ABCDE12341234");

} // namespace korvis::testing
