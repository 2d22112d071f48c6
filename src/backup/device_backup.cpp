#include "backup/device_backup.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "backup/backup_files.h"
#include "backup/manifest.h"
#include "backup/property_list.h"
#include "backup/sms_database_files.h"
#include "backup/stored_file.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

const QString infoName = u"Info.plist"_s;
const QString manifestName = u"Manifest.plist"_s;
const QString statusName = u"Status.plist"_s;
const QString manifestDatabaseName = u"Manifest.db"_s;
const QString olderManifestName = u"Manifest.mbdb"_s;

// Every layout of a device backup, old or new, has one of these; a folder of them has none.
bool isDeviceFolder(const QDir &folder)
{
    // One of the three is enough. A folder with only Manifest.plist still counts, so that it is
    // listed with the problem that its Manifest.db is missing and does not silently vanish from
    // the results.
    for (const QString &name : {manifestDatabaseName, manifestName, olderManifestName}) {
        if (QFileInfo(folder.filePath(name)).isFile())
            return true;
    }
    return false;
}

class Description
{
public:
    explicit Description(const QDir &folder)
        : m_folder(folder)
    {
        m_backup.folder = folder.absolutePath();
        m_backup.id = folder.dirName();
    }

    DeviceBackup read()
    {
        const PropertyNode info = readList(infoName, m_info);
        m_backup.deviceName = info["Device Name"].string().value_or(QString());
        m_backup.productType = info["Product Type"].string().value_or(QString());
        m_backup.lastBackup = info["Last Backup Date"].date().value_or(QDateTime());
        m_backup.complete =
            readList(statusName, m_status)["SnapshotState"].string() == u"finished"_s;
        m_backup.statusListMissing = m_status.state == FileBytes::State::missing;
        const PropertyNode manifest = readList(manifestName, m_manifest);
        m_backup.manifestListMissing = m_manifest.state == FileBytes::State::missing;
        m_backup.encrypted = manifest["IsEncrypted"].boolean().value_or(false);

        const QString databasePath = m_folder.filePath(manifestDatabaseName);
        StoredFile::OpenError databaseError = StoredFile::OpenError::missing;
        const std::shared_ptr<const StoredFile> database =
            StoredFile::open(databasePath, &databaseError);
        if (!database && databaseError == StoredFile::OpenError::link) {
            setProblem(damagedBackup(m_backup, linkClause(u"its "_s + manifestDatabaseName)));
        } else if (!database && databaseError == StoredFile::OpenError::missing) {
            if (QFileInfo(m_folder.filePath(olderManifestName)).isFile())
                setProblem(BackupException(
                    BackupErrorKind::unsupportedLayout,
                    u"The backup of %1 has the layout of iOS 9 and before (Manifest.mbdb), "
                    "which is not supported; a new backup of the phone can be read."_s.arg(
                        m_backup.displayName())));
            else
                setProblem(damagedBackup(m_backup, u"it has no Manifest.db"_s));
        } else if (!database) {
            setProblem(deniedFile(m_backup, manifestDatabaseName));
        }
        // A list refused for its size, depth or a link is hostile or broken, not cut short by
        // a backup that stopped.
        bool listRefused = false;
        for (const auto &[name, file] :
             {std::pair(infoName, &m_info), std::pair(statusName, &m_status),
              std::pair(manifestName, &m_manifest)}) {
            if (file->state == FileBytes::State::denied)
                setProblem(deniedFile(m_backup, name));
            if (const std::optional<QString> clause = refusal(name, *file)) {
                listRefused = listRefused || !m_backup.problemKind;
                setProblem(damagedBackup(m_backup, *clause));
            }
        }
        if (m_manifest.state == FileBytes::State::missing)
            describeWithoutManifestList(database.get());
        else if (m_manifest.state == FileBytes::State::read && !manifest.isDictionary())
            setProblem(damagedBackup(m_backup, u"its Manifest.plist is not a property list"_s));

        if (!m_backup.problemKind && !m_backup.encrypted)
            m_backup.warnings = plainBackupWarnings(m_backup);
        // A backup that stopped half-way explains most damage.
        if (m_backup.problemKind == BackupErrorKind::damaged && !m_backup.complete && !listRefused)
            m_backup.problem += u' ' + unfinishedSentence(m_backup);
        return m_backup;
    }

private:
    struct ListFile
    {
        FileBytes::State state = FileBytes::State::missing;
        qint64 size = 0;
        PropertyList list;
    };

    static std::optional<QString> refusal(const QString &name, const ListFile &file)
    {
        const QString subject = u"its "_s + name;
        if (file.state == FileBytes::State::tooLarge)
            return tooLargeClause(subject, file.size, propertyListFileLimit);
        if (file.state == FileBytes::State::link)
            return linkClause(subject);
        const PropertyListShape shape = file.list.shape();
        if (shape == PropertyListShape::tooLarge || shape == PropertyListShape::tooDeep)
            return refusedListClause(subject, shape, file.size, propertyListFileLimit);
        return std::nullopt;
    }

    // Other tools write backups without Manifest.plist. Its Manifest.db tells a plain backup,
    // which reads as well without it, from an encrypted one, whose keys the list holds.
    void describeWithoutManifestList(const StoredFile *database)
    {
        if (m_backup.problemKind)
            return;
        constexpr QByteArrayView databaseHeader("SQLite format 3\0", 16);
        std::array<char, 16> header{};
        if (!database->readAt(0, header.data(), qint64(header.size()))
            || QByteArrayView(header.data(), qsizetype(header.size())) != databaseHeader) {
            m_backup.encrypted = true;
            setProblem(lockedWithoutManifestList(m_backup));
            return;
        }
        try {
            const Manifest plain(m_backup, nullptr);
        } catch (const BackupException &) {
            setProblem(damagedBackup(m_backup, u"it has no Manifest.plist"_s));
        }
    }

    PropertyNode readList(const QString &name, ListFile &file)
    {
        const FileBytes bytes = readWholeFile(m_folder.filePath(name));
        file.state = bytes.state;
        file.size = bytes.size;
        file.list = PropertyList::parse(bytes.bytes);
        return file.list.root();
    }

    // The first problem found is the one the user is told; later ones follow from it.
    void setProblem(const BackupException &problem)
    {
        if (m_backup.problemKind)
            return;
        m_backup.problemKind = problem.kind();
        m_backup.problem = problem.message();
    }

    QDir m_folder;
    DeviceBackup m_backup;
    ListFile m_info;
    ListFile m_status;
    ListFile m_manifest;
};

DeviceBackup describe(const QDir &folder)
{
    return Description(folder).read();
}

QString listOf(const QList<DeviceBackup> &backups)
{
    QStringList names;
    for (const DeviceBackup &backup : backups)
        names.append(backup.displayName());
    return names.join(u", "_s);
}

} // namespace

QString DeviceBackup::displayName() const
{
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls, a device name that contains "%2" would itself be substituted.
    return deviceName.isEmpty() ? id : u"%1 (%2)"_s.arg(deviceName, id);
}

// Dated backups come before undated ones, then later dates before earlier, then ids in ascending
// order. Dates of 3 May, none and 5 May end up as 5 May, 3 May, none. The id makes the order of
// equal dates repeatable, which std::sort alone does not promise.
void sortNewestFirst(QList<DeviceBackup> &backups)
{
    std::sort(backups.begin(), backups.end(),
              [](const DeviceBackup &left, const DeviceBackup &right) {
                  if (left.lastBackup.isValid() != right.lastBackup.isValid())
                      return left.lastBackup.isValid();
                  if (left.lastBackup != right.lastBackup)
                      return left.lastBackup > right.lastBackup;
                  return left.id < right.id;
              });
}

QStringList standardBackupRoots()
{
    QStringList candidates;
#if defined(Q_OS_MACOS)
    candidates.append(QDir::homePath() + u"/Library/Application Support/MobileSync/Backup"_s);
#elif defined(Q_OS_WIN)
    const QString appData = qEnvironmentVariable("APPDATA");
    // With an unset variable the candidate would become a path from the root of the drive, so it
    // is left out.
    if (!appData.isEmpty())
        candidates.append(appData + u"/Apple Computer/MobileSync/Backup"_s);
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        candidates.append(profile + u"/Apple/MobileSync/Backup"_s);
#endif
    QStringList roots;
    for (const QString &candidate : candidates) {
        // Only directories that exist are returned, so an empty result means that no usual place
        // was found, which findStandardBackups reports in its own words.
        if (QFileInfo(candidate).isDir())
            roots.append(QDir::cleanPath(candidate));
    }
    return roots;
}

QList<DeviceBackup> findBackups(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw BackupException(BackupErrorKind::notABackup,
                              u"There is no folder at %1."_s.arg(QDir::toNativeSeparators(path)));
    if (!info.isDir())
        throw BackupException(
            BackupErrorKind::notABackup,
            u"%1 is not a folder of phone backups."_s.arg(QDir::toNativeSeparators(path)));
    const QDir folder(info.absoluteFilePath());
    // The folder itself is tested before its children, so the subfolders of a device folder are
    // never searched for further backups.
    if (isDeviceFolder(folder))
        return {describe(folder)};

    QList<DeviceBackup> backups;
    // The search goes one level down only. Leaving out "." and ".." keeps it from testing the
    // folder itself again, or its parent.
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir candidate(folder.filePath(name));
        if (isDeviceFolder(candidate))
            backups.append(describe(candidate));
    }
    if (backups.isEmpty())
        throw BackupException(BackupErrorKind::noBackupFound,
                              u"There is no phone backup in %1."_s.arg(
                                  QDir::toNativeSeparators(folder.absolutePath())));
    sortNewestFirst(backups);
    return backups;
}

QList<DeviceBackup> findStandardBackups()
{
    const QStringList roots = standardBackupRoots();
    QList<DeviceBackup> backups;
    for (const QString &root : roots) {
        try {
            backups.append(findBackups(root));
        } catch (const BackupException &failure) {
            // One root without backups must not end the search, since another may have some. Other
            // kinds, such as notABackup for a root that vanished after it was listed, go on to the
            // caller.
            if (failure.kind() != BackupErrorKind::noBackupFound)
                throw;
        }
    }
    if (!backups.isEmpty()) {
        // Each root's backups arrive sorted, but they are appended root after root, so the joined
        // list has to be sorted again.
        sortNewestFirst(backups);
        return backups;
    }
    if (roots.isEmpty())
        throw BackupException(BackupErrorKind::noBackupFound,
                              u"No folder of phone backups is in its usual place on this "
                              "computer; name the folder of a backup."_s);
    QStringList shown;
    for (const QString &root : roots)
        shown.append(QDir::toNativeSeparators(root));
    throw BackupException(BackupErrorKind::noBackupFound,
                          u"There is no phone backup in %1."_s.arg(shown.join(u" or "_s)));
}

DeviceBackup chooseBackup(const QList<DeviceBackup> &backups, const QString &choice)
{
    if (backups.isEmpty())
        throw BackupException(BackupErrorKind::noBackupFound, u"No phone backup was found."_s);
    // No choice is needed while there is a single backup; with more, none is preferred, not even
    // the newest.
    if (choice.isEmpty()) {
        if (backups.size() == 1)
            return backups.first();
        throw BackupException(BackupErrorKind::ambiguousDevice,
                              u"There are backups of several phones: %1. Choose one by its "
                              "name or id."_s.arg(listOf(backups)));
    }
    // Ids are unique, names need not be: an id settles the choice before any name does.
    for (const DeviceBackup &backup : backups) {
        if (backup.id.compare(choice, Qt::CaseInsensitive) == 0)
            return backup;
    }
    QList<DeviceBackup> named;
    for (const DeviceBackup &backup : backups) {
        // `choice` is not empty here, so a backup without a device name cannot match.
        if (backup.deviceName.compare(choice, Qt::CaseInsensitive) == 0)
            named.append(backup);
    }
    // A name counts only when exactly one backup has it. If two are called "Phone", the last
    // exception lists just those two, with the ids that tell them apart; a name that nobody has
    // lists all backups instead. Both cases carry the kind ambiguousDevice.
    if (named.size() == 1)
        return named.first();
    if (named.isEmpty())
        throw BackupException(BackupErrorKind::ambiguousDevice,
                              u"No phone backup is named \u201C%1\u201D or has that id; the "
                              "backups are: %2."_s.arg(choice, listOf(backups)));
    throw BackupException(BackupErrorKind::ambiguousDevice,
                          u"Several phone backups are named \u201C%1\u201D: %2. Choose one by "
                          "its id."_s.arg(choice, listOf(named)));
}

} // namespace korvis::backup
