#pragma once

#include <stdexcept>

#include <QString>
#include <QtGlobal>

namespace korvis {

// The sample database could not be made.
class DemoDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A realistic Messages database (chat.db layout) made from the shipped sample messages, for
// demonstrations and tests without a Mac: bank SMS over several years with varied amounts,
// personal SMS, iMessage rows, texts kept only in attributedBody, rows without a date or
// without a sender, and messages the user sent.
namespace DemoDatabase {

constexpr int defaultRows = 5000;
constexpr quint32 defaultSeed = 1;

// Writes `rows` message rows to `path`. The same rows and seed give a byte-identical file.
// The file appears under its name only once complete; an existing file is replaced only when
// `replace` is true. Throws DemoDatabaseError.
void write(const QString &path, int rows = defaultRows, quint32 seed = defaultSeed,
           bool replace = false);

// The default sample database in a private temporary folder (owner-only access), written on
// the first call and reused by later calls of the same process; removed when the process ends.
// Throws DemoDatabaseError.
QString temporaryCopy();
// Where temporaryCopy() writes, its folder made (empty) on the first call of either: for a
// program that names the database before it needs the file. Throws DemoDatabaseError.
QString temporaryCopyPath();
// Whether `path` is where temporaryCopy() writes. Makes no folder: before the first call of
// either, no path is.
bool isTemporaryCopyPath(const QString &path);

} // namespace DemoDatabase

} // namespace korvis
