// The uninstaller's decision per install-log line: progress texts, action
// and the path or key it acts on.
#include "engine/RemovalStep.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/SharedFiles.h"
#include "platform/fake/FakePlatform.h"
#include "tests/common/FileBytes.h"

namespace {

// The Programs folder the reader hands out; null: the value is missing.
const char* g_programs = 0;
int g_programsReads = 0;

int ReadPrograms(char* buffer, int size)
{
    ++g_programsReads;
    if (!g_programs || static_cast<int>(strlen(g_programs)) >= size)
        return 0;
    strcpy(buffer, g_programs);
    return 1;
}

const char kPrograms[] = "C:\\Start Menu\\Programs";

std::string Text(const char* s) { return s ? s : "<null>"; }

struct StepCase
{
    const char* line;
    const char* programs;   // Programs folder value, null: missing
    LogLine kind;
    RemovalAction action;
    const char* label;      // null: unchanged
    const char* operand;    // null: unchanged
    const char* target;     // null: none
    const char* source;     // null: none
    int programsReads;
};

const StepCase kStepCases[] = {
    // Files and keys name their target directly.
    {"CopyFile C:\\MyApp\\APP.EXE", kPrograms, LogLine::CopyFile, RemovalAction::Delete,
     kDeletingFileText, "C:\\MyApp\\APP.EXE", "C:\\MyApp\\APP.EXE", 0, 0},
    {"copyfile C:\\X.TXT", kPrograms, LogLine::CopyFile, RemovalAction::Delete,
     kDeletingFileText, "C:\\X.TXT", "C:\\X.TXT", 0, 0},
    {"SharedFile C:\\Common\\shared.dll", kPrograms, LogLine::SharedFile, RemovalAction::ReleaseShared,
     kDeletingFileText, "C:\\Common\\shared.dll", "C:\\Common\\shared.dll", 0, 0},
    {"CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp", kPrograms,
     LogLine::CreateKey, RemovalAction::DeleteKey, 0, 0,
     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp", 0, 0},
    {"CREATEKEY SOFTWARE\\X", kPrograms, LogLine::CreateKey, RemovalAction::DeleteKey, 0, 0,
     "SOFTWARE\\X", 0, 0},
    // A full-path folder is removed as it stands, whatever the Programs folder.
    {"CreateFolder C:\\MyApp", kPrograms, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "C:\\MyApp", "C:\\MyApp", 0, 0},
    {"CreateFolder d:\\Apps\\My App", 0, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "d:\\Apps\\My App", "d:\\Apps\\My App", 0, 0},
    {"CreateFolder \\MyApp", kPrograms, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "\\MyApp", "\\MyApp", 0, 0},
    // A title is a folder directly below the Programs folder.
    {"CreateFolder MyApp", kPrograms, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "MyApp", "C:\\Start Menu\\Programs\\MyApp", 0, 1},
    {"createfolder My Tools", kPrograms, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "My Tools", "C:\\Start Menu\\Programs\\My Tools", 0, 1},
    {"CreateFolder 1:x", kPrograms, LogLine::CreateFolder, RemovalAction::RemoveDir,
     kRemovingDirectoryText, "1:x", "C:\\Start Menu\\Programs\\1:x", 0, 1},
    // Shortcuts are below the Programs folder.
    {"CreateObject MyApp\\MyApp.lnk", kPrograms, LogLine::CreateObject, RemovalAction::Delete,
     kDeletingObjectText, "MyApp\\MyApp.lnk", "C:\\Start Menu\\Programs\\MyApp\\MyApp.lnk", 0, 1},
    // No Programs folder: the texts are shown, nothing is acted on (the
    // path would otherwise land at the root of the current drive).
    {"CreateFolder MyApp", 0, LogLine::CreateFolder, RemovalAction::None,
     kRemovingDirectoryText, "MyApp", 0, 0, 1},
    {"CreateObject MyApp\\MyApp.lnk", 0, LogLine::CreateObject, RemovalAction::None,
     kDeletingObjectText, "MyApp\\MyApp.lnk", 0, 0, 1},
    {"CreateObject MyApp\\MyApp.lnk", "", LogLine::CreateObject, RemovalAction::None,
     kDeletingObjectText, "MyApp\\MyApp.lnk", 0, 0, 1},
    // Rename: the whole line split at its quotes; backup moved to the earlier path.
    {"Rename \"C:\\MyApp\\APP.EXE\" \"C:\\MyApp\\APP.bak\"", kPrograms, LogLine::Rename,
     RemovalAction::MoveBack, 0, 0, "C:\\MyApp\\APP.EXE", "C:\\MyApp\\APP.bak", 0},
    {"rename \"C:\\My App\\a b.txt\" \"C:\\My App\\a b.bak\"", kPrograms, LogLine::Rename,
     RemovalAction::MoveBack, 0, 0, "C:\\My App\\a b.txt", "C:\\My App\\a b.bak", 0},
    // Empty pieces are dropped, so doubled quotes change nothing.
    {"Rename \"\"C:\\A\"\" \"C:\\B\"", kPrograms, LogLine::Rename, RemovalAction::MoveBack, 0, 0,
     "C:\\A", "C:\\B", 0},
    // Without quotes the pieces are counted all the same: the split is of the line.
    {"Rename C:\\A\"C:\\B\" \"C:\\C\"", kPrograms, LogLine::Rename, RemovalAction::MoveBack, 0, 0,
     "C:\\B", "C:\\C", 0},
    // A Rename line whose paths are missing does nothing.
    {"Rename \"C:\\A\"", kPrograms, LogLine::Rename, RemovalAction::None, 0, 0, 0, 0, 0},
    {"Rename \"C:\\A\" ", kPrograms, LogLine::Rename, RemovalAction::None, 0, 0, 0, 0, 0},
    {"Rename C:\\A C:\\B", kPrograms, LogLine::Rename, RemovalAction::None, 0, 0, 0, 0, 0},
    {"Rename ", kPrograms, LogLine::Rename, RemovalAction::None, 0, 0, 0, 0, 0},
    // Passed over, texts unchanged: the Application line, Run lines, others.
    {"Application MyApp 1.0", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {"Run C:\\MyApp\\SETUP2.EXE", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {"", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {"CopyFileC:\\X", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {"CopyFile", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {" CopyFile C:\\X", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
    {"DeleteFile C:\\X", kPrograms, LogLine::Other, RemovalAction::None, 0, 0, 0, 0, 0},
};

class RemovalStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(RemovalStepTable, LineGivesTextsAndAction)
{
    const StepCase& c = GetParam();
    g_programs = c.programs;
    g_programsReads = 0;
    RemovalStep step;
    PrepareRemovalStep(c.line, ReadPrograms, &step);
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(step.kind)) << c.line;
    EXPECT_EQ(static_cast<int>(c.action), static_cast<int>(step.action)) << c.line;
    EXPECT_EQ(Text(c.label), Text(step.label)) << c.line;
    EXPECT_EQ(Text(c.operand), Text(step.operand)) << c.line;
    EXPECT_EQ(Text(c.target), Text(step.target)) << c.line;
    EXPECT_EQ(Text(c.source), Text(step.source)) << c.line;
    EXPECT_EQ(c.programsReads, g_programsReads) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, RemovalStepTable, ::testing::ValuesIn(kStepCases));

// A path built from the Programs folder must fit 260 bytes; a longer one
// skips the line and writes nothing beyond the buffer.
TEST(RemovalStep, BuiltPathFitsItsBufferOrTheLineIsSkipped)
{
    const std::string programs(200, 'P');
    g_programs = programs.c_str();
    struct { int operandLength; bool acted; } cases[] = {
        {58, true},     // 200 + 1 + 58 = 259 characters
        {59, false},    // 260 characters do not fit with the zero byte
        {300, false},
    };
    for (const auto& c : cases) {
        const std::string operand(c.operandLength, 'o');
        const std::string line = "CreateObject " + operand;
        RemovalStep step;
        memset(step.earlierPath, 'S', sizeof step.earlierPath);   // sentinel next to the buffer
        PrepareRemovalStep(line.c_str(), ReadPrograms, &step);
        EXPECT_EQ(c.acted, step.action == RemovalAction::Delete) << c.operandLength;
        EXPECT_EQ(operand, Text(step.operand));
        if (c.acted)
            EXPECT_EQ(programs + "\\" + operand, Text(step.target));
        else
            EXPECT_EQ(nullptr, step.target);
        EXPECT_LT(strlen(step.programsPath), static_cast<size_t>(kSystemPathSize));
    }
}

// A full-path folder or file is not bounded by the Programs buffer.
TEST(RemovalStep, FullPathsAreNotBoundByTheProgramsBuffer)
{
    g_programs = kPrograms;
    const std::string path = "C:\\" + std::string(400, 'd');
    const std::string line = "CreateFolder " + path;
    RemovalStep step;
    PrepareRemovalStep(line.c_str(), ReadPrograms, &step);
    EXPECT_EQ(RemovalAction::RemoveDir, step.action);
    EXPECT_EQ(path, Text(step.target));
}

// The Programs folder is read afresh for every line that needs it.
TEST(RemovalStep, ProgramsFolderIsReadForEachLine)
{
    g_programs = "C:\\First";
    g_programsReads = 0;
    RemovalStep first;
    PrepareRemovalStep("CreateObject A\\A.lnk", ReadPrograms, &first);
    g_programs = "C:\\Second";
    RemovalStep second;
    PrepareRemovalStep("CreateFolder A", ReadPrograms, &second);
    EXPECT_EQ("C:\\First\\A\\A.lnk", Text(first.target));
    EXPECT_EQ("C:\\Second\\A", Text(second.target));
    EXPECT_EQ(2, g_programsReads);
}

// A step prepared into a used object forgets the earlier line.
TEST(RemovalStep, PreparingAgainClearsTheEarlierStep)
{
    g_programs = kPrograms;
    RemovalStep step;
    PrepareRemovalStep("Rename \"C:\\A\" \"C:\\B\"", ReadPrograms, &step);
    ASSERT_EQ(RemovalAction::MoveBack, step.action);
    PrepareRemovalStep("Run X", ReadPrograms, &step);
    EXPECT_EQ(RemovalAction::None, step.action);
    EXPECT_EQ(nullptr, step.target);
    EXPECT_EQ(nullptr, step.source);
    EXPECT_EQ(nullptr, step.label);
}

// A path that leads elsewhere through a link is left alone, whatever the
// step; the same steps on plain paths are carried out.
TEST(RemovalStep, WhatLeadsElsewhereIsLeftAlone)
{
    char pattern[] = "/tmp/removal-links-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    // The engine's form of the directory ("\tmp\..."), a full path to the log's reader.
    std::string win = dir;
    for (char& c : win)
        c = c == '/' ? '\\' : c;
    fake::Reset();
    fake::MarkLink(win + "\\sub");
    struct Case { std::string line; int result; } cases[] = {
        {"CopyFile " + win + "\\sub\\a.txt", kRemovalLeftAlone},
        {"Rename \"" + win + "\\sub\\b.txt\" \"" + win + "\\b.bak\"", kRemovalLeftAlone},
        {"Rename \"" + win + "\\c.txt\" \"" + win + "\\sub\\c.bak\"", kRemovalLeftAlone},
        {"CreateFolder " + win + "\\sub", kRemovalLeftAlone},
        {"CopyFile " + win + "\\d.txt", 1},
        {"Rename \"" + win + "\\e.txt\" \"" + win + "\\e.bak\"", 1},
    };
    ASSERT_EQ(0, mkdir((dir + "/sub").c_str(), 0755));
    testfile::WriteFileBytes(dir + "/sub/a.txt", "elsewhere");
    testfile::WriteFileBytes(dir + "/sub/c.bak", "elsewhere");
    testfile::WriteFileBytes(dir + "/b.bak", "user's b");
    testfile::WriteFileBytes(dir + "/d.txt", "ours");
    testfile::WriteFileBytes(dir + "/e.bak", "user's e");
    for (const Case& c : cases) {
        RemovalStep step;
        PrepareRemovalStep(c.line.c_str(), ReadPrograms, &step);
        EXPECT_EQ(c.result, CarryOutRemovalStep(step)) << c.line;
    }
    struct stat st;
    EXPECT_EQ(0, stat((dir + "/sub/a.txt").c_str(), &st));
    EXPECT_EQ(0, stat((dir + "/sub/c.bak").c_str(), &st));
    EXPECT_EQ(0, stat((dir + "/b.bak").c_str(), &st)) << "a backup that would go through the link stays";
    // Nothing there: nothing left alone either.
    RemovalStep missing;
    const std::string line = "CopyFile " + win + "\\sub\\none.txt";
    PrepareRemovalStep(line.c_str(), ReadPrograms, &missing);
    EXPECT_EQ(0, CarryOutRemovalStep(missing));
    EXPECT_NE(0, stat((dir + "/d.txt").c_str(), &st));
    EXPECT_EQ("user's e", testfile::FileBytes(dir + "/e.txt", ""));
    fake::Reset();
    unlink((dir + "/b.bak").c_str());
    unlink((dir + "/e.txt").c_str());
    unlink((dir + "/sub/a.txt").c_str());
    unlink((dir + "/sub/c.bak").c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
}

// A shared file goes with the last product that counts it; one that no
// count names stays.
TEST(RemovalStep, SharedFileGoesAtCountZero)
{
    char pattern[] = "/tmp/removal-shared-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    std::string win = dir;
    for (char& c : win)
        c = c == '/' ? '\\' : c;
    const std::string path = win + "\\shared.dll";
    testfile::WriteFileBytes(dir + "/shared.dll", "shared");
    fake::Reset();
    fake::Registry()[kSharedFilesKey][path] = "dword:2";
    RemovalStep step;
    const std::string line = "SharedFile " + path;
    PrepareRemovalStep(line.c_str(), ReadPrograms, &step);
    struct stat st;
    EXPECT_EQ(1, CarryOutRemovalStep(step));
    EXPECT_EQ(0, stat((dir + "/shared.dll").c_str(), &st)) << "another product still counts it";
    EXPECT_EQ("dword:1", fake::Registry()[kSharedFilesKey][path]);
    EXPECT_EQ(1, CarryOutRemovalStep(step));
    EXPECT_NE(0, stat((dir + "/shared.dll").c_str(), &st));
    EXPECT_EQ(0u, fake::Registry()[kSharedFilesKey].count(path));
    // Without a count nothing tells who else needs it.
    testfile::WriteFileBytes(dir + "/shared.dll", "shared");
    EXPECT_EQ(1, CarryOutRemovalStep(step));
    EXPECT_EQ(0, stat((dir + "/shared.dll").c_str(), &st));
    // At zero through a link: the count goes, the file stays.
    fake::Registry()[kSharedFilesKey][path] = "dword:1";
    fake::MarkLink(path);
    EXPECT_EQ(kRemovalLeftAlone, CarryOutRemovalStep(step));
    EXPECT_EQ(0, stat((dir + "/shared.dll").c_str(), &st));
    fake::Reset();
    unlink((dir + "/shared.dll").c_str());
    rmdir(dir.c_str());
}

// The log of one installation, read from its file, gives the steps in file
// order: shortcut, its folder, the key, the file, the destination.
TEST(RemovalStep, ExampleLogInFileOrder)
{
    char path[] = "/tmp/removal-step-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    fputs("Application MyApp 1.0\n"
          "CreateObject MyApp\\MyApp.lnk\n"
          "CreateFolder MyApp\n"
          "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp\n"
          "CopyFile C:\\MyApp\\APP.EXE\n"
          "Rename \"C:\\MyApp\\APP.EXE\" \"C:\\MyApp\\APP.bak\"\n"
          "CreateFolder C:\\MyApp\n",
          file);
    fclose(file);
    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path, lines));
    remove(path);

    struct { RemovalAction action; const char* target; } expected[] = {
        {RemovalAction::None, 0},
        {RemovalAction::Delete, "P:\\Programs\\MyApp\\MyApp.lnk"},
        {RemovalAction::RemoveDir, "P:\\Programs\\MyApp"},
        {RemovalAction::DeleteKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp"},
        {RemovalAction::Delete, "C:\\MyApp\\APP.EXE"},
        {RemovalAction::MoveBack, "C:\\MyApp\\APP.EXE"},
        {RemovalAction::RemoveDir, "C:\\MyApp"},
    };
    ASSERT_EQ(7, lines.GetSize());
    g_programs = "P:\\Programs";
    for (int i = 0; i < lines.GetSize(); ++i) {
        RemovalStep step;
        PrepareRemovalStep(lines[i], ReadPrograms, &step);
        EXPECT_EQ(expected[i].action, step.action) << i;
        EXPECT_EQ(Text(expected[i].target), Text(step.target)) << i;
    }
}

// A line of more than 510 characters is read as two lines; the second part
// is a line of its own and is decided as such.
TEST(RemovalStep, OverlongLineIsDecidedAsItsParts)
{
    char path[] = "/tmp/removal-step-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    const std::string head = "CopyFile C:\\" + std::string(510 - 12, 'a');   // exactly 510 characters
    fprintf(file, "%sCopyFile C:\\TAIL.TXT\n", head.c_str());
    fclose(file);
    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path, lines));
    remove(path);
    ASSERT_EQ(2, lines.GetSize());
    g_programs = kPrograms;
    RemovalStep step;
    PrepareRemovalStep(lines[0], ReadPrograms, &step);
    EXPECT_EQ(RemovalAction::Delete, step.action);
    EXPECT_EQ(head.substr(9), Text(step.target));
    PrepareRemovalStep(lines[1], ReadPrograms, &step);
    EXPECT_EQ(RemovalAction::Delete, step.action);
    EXPECT_EQ("C:\\TAIL.TXT", Text(step.target));
}

// Up to kProgressSteps lines the progress shows step i of n as it is; a
// longer log is shown on that scale, so the window's products stay in range.
TEST(RemovalStep, ProgressStepsOfLongLogsAreScaled)
{
    struct { int position, total, shownPosition, shownTotal; } cases[] = {
        {0, 1, 0, 1},
        {1, 1, 1, 1},
        {2, 3, 2, 3},
        {99999, 100000, 99999, 100000},
        {100000, 100000, 100000, 100000},
        {0, 100001, 0, 100000},
        {100001, 100001, 100000, 100000},
        {50000000, 100000000, 50000, 100000},
        {2147483647, 2147483647, 100000, 100000},
        {2147483646, 2147483647, 99999, 100000},
    };
    for (const auto& c : cases) {
        int position = -1, total = -1;
        ProgressStep(c.position, c.total, &position, &total);
        EXPECT_EQ(c.shownPosition, position) << c.position << " of " << c.total;
        EXPECT_EQ(c.shownTotal, total) << c.position << " of " << c.total;
    }
}

}  // namespace
