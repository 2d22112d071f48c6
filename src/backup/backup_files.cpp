/*
 * Reads small backup files whole under a size limit, and builds the sentences that tell the user
 * what is wrong with a backup. Clause functions return a fragment without the device's name or a
 * full stop; damagedBackup and the other builders set it into a full sentence and, for failures,
 * pair that with a BackupErrorKind. Nothing here throws on its own account: the exceptions are
 * returned, and the caller throws them, extends them or shows their text.
 */
#include "backup/backup_files.h"

#include <QLocale>
#include <QStringList>

#include "backup/stored_file.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// "the file of the SMS database (3d/3d0d…) is shorter than the manifest says (12,288 bytes,
// not 163,840)"
QString mismatchClause(const SizeMismatch &mismatch)
{
    // Numbers are always grouped the English way, to suit the English sentence whatever the
    // system's locale: 12288 becomes 12,288.
    const QLocale english(QLocale::English);
    // The decrypted case is tested first, so its wording does not depend on the two sizes.
    // Otherwise 12,288 stored against 163,840 recorded gives "is shorter".
    const QString comparison = mismatch.decrypted                    ? u"decrypts to more"_s
                               : mismatch.stored < mismatch.recorded ? u"is shorter"_s
                                                                     : u"is longer"_s;
    // One arg call fills every place in a single pass, so a percent sign inside a name is not
    // taken for a place marker.
    return u"the file of %1 (%2) %3 than the manifest says (%4 bytes, not %5)"_s.arg(
        mismatch.subject, mismatch.storedName, comparison, english.toString(mismatch.stored),
        english.toString(mismatch.recorded));
}

// Carries the reason an open failed over to the state that readWholeFile reports.
FileBytes::State stateOf(StoredFile::OpenError error)
{
    switch (error) {
    case StoredFile::OpenError::denied:
        return FileBytes::State::denied;
    case StoredFile::OpenError::link:
        return FileBytes::State::link;
    case StoredFile::OpenError::missing:
        // Leaves the switch for the return below, which also serves as the answer for a value
        // outside the enumeration.
        break;
    }
    return FileBytes::State::missing;
}

} // namespace

FileBytes readWholeFile(const QString &path, qint64 limit)
{
    StoredFile::OpenError error = StoredFile::OpenError::missing;
    const std::shared_ptr<const StoredFile> file = StoredFile::open(path, &error);
    if (!file)
        return {stateOf(error), {}};
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly `limit` bytes is still read. The size goes back with the state, for tooLargeClause
    // to quote.
    if (file->size() > limit)
        return {FileBytes::State::tooLarge, {}, file->size()};
    // The buffer holds indeterminate bytes until readAt has filled it, which is why the failure
    // below returns none of it.
    QByteArray bytes(file->size(), Qt::Uninitialized);
    // A read that fails after a successful open is reported as denied too, with the size but no
    // bytes.
    if (!file->readAt(0, bytes.data(), bytes.size()))
        return {FileBytes::State::denied, {}, file->size()};
    return {FileBytes::State::read, bytes, file->size()};
}

BackupException damagedBackup(const DeviceBackup &backup, const QString &clause)
{
    // The template supplies the full stop, so `clause` must come without one.
    return BackupException(
        BackupErrorKind::damaged,
        QStringLiteral("The backup of %1 is damaged: %2.").arg(backup.displayName(), clause));
}

QString tooLargeClause(const QString &file, qint64 size, qint64 limit)
{
    const QLocale english(QLocale::English);
    // The actual size is given to the byte and the limit rounded to a binary unit: 33,554,432
    // reads as 32 MiB.
    return u"%1 is larger than any backup\u2019s (%2 bytes, at most %3)"_s.arg(
        file, english.toString(size),
        english.formattedDataSize(limit, 0, QLocale::DataSizeIecFormat));
}

QString linkClause(const QString &file)
{
    return u"%1 is reached through a link, which a backup never holds"_s.arg(file);
}

QString refusedListClause(const QString &file, PropertyListShape shape, qint64 size, qint64 limit)
{
    // Depth is decided by the shape alone and comes first, so a list that is both too deep and too
    // long is described as too deep.
    if (shape == PropertyListShape::tooDeep)
        return u"%1 is nested deeper than any backup\u2019s (more than %2 levels)"_s.arg(
            file, QString::number(propertyListDepthLimit));
    // A list within the limit by its own length can only have been refused for its shared values,
    // which the last sentence describes.
    if (size > limit)
        return tooLargeClause(file, size, limit);
    const QLocale english(QLocale::English);
    return u"%1 repeats its shared values more than any backup\u2019s (over %2 once copied "
           "out)"_s.arg(file, english.formattedDataSize(limit, 0, QLocale::DataSizeIecFormat));
}

BackupException deniedFile(const DeviceBackup &backup, const QString &fileName)
{
    return BackupException(BackupErrorKind::denied,
                           QStringLiteral("The file %1 of the backup of %2 may not be read.")
                               .arg(fileName, backup.displayName()));
}

BackupException passwordNeeded(const DeviceBackup &backup)
{
    return BackupException(BackupErrorKind::passwordNeeded,
                           QStringLiteral("The backup of %1 is encrypted: it needs its password.")
                               .arg(backup.displayName()));
}

BackupException cryptoFailure(const DeviceBackup &backup, const crypto::CryptoError &error)
{
    // The operation's text follows "could not", so it has to read as a verb phrase.
    return BackupException(
        BackupErrorKind::cryptoFailed,
        u"The backup of %1 can\u2019t be decrypted: OpenSSL could not %2 (%3)."_s.arg(
            backup.displayName(), QString::fromStdString(error.operation()),
            QString::fromStdString(error.reason())));
}

QString unfinishedSentence(const DeviceBackup &backup)
{
    return backup.statusListMissing ? u"The backup has no Status.plist to say that it finished."_s
                                    : u"The backup did not finish."_s;
}

BackupException unfinishedFailure(const DeviceBackup &backup, const BackupException &failure)
{
    // A complete backup gets its failure back unchanged, so callers can pass any failure through
    // here without testing first.
    if (backup.complete)
        return failure;
    // The kind stays as it was, so code that branches on it is unaffected. The message must
    // already end with its full stop, since only a space and the new sentence follow.
    return BackupException(failure.kind(), failure.message() + u' ' + unfinishedSentence(backup));
}

BackupException incompleteBackup(const DeviceBackup &backup)
{
    const QString name = backup.displayName();
    return BackupException(
        BackupErrorKind::incomplete,
        backup.statusListMissing
            ? u"The backup of %1 has no Status.plist to say that it finished, but its SMS "
              "database is whole and can be read anyway."_s.arg(name)
            : u"The backup of %1 did not finish, but its SMS database is whole and can be read "
              "anyway."_s.arg(name));
}

QString noManifestListWarning(const DeviceBackup &backup)
{
    return u"The backup of %1 has no Manifest.plist; its Manifest.db is not encrypted, so it is "
           "read as a plain backup."_s.arg(backup.displayName());
}

BackupException lockedWithoutManifestList(const DeviceBackup &backup)
{
    return BackupException(
        BackupErrorKind::damaged,
        u"The backup of %1 looks encrypted, and without its Manifest.plist, "
        "which holds its keys, it can\u2019t be read."_s.arg(backup.displayName()));
}

QString sizeMismatchWarning(const DeviceBackup &backup, const SizeMismatch &mismatch)
{
    // The mismatch clause lands in mid-sentence, after "In the backup of <name>,", and so starts
    // in lower case and has no full stop.
    return u"In the backup of %1, %2. It is read as it is when SQLite finds the database "
           "whole."_s.arg(backup.displayName(), mismatchClause(mismatch));
}

// Needs at least one mismatch, because the sentence opens with the joined clauses. Two of them
// read "the file of A …, the file of B …, and SQLite finds the database damaged (…)".
BackupException damagedWithMismatches(const DeviceBackup &backup,
                                      const QList<SizeMismatch> &mismatches,
                                      const QString &sqliteProblem)
{
    QStringList clauses;
    for (const SizeMismatch &mismatch : mismatches)
        clauses.append(mismatchClause(mismatch));
    return damagedBackup(backup, u"%1, and SQLite finds the database damaged (%2)"_s.arg(
                                     clauses.join(u", "_s), sqliteProblem));
}

} // namespace korvis::backup
