#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvis {

// The transaction fields a drafted rule can capture, each under a group name the parser reads.
enum class DraftField {
    Amount,
    Reference,
    Account,
    Balance,
    Receiver,
    Creditor,
    Payer,
    ServiceCharge,
    Vat,
    Type,
};

// A span of the message text, UTF-16 offsets with the end exclusive, that a field takes.
struct DraftSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
    DraftField field = DraftField::Amount;
};

QString groupNameOf(DraftField field);
QString labelOf(DraftField field); // as the user reads it: "service charge"
const QList<DraftField> &allDraftFields();

// An ECMAScript pattern that captures each span's text as its field in `text` and in messages
// worded the same with other numbers: two words of literal text before each field (escaped,
// any white space and any digits where the text has them), the fields in text order with
// anything between them, an amount as grouped digits with decimals, a reference or account as
// a run of letters and digits, a name up to the text that follows it. Spans that overlap an
// earlier one, or repeat a field, are left out.
QString draftPattern(QStringView text, QList<DraftSpan> spans);

// The type a rule drafted from `message` starts with: "CREDIT" where a whole word of it says
// money came in ("credited", "received", "deposited", in any case), "DEBIT" otherwise.
QString draftType(QStringView message);

} // namespace korvis
