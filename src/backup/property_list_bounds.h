#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace korvis::backup {

// libplist parses by recursion and copies a shared object of a binary list once for every
// reference to it, so a deep or self-multiplying list makes it overflow its stack or allocate
// without end. Every list of a backup passes this check, iterative and bounded, first.

// The lists of real backups nest a handful of levels (Info.plist's applications are the
// deepest, about eight); libplist's recursion stays a few kilobytes of stack at this depth.
inline constexpr int propertyListDepthLimit = 64;
// Info.plist is the largest list of a backup, a few megabytes with the icons and metadata of
// every application; Status.plist and Manifest.plist are smaller.
inline constexpr qint64 propertyListFileLimit = qint64(32) << 20;
// An archived file record (a row's `file` in Manifest.db) is a few hundred bytes; extended
// attributes add some kilobytes at most.
inline constexpr qint64 fileRecordLimit = qint64(1) << 20;

enum class PropertyListShape {
    bounded,  // libplist may parse it
    notAList, // neither an XML nor a binary list that holds together
    tooLarge, // more bytes than `sizeLimit`, or more once shared objects are copied out
    tooDeep,  // nested deeper than propertyListDepthLimit
};

// What `bytes` would cost libplist: a binary list's object graph is walked from its top object
// with an explicit stack, each object once; an XML list's element nesting is counted. A binary
// list whose shared objects, each copied out for every reference, would take more than
// `sizeLimit` bytes is too large, as is any list of more bytes.
PropertyListShape propertyListShape(QByteArrayView bytes, qint64 sizeLimit);

} // namespace korvis::backup
