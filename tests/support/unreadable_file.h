#pragma once

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace korvis::testing {

// Makes `path` a file that this process and its children may not read, whoever runs the test:
// root reads any file, but not a write-only kernel setting, so for root `path` becomes a link
// to one. False where neither works.
inline bool makeUnreadable(const QString &path)
{
    if (geteuid() != 0) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        return file.setPermissions({});
    }
    const QString setting = QStringLiteral("/proc/sys/vm/drop_caches");
    QFile probe(setting);
    return QFileInfo(setting).isFile() && !probe.open(QIODevice::ReadOnly)
           && QFile::link(setting, path);
}

} // namespace korvis::testing
