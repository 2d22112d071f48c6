/*
 * Compares addresses to find out whether a view lies inside a string's buffer, and if so builds a
 * QString over that stretch.
 */
#include "text/shared_part.h"

#include <functional>

namespace korvis {

QString sharedPart(const QString &whole, QStringView part)
{
    const QString::DataPointer &source = whole.data_ptr();
    // std::less_equal orders even pointers into unrelated buffers, for which the built-in `<=`
    // promises no result.
    const std::less_equal<const char16_t *> notAfter;
    const char16_t *const begin = source.data();
    const bool within = source.d && !part.isNull() && notAfter(begin, part.utf16())
                        && notAfter(part.utf16() + part.size(), begin + source.size);
    if (!within)
        return part.toString();
    QString::DataPointer slice(source); // takes a reference to the buffer
    slice.setBegin(const_cast<char16_t *>(part.utf16()));
    slice.size = part.size();
    return QString(std::move(slice));
}

} // namespace korvis
