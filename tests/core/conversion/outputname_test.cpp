#include "core/conversion/outputname.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

TEST(OutputName, TitlesBecomeNamesWindowsAccepts)
{
    struct Case
    {
        std::string title;
        std::string name;
    };
    const Case cases[] = {
        {"Harbour lights at dusk", "Harbour lights at dusk"},
        {"Caf\xC3\xA9 terrace", "Caf\xC3\xA9 terrace"},
        // What the title rule of the page left, and what it did not cover.
        {"Q3_ results_ _draft_ | final_ _v2_", "Q3_ results_ _draft_ _ final_ _v2_"},
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there esc\x1b[31m bell\x07", "tab_here esc_[31m bell_"},
        {"ends in dots...", "ends in dots"},
        {"ends in blanks   ", "ends in blanks"},
        {"aux.txt. . ", "aux_.txt"},
        {". . .", "_"},
        {"", "_"},
        // Devices, in any case, alone or before a dot.
        {"CON", "CON_"},
        {"con", "con_"},
        {"nul.tar.gz", "nul_.tar.gz"},
        {"PRN ", "PRN_"},
        {"COM1", "COM1_"},
        {"lpt9.mp4", "lpt9_.mp4"},
        {"COM\xC2\xB9", "COM\xC2\xB9_"},
        {"LPT\xC2\xB3.avi", "LPT\xC2\xB3_.avi"},
        {"CONIN$", "CONIN$_"},
        {"conout$.log", "conout$_.log"},
        // Names that only begin like one.
        {"CONTROL", "CONTROL"},
        {"COM0", "COM0"},
        {"COM10", "COM10"},
        {"AUXILIARY.mp4", "AUXILIARY.mp4"},
        {"CON SOLE", "CON SOLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(WindowsFileTitle(c.title), c.name);
    }
}

} // namespace
} // namespace clipvane
