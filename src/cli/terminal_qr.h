#pragma once

#include <QString>

#include "transfer/qr_code.h"

namespace korvis::cli {

// A QR symbol drawn with half blocks, two modules a character row, black on white
// whatever the terminal's colours, with a quiet zone, so a phone can scan it off the screen.
QString terminalQrCode(const QrCode &code);

} // namespace korvis::cli
