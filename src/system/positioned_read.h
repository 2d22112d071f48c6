#pragma once

#include <cerrno>

#include <unistd.h>

#include <QtGlobal>

namespace korvis {

// Reads exactly `length` bytes at `offset` of an open file, without moving a shared file
// position, so that several threads may read one descriptor. False on an I/O failure and on a
// file that ends early (one that shrank under the reader), which must never read as zeros.
inline bool readFully(int descriptor, qint64 offset, char *into, qint64 length) noexcept
{
    while (length > 0) {
        const ssize_t got = ::pread(descriptor, into, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        length -= got;
    }
    return true;
}

} // namespace korvis
