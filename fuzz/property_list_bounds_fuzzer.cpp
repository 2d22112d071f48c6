// Every property list of a backup passes the bounds check before libplist sees it: the check
// must end on any bytes without recursion, and what it lets through must parse without
// overflowing libplist's stack or multiplying shared objects past the limit.
#include <cstdlib>

#include "backup/property_list.h"
#include "backup/property_list_bounds.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis::backup;
    const QByteArrayView bytes = korvis::fuzzing::bytesOf(data, size);
    const PropertyList list = PropertyList::parse(bytes, fileRecordLimit);
    if (list.shape() != PropertyListShape::bounded && !list.root().isNull())
        std::abort();
    // A list within the limits is also within any larger one.
    if (list.shape() == PropertyListShape::bounded
        && propertyListShape(bytes, propertyListFileLimit) != PropertyListShape::bounded)
        std::abort();
    return 0;
}
