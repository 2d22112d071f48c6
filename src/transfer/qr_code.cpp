/*
 * Turns a text into a square of dark and light modules with libqrencode, copying the symbol out
 * before the library's own is freed.
 */
#include "transfer/qr_code.h"

#include <memory>
#include <stdexcept>

#include <qrencode.h>

namespace korvis {

QrCode QrCode::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        throw std::runtime_error("The link is too long for a QR code.");
    QrCode result;
    result.m_size = code->width;
    // Stored row by row, as `isDark` reads it: at size 21, row 2, column 3 is index 45.
    result.m_modules.resize(std::size_t(code->width * code->width));
    for (std::size_t index = 0; index < result.m_modules.size(); ++index)
        result.m_modules[index] = (code->data[index] & 1) != 0; // bit 0: dark module
    return result;
}

} // namespace korvis
