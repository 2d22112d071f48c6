#include "interface/bank_accent.h"

#include "text/standard_trim.h"

namespace korvis::ui {

std::optional<QColor> colorFromHex(QStringView text)
{
    QStringView digits = standardTrim(text);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    bool isHex = false;
    const uint value = digits.toUInt(&isHex, 16);
    if (!isHex)
        return std::nullopt;
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor bankAccent(const Bank &bank, const LedgerPalette &palette)
{
    std::optional<QColor> color;
    if (bank.colors && !bank.colors->isEmpty())
        color = colorFromHex(bank.colors->first());
    if (!color)
        return palette.inkFaint;
    return palette.isDark() ? mix(*color, Qt::white, 0.22) : *color;
}

QColor accentForBank(const LedgerPalette &palette, const BankCatalog &catalog,
                     std::optional<qint64> bankId)
{
    const Bank *bank = catalog.bankOf(bankId);
    return bank ? bankAccent(*bank, palette) : palette.inkFaint;
}

} // namespace korvis::ui
