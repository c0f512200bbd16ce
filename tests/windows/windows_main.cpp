// The Windows suite's own entry: UTF-8 on the console, as the programs have it.
#include "platform/terminal.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    clipvane::platform::PrepareConsoleOutput();
    // Wine has no Edge or Chrome: a page without a film in its markup is
    // played by the fake engine, which finds none in it either.
    if (!std::getenv("CLIPVANE_BROWSER"))
        ::_putenv_s("CLIPVANE_BROWSER", CLIPVANE_TEST_FAKE_ENGINE);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
