// The diagnostic log of /LOG=: lines appended behind the program's name, the
// password never written, the exit code's meaning by program, and nothing at
// all before it is opened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/DiagnosticLog.h"
#include "tests/common/ScratchDir.h"

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DiagnosticLog, AppendsLinesWithoutThePassword)
{
    testscratch::ScratchDir scratch;
    ASSERT_TRUE(scratch.Make("diagnosticlog"));
    const std::string path = scratch.Path() + "/run.txt";
    CDiagnosticLog::Write("before it is opened");
    EXPECT_FALSE(CDiagnosticLog::IsOpen());

    ASSERT_TRUE(CDiagnosticLog::Open(path.c_str(), "setup"));
    const char line[] = "/S \"/P=open sesame\" /D=C:\\x";
    CDiagnosticLog::WriteCommandLine(line, line + 7, 11);
    const char empty[] = "/S /P=";
    CDiagnosticLog::WriteCommandLine(empty, empty + 6, 0);
    CDiagnosticLog::WriteCommandLine("/S /D=C:\\x", nullptr, 0);
    CDiagnosticLog::WriteResult(12, 0);
    CDiagnosticLog::WriteResult(2, 0);
    CDiagnosticLog::WriteResult(2, 1);
    CDiagnosticLog::WriteResult(1, 1);
    CDiagnosticLog::WriteResult(99, 0);
    CDiagnosticLog::WriteResult(-1, 1);
    CDiagnosticLog::Close();
    // A second run appends to the same file.
    ASSERT_TRUE(CDiagnosticLog::Open(path.c_str(), "zaprem"));
    CDiagnosticLog::Write("%d lines, %s", 3, "check: matches its key");
    CDiagnosticLog::Write("%s", std::string(2000, 'x').c_str());
    CDiagnosticLog::Close();
    CDiagnosticLog::Write("after it is closed");

    const std::string text = Contents(path);
    EXPECT_EQ(0u, text.find("setup: command line: /S \"/P=***\" /D=C:\\x\n"
                            "setup: command line: /S /P=***\n"
                            "setup: command line: /S /D=C:\\x\n"
                            "setup: result: 12 (a newer version is installed)\n"
                            "setup: result: 2 (password missing or wrong)\n"
                            "setup: result: 2 (the install log was changed)\n"
                            "setup: result: 1 (the install log cannot be read)\n"
                            "setup: result: 99 (unknown)\n"
                            "setup: result: -1 (unknown)\n"
                            "zaprem: 3 lines, check: matches its key\n"
                            "zaprem: xxx"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("sesame"));
    EXPECT_EQ(std::string::npos, text.find("before"));
    EXPECT_EQ(std::string::npos, text.find("after"));
    // A line too long for its buffer is cut, and still whole.
    EXPECT_EQ('\n', text.back());
    EXPECT_LT(text.size(), 1500u);
    // A file that cannot be made leaves the log closed.
    EXPECT_FALSE(CDiagnosticLog::Open((scratch.Path() + "/no/such/dir/x.txt").c_str(), "setup"));
    EXPECT_FALSE(CDiagnosticLog::IsOpen());
}

}  // namespace
