// Any blob from the attributedBody column: the decoder answers a text or none, never more.
#include <cstdlib>

#include "fuzz_input.h"
#include "messages/attributed_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView blob = korvis::fuzzing::bytesOf(data, size);
    const std::optional<QString> text = korvis::AttributedBodyDecoder::text(blob);
    if (text) {
        // Never empty, never a NUL, and never more UTF-16 units than the blob has bytes.
        if (text->isEmpty() || text->contains(QChar(u'\0')) || text->size() > blob.size())
            std::abort();
    }
    return 0;
}
