/*
 * Turns parse verdicts, held as JSON, and captured text into the short lines that commands print.
 * Parts that a verdict lacks are left out of its line.
 */
#include "cli/verdict_text.h"

namespace korvis::cli {

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

QString verdictLine(const nlohmann::json &verdict, const BankCatalog &catalog)
{
    QString line = text(verdict.value("status", std::string()));
    if (verdict.contains("bankId")) {
        const qint64 bankId = verdict["bankId"].get<qint64>();
        const Bank *bank = catalog.bank(bankId);
        // A bank that is unknown or has no short name is shown by its number, as "bank 7".
        line += QStringLiteral(" · ")
                + (bank && !bank->shortName.isEmpty() ? bank->shortName
                                                      : QStringLiteral("bank %1").arg(bankId));
    }
    if (verdict.contains("rule"))
        line += QStringLiteral(" · rule #%1").arg(verdict["rule"].get<int>());
    return line;
}

QString fieldsLine(const nlohmann::json &verdict)
{
    QStringList fields;
    if (verdict.contains("transaction")) {
        // Each value must be a JSON string: the conversion throws on a number.
        for (const auto &[key, value] : verdict["transaction"].items())
            fields.append(text(key) + u' ' + text(value.get<std::string>()));
    }
    return fields.join(QStringLiteral(" · "));
}

QString markedText(QStringView trimmedText, const QList<Capture> &captures)
{
    QString marked;
    qsizetype position = 0;
    // Captures must come in order of position and not overlap, as each plain stretch runs from the
    // end of the last one. In "Paid 50 ETB", an "amount" capture from 5 to 7 gives "Paid [amount:
    // 50] ETB".
    for (const Capture &capture : captures) {
        marked += trimmedText.sliced(position, capture.start - position);
        marked += u'[' + capture.groupName + QStringLiteral(": ")
                  + trimmedText.sliced(capture.start, capture.end - capture.start).toString()
                  + u']';
        position = capture.end;
    }
    marked += trimmedText.sliced(position);
    return marked;
}

} // namespace korvis::cli
