// What a phone backup describes itself with, all outside input: a property list (binary or
// XML), a keybag and an archived file record. Each parses or says what does not hold
// together, never more.
#include <cstdlib>

#include "backup/file_record.h"
#include "backup/format_error.h"
#include "backup/keybag.h"
#include "backup/property_list.h"
#include "fuzz_input.h"

namespace {

using namespace korvis::backup;

// Every value under `node`, read through each typed look-up.
void walk(const PropertyNode &node, int depth)
{
    if (node.isNull() || depth > 64)
        return;
    (void)node.string();
    (void)node.boolean();
    (void)node.integer();
    (void)node.data();
    (void)node.date();
    (void)node.uid();
    for (qsizetype index = 0; index < node.arraySize(); ++index)
        walk(node.at(index), depth + 1);
    for (const char *key : {"$top", "root", "$objects", "NS.data", "Size", "EncryptionKey"})
        walk(node[key], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes = korvis::fuzzing::bytesOf(data, size);
    walk(PropertyList::parse(bytes).root(), 0);
    try {
        const Keybag keybag = Keybag::parse(bytes);
        for (const KeybagClassKey &key : keybag.classKeys) {
            if (key.wrappedKey.size() > bytes.size())
                std::abort();
        }
    } catch (const FormatError &) {
    }
    try {
        (void)FileRecord::parse(bytes, QStringLiteral("the fuzzed file"));
    } catch (const FormatError &) {
    }
    return 0;
}
