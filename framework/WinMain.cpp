// The program entry of every framework program. vek_win asks the linker for
// this symbol (-u _WinMain@16), so programs get it from the static library
// without naming it.
#include "framework/WinApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    return VekStartup(VekGetWinApp(), instance, nullptr, commandLine, showCommand);
}
