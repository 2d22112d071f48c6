#pragma once

#include <QString>

#include "app/backup_list.h"
#include "interface/host_system.h"

namespace korvis::ui {

// Where phone backups come from on `system`, for when none is found: the program that makes
// them there, and that a folder can be chosen instead.
QString noBackupsText(HostSystem system);

// The facts under a backup's name in the list: its model and what sets it apart, such as
// "iPhone14,2 · encrypted · incomplete".
QString backupDetails(const backup::DeviceBackup &backup);

// When the backup was made, such as "09 Mar 2025, 14:05".
QString backupDate(const backup::DeviceBackup &backup);

// The line over the progress bar while unlocking: "Unlocking… 42%".
QString unlockingText(double share);

} // namespace korvis::ui
