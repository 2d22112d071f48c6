#pragma once

#include <string_view>

#include <QByteArray>

namespace korvis {

// A message text archived the way the Messages app stores attributedBody: a typedstream of an
// NSAttributedString whose NSString holds the UTF-8 bytes behind a length tag (the byte itself
// up to 127, 0x81 and two little-endian bytes up to 65535, 0x82 and four bytes beyond).
QByteArray archivedText(std::string_view utf8Text);

} // namespace korvis
