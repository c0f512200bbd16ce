// The Windows suite's own entry: UTF-8 on the console, as the programs have it.
#include "platform/terminal.h"

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    clipvane::platform::PrepareConsoleOutput();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
