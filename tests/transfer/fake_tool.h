#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace korvis::testing {

// Writes `body` as an executable shell script named `name` into `folder` and returns its
// path; it stands in for a system tool whose path the code under test accepts.
inline QString writeFakeTool(const QString &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace korvis::testing
