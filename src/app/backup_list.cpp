/*
 * Gathers device backups from several places and decides which one to select. Folders are compared
 * through folderKey(), so different paths to one folder count as the same, both when listBackups()
 * drops duplicates and when find() looks one up. startingBackup() chooses among its candidates
 * first and then looks for the choice in the list.
 */
#include "app/backup_list.h"

#include <algorithm>

#include <QFileInfo>
#include <QSet>

namespace korvis {

using backup::BackupException;
using backup::DeviceBackup;

namespace {

// The canonical path resolves links and is empty when the path doesn't exist; the absolute path
// then stands in, so that missing folders don't all share an empty key.
QString folderKey(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

} // namespace

std::optional<DeviceBackup> BackupList::find(const QString &folder) const
{
    const QString key = folderKey(folder);
    const auto found = std::find_if(backups.cbegin(), backups.cend(), [&](const auto &backup) {
        return folderKey(backup.folder) == key;
    });
    if (found == backups.cend())
        return std::nullopt;
    return *found;
}

BackupList listBackups(const QStringList &roots, const QStringList &folders)
{
    BackupList list;
    QSet<QString> seen;
    const auto add = [&](const QList<DeviceBackup> &found) {
        for (const DeviceBackup &backup : found) {
            const QString key = folderKey(backup.folder);
            // The first path to reach a backup wins, and the roots are searched before the named
            // folders.
            if (seen.contains(key))
                continue;
            seen.insert(key);
            list.backups.append(backup);
        }
    };
    for (const QString &root : roots) {
        try {
            add(backup::findBackups(root));
        } catch (const std::exception &) {
        }
    }
    for (const QString &folder : folders) {
        try {
            add(backup::findBackups(folder));
        } catch (const BackupException &error) {
            list.notes.append(error.message());
        } catch (const std::exception &error) {
            list.notes.append(QStringLiteral("%1 can’t be read: %2")
                                  .arg(folder, QString::fromUtf8(error.what())));
        }
    }
    // Sorted once at the end, as both passes append to the same list.
    backup::sortNewestFirst(list.backups);
    return list;
}

std::optional<QString> startingBackup(const BackupList &listed,
                                      const std::optional<QString> &folder, const QString &device)
{
    // Without a folder the choice is among the listed backups; with one, only among those in it.
    QList<DeviceBackup> candidates = listed.backups;
    if (folder) {
        try {
            candidates = backup::findBackups(*folder);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (device.isEmpty() && candidates.size() != 1)
            return std::nullopt; // several devices: the user picks one
    } else if (device.isEmpty()) {
        return std::nullopt;
    }
    // The choice is looked up in the list, so the path returned is spelled as the list has it. A
    // backup found in the folder but not listed gives none.
    const std::optional<DeviceBackup> chosen =
        listed.find(backup::chooseBackup(candidates, device).folder);
    if (!chosen)
        return std::nullopt;
    return chosen->folder;
}

std::optional<QString> onlyBackupIn(const QString &folder)
{
    try {
        const QList<DeviceBackup> found = backup::findBackups(folder);
        if (found.size() == 1)
            return found.first().folder;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

bool isSameFolder(const QString &left, const QString &right)
{
    return folderKey(left) == folderKey(right);
}

} // namespace korvis
