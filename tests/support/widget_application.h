#pragma once

#include <QApplication>

namespace korvis::testing {

// Widget tests need a QApplication (not a plain QCoreApplication); one per test executable.
inline void ensureWidgetApplication()
{
    static int argc = 1;
    static char name[] = "korvis_interface_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

} // namespace korvis::testing
