#pragma once

#include <QCoreApplication>

namespace korvis::testing {

// Event loops, QProcess and QtConcurrent watchers need an application object; the tests of
// one executable share a single one, made by whichever test needs it first.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "korvis_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace korvis::testing
