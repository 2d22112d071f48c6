#pragma once

#include <vector>

#include <QString>

namespace korvis {

// A QR code at error-correction level M, version chosen by the length of the text: a square
// of modules, dark or light, without the quiet zone (whoever draws it adds one).
class QrCode
{
public:
    // Throws std::runtime_error when the text is too long for any QR code.
    static QrCode encode(const QString &text);

    int size() const { return m_size; }
    bool isDark(int row, int column) const { return m_modules[std::size_t(row * m_size + column)]; }

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};

} // namespace korvis
