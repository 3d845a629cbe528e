// The windows test program starts like every framework program: its
// application object's InitInstance returns 1 and its Run runs the tests.
#include <gtest/gtest.h>

#include "framework/Vek.h"

namespace {

int g_result = 1;

class CTestApp : public CWinApp
{
public:
    int InitInstance() override { return 1; }
    void Run() override { g_result = RUN_ALL_TESTS(); }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CTestApp app;
    char commandLine[] = "";
    VekStartup(&app, GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    return g_result;
}
