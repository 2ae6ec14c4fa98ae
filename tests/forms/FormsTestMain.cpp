// Test entry for the window tests: the program's own Qt application, offscreen.
#include "ui/TQtApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The test list is also read at build time, outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
