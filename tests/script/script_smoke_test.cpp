/*
 * Runs a goto loop counting to three in one step and checks the logged line.
 */
#include <gtest/gtest.h>

#include "script_fixture.h"

TEST(ScriptSmoke, CountsAndLogs) {
    ScriptTest t;
    t.Load(R"(void Main()
{
int i = 0;
top:
i += 1;
if (i < 3)
{
goto top;
}
LogMsg("i is $i$");
}
)");
    t.Step();
    EXPECT_EQ(t.Log(), (std::vector<std::string>{"MSG: i is 3"}));
}
