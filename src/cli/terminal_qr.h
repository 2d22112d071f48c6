#pragma once

#include <QString>

namespace korvis::cli {

// The QR code of `text` drawn with half blocks, two modules a character row, black on white
// whatever the terminal's colours, with a quiet zone, so a phone can scan it off the screen.
QString terminalQrCode(const QString &text);

} // namespace korvis::cli
