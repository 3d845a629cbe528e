// A program run as a script runs it: the exact command line, standard error
// into a file, and a bounded wait. For the Win32 test programs (GoogleTest).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiDriver.h"

namespace gd {

struct QuietRun
{
    DWORD code = 0xdead;
    std::string error;      // standard error
};

// Runs commandLine (exactly) in dir, standard error into a file of its own
// for each run (a helper process that Wine starts may inherit the handle and
// keep it open for a while), and waits.
inline QuietRun RunQuiet(const std::string& commandLine, const std::string& dir)
{
    QuietRun run;
    static int runs = 0;
    const std::string errorPath = TempDir() + "\\quiet-stderr-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++runs) + ".txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << errorPath << " (" << GetLastError() << ")";
        return run;
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = error;
    PROCESS_INFORMATION pi = {};
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    const BOOL started =
        CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi);
    CloseHandle(error);
    if (!started) {
        ADD_FAILURE() << "CreateProcessA failed (" << GetLastError() << "): " << commandLine;
        return run;
    }
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, kWaitMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "still running after " << kWaitMs << " ms: " << commandLine;
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &run.code);
    CloseHandle(pi.hProcess);
    ReadFileBytes(errorPath, &run.error);
    DeleteFileA(errorPath.c_str());
    return run;
}

// The same in the temporary directory.
inline QuietRun RunQuiet(const std::string& commandLine)
{
    return RunQuiet(commandLine, TempDir());
}

}  // namespace gd
