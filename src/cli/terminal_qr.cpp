/*
 * Walks the symbol two module rows at a time, margin included, and draws each vertical pair as one
 * character, setting the colours anew on every line.
 */
#include "cli/terminal_qr.h"

namespace korvis::cli {

QString terminalQrCode(const QrCode &code)
{
    constexpr int quietZone = 4;
    const int size = code.size() + 2 * quietZone;
    const auto dark = [&](int row, int column) {
        row -= quietZone;
        column -= quietZone;
        return row >= 0 && column >= 0 && row < code.size() && column < code.size()
               && code.isDark(row, column);
    };
    QString drawing;
    for (int row = 0; row < size; row += 2) {
        drawing += QStringLiteral("\033[30;47m"); // black ink on white paper
        for (int column = 0; column < size; ++column) {
            const bool top = dark(row, column);
            // QR symbols have an odd size, 21 + 8 = 29 rows at the smallest, so the last pass has
            // no lower row.
            const bool bottom = row + 1 < size && dark(row + 1, column);
            drawing += top ? (bottom ? u'█' : u'▀') : (bottom ? u'▄' : u' ');
        }
        drawing += QStringLiteral("\033[0m\n");
    }
    return drawing;
}

} // namespace korvis::cli
