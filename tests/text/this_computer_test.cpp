#include <gtest/gtest.h>

#include "../support/qt_printing.h"
#include "text/this_computer.h"

using namespace korvis;
using namespace Qt::StringLiterals;

// A Mac's words ("This Mac", AirDrop) only where the program runs on one.
TEST(ThisComputer, NamesAMacOnlyOnMacOS)
{
#ifdef Q_OS_MACOS
    EXPECT_EQ(thisComputer(), u"Mac"_s);
    EXPECT_EQ(waysOntoThePhone(), u"AirDrop, Files"_s);
#else
    EXPECT_EQ(thisComputer(), u"computer"_s);
    EXPECT_EQ(waysOntoThePhone(), u"a cloud drive, Files"_s);
#endif
}
