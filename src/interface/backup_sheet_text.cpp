/*
 * Wording for the backup sheet: each function turns a backup's fields, the host platform or a
 * progress share into display text, and keeps no state. Missing facts get wording of their own, so
 * a caller need not test for them first.
 */
#include "interface/backup_sheet_text.h"

#include <cmath>

#include <QStringList>

#include "interface/kit/format.h"

using namespace Qt::StringLiterals;

namespace korvis::ui {

QString noBackupsText(HostSystem system)
{
    // The desktop case breaks out to the final return, so a value outside the enumeration also
    // gets that text.
    switch (system) {
    case HostSystem::macOS:
        return u"Finder keeps iPhone backups in ~/Library/Application Support/MobileSync/Backup, "
               "and there is none. Connect the iPhone, select it in Finder’s sidebar and click "
               "Back Up Now — or choose a folder that holds a backup copied from elsewhere."_s;
    case HostSystem::windows:
        return u"iTunes and the Apple Devices app keep iPhone backups in "
               "Apple\\MobileSync\\Backup, and there is none. Connect the iPhone, open it there "
               "and click Back Up Now — or choose a folder that holds a backup copied from "
               "elsewhere."_s;
    case HostSystem::unixDesktop:
        break;
    }
    return u"Linux has no backup program of its own. Connect the iPhone, trust this computer and "
           "run `idevicebackup2 backup DIR` (from libimobiledevice), then choose DIR here — or "
           "choose a backup copied from a Mac or a Windows PC."_s;
}

QString backupDetails(const backup::DeviceBackup &backup)
{
    // The model comes first and is never blank. An id of up to 12 characters is shown whole, a
    // 40-character one as its first 8 and an ellipsis.
    QStringList parts{backup.productType.isEmpty() ? u"Unknown model"_s : backup.productType};
    // Two phones may carry one name: the start of the device's id tells their backups apart.
    if (!backup.deviceName.isEmpty())
        parts.append(backup.id.size() <= 12 ? backup.id : backup.id.left(8) + u'…');
    if (backup.encrypted)
        parts.append(u"encrypted"_s);
    if (!backup.complete)
        parts.append(u"incomplete"_s);
    return parts.join(u" · "_s);
}

QString backupDate(const backup::DeviceBackup &backup)
{
    // An invalid date would otherwise be formatted into an empty or meaningless text.
    if (!backup.lastBackup.isValid())
        return u"Date unknown"_s;
    return Format::dateOnly(backup.lastBackup) + u", "_s + Format::timeOnly(backup.lastBackup);
}

QString unlockingText(double share)
{
    // Rounding down keeps 100% for a finished unlock: a share of 0.999 shows 99%.
    return u"Unlocking… %1%"_s.arg(int(std::floor(share * 100)));
}

} // namespace korvis::ui
