// What the pilot keeps to itself while plays run side by side on one machine.
#include "lawn_pilot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_state.h"
#include "support/x_keyboard.h"

namespace {

// The quit question's shots are written and read back under the same names by every play; two
// plays' files are never the same, nor are they where another program's would be.
TEST(LawnPilot, PlaysSideBySideNeverShootIntoTheSameFile) {
    ScopedEnv no_shots_dir("PELLOVAR_PLAY_SHOTS", nullptr);
    XTestKeyboard keys(":65000");  // no such display: nothing is pressed here
    PlayRecord first_record, second_record;
    LawnPilot first(keys, {}, &first_record), second(keys, {}, &second_record);
    for (const char* name : {"before-quit.xwd", "quit.xwd"}) {
        const std::filesystem::path mine = first.ShotPath(name), theirs = second.ShotPath(name);
        EXPECT_NE(mine, theirs) << name;
        EXPECT_NE(mine.parent_path(), std::filesystem::temp_directory_path()) << mine;
        // Written by one, the other's file stays as it is.
        std::ofstream(mine) << "first";
        std::ofstream(theirs) << "second";
        std::ifstream in(mine);
        std::string bytes;
        in >> bytes;
        EXPECT_EQ(bytes, "first") << mine;
    }
}

}  // namespace
