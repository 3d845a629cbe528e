// The destination check: what counts as a full path, what may be made, and
// that a check without creation touches nothing.
#include "EngineFixture.h"

#include "engine/Destination.h"

namespace enginetest {
namespace {

using Destination = EngineTest;

TEST_F(Destination, OnlyFullPathsToADirectoryThatIsOrCanBeMade)
{
    ASSERT_EQ(0, mkdir("C:/Apps", 0777));
    ASSERT_EQ(0, mkdir("C:/Apps/.config", 0777));
    WriteFile("C:/Apps/README", "a file");
    const struct
    {
        const char* destination;
        DestinationProblem problem;
    } cases[] = {
        {"C:\\Apps", kDestinationUsable},
        {"C:\\Apps\\", kDestinationUsable},
        {"C:\\Apps\\.config", kDestinationUsable},
        {"C:\\Apps\\New\\Deeper", kDestinationUsable},       // made by the run
        {"C:\\", kDestinationUsable},
        {"", kDestinationEmpty},
        {"MyApp", kDestinationRelative},
        {"C:My Apps", kDestinationRelative},                  // a shell ate the backslash
        {"C:/Apps", kDestinationRelative},
        {"\\Apps", kDestinationRelative},
        {"\\\\server", kDestinationRelative},
        {"\\\\server\\", kDestinationRelative},
        {"..\\Apps", kDestinationRelative},
        {"C:\\Apps\\a:b", kDestinationBadName},
        {"C:\\Apps\\what?", kDestinationBadName},
        {"C:\\Apps\\tab\there", kDestinationBadName},
        {"Q:\\Apps", kDestinationUnreachable},               // no such drive here
        {"\\\\nosuchserver\\share\\Apps", kDestinationUnreachable},
        {"C:\\Apps\\README", kDestinationIsFile},
        {"C:\\Apps\\README\\sub", kDestinationIsFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(c.problem, CheckDestination(c.destination, 0));
        if (c.problem != kDestinationUsable) {
            EXPECT_NE(nullptr, DestinationProblemText(c.problem));
        }
    }
    EXPECT_FALSE(Exists("C:/Apps/New"));   // the check alone makes nothing
    EXPECT_EQ(kDestinationTooLong, CheckDestination(("C:\\" + std::string(253, 'x')).c_str(), 0));
    EXPECT_EQ(kDestinationUsable, CheckDestination(("C:\\" + std::string(252, 'x')).c_str(), 0));
}

TEST_F(Destination, CreationMakesTheChainOrLeavesNothing)
{
    EXPECT_EQ(kDestinationUsable, CheckDestination("C:\\Apps\\New\\Deeper", 1));
    EXPECT_TRUE(IsDirectory("C:/Apps/New/Deeper"));
    EXPECT_EQ(kDestinationUsable, CheckDestination("C:\\Apps\\New\\Deeper", 1));   // there already

    // The last directory cannot be made: the ones made on the way go again.
    fake::FailDirectoryCreation("C:\\Other\\B\\C");
    EXPECT_EQ(kDestinationNotCreated, CheckDestination("C:\\Other\\B\\C\\D", 1));
    EXPECT_FALSE(Exists("C:/Other"));
    EXPECT_TRUE(IsDirectory("C:/Apps/New/Deeper"));
}

}  // namespace
}  // namespace enginetest
