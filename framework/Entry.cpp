// The entry point of the shipped programs, in place of the runtime's start-up
// code (crt2.o and the pieces of libmingw32 it brings: thread-local storage
// callbacks, pseudo-relocations, the signal and exception glue, argv).
// The programs use none of those; what they need is what WinMain expects:
// the static constructors run, the command line behind the program name,
// the show state, and destructors and exit code through exit().
// Linked with -nostartfiles and this symbol as the entry (vek_entry).
#include <stdlib.h>
#include <windows.h>

extern "C" void __main(void);                 // libmingw32: constructors once, destructors at exit
extern "C" void __cdecl __set_app_type(int);  // msvcrt: reports as a windowed program

namespace {

// The runtime's start-up code also supplies atexit, which the compiler uses
// for the destructors of static objects. A few are registered, one for each
// source file with such objects; should the table fill up, the rest are
// refused and simply not run.
const int kAtExitSize = 32;
void (*s_atExit[kAtExitSize])(void);
int s_atExitCount;

}  // namespace

extern "C" int __cdecl atexit(void (*function)(void))
{
    if (s_atExitCount == kAtExitSize)
        return -1;
    s_atExit[s_atExitCount++] = function;
    return 0;
}

// The system enters with a 4-byte aligned stack.
extern "C" __attribute__((used, force_align_arg_pointer)) void VekEntry(void)
{
    __set_app_type(2);
    __main();

    // The program name ends at the first blank outside double quotes; the
    // blanks after it are not part of the command line either.
    const unsigned char* line = (const unsigned char*)::GetCommandLineA();
    int quoted = 0;
    while (*line > ' ' || (*line != 0 && quoted))
    {
        if (*line == '"')
            quoted = !quoted;
        line++;
    }
    while (*line != 0 && *line <= ' ')
        line++;

    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

    const int code = WinMain(::GetModuleHandleA(nullptr), nullptr, (LPSTR)line, show);
    // Last registered, first run; exit() then flushes the open files.
    while (s_atExitCount > 0)
        s_atExit[--s_atExitCount]();
    exit(code);
}
