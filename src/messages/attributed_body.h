#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

namespace korvis::AttributedBodyDecoder {

// The plain text of a message archived as rich text in the attributedBody column, or none when
// the blob holds no usable text. It does not parse the archive: it finds the archived string by
// its class name and reads the length-prefixed UTF-8 bytes that follow. Never throws; malformed
// UTF-8 comes out as U+FFFD and NUL characters are dropped.
std::optional<QString> text(QByteArrayView blob);

} // namespace korvis::AttributedBodyDecoder
