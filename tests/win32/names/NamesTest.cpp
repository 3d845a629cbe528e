// The name rule against the system's own comparisons, and the link check on
// a directory run-links laid out with Unix symbolic links (Wine's stand-in
// for junctions and symbolic links).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "package/SameName.h"
#include "platform/Platform.h"

namespace {

const char kRoot[] = "C:\\ondrix-links";

typedef int(WINAPI* CompareOrdinalFunction)(LPCWCH, int, LPCWCH, int, BOOL);

// CompareStringOrdinal with its case ignored is the comparison file systems
// make (each UTF-16 unit upper-cased, then compared): for every pair of
// Windows-1252 bytes it says "equal" exactly when the name rule folds both
// to one byte (the separators are the rule's other part).
TEST(NamesTest, EveryBytePairAgreesWithCompareStringOrdinal)
{
    const CompareOrdinalFunction compare = reinterpret_cast<CompareOrdinalFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CompareStringOrdinal")));
    ASSERT_NE(nullptr, compare);
    WCHAR wide[256];
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        ASSERT_EQ(1, MultiByteToWideChar(1252, 0, &byte, 1, &wide[b], 1)) << b;
    }
    int equalPairs = 0;
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) {
            const int system = compare(&wide[a], 1, &wide[b], 1, TRUE) == CSTR_EQUAL;
            EXPECT_EQ(system, FoldNameByte(static_cast<unsigned char>(a)) == FoldNameByte(static_cast<unsigned char>(b)))
                << std::hex << "0x" << a << " / 0x" << b;
            equalPairs += system && a != b;
        }
    }
    // 60 upper and lower case pairs, each counted both ways.
    EXPECT_EQ(120, equalPairs);
}

std::string Scratch()
{
    return std::string(kRoot) + "\\names";
}

// Files made under one name and looked for under another: the file system
// finds them exactly when the name rule calls the names the same.
TEST(NamesTest, FileSystemFindsWhatTheRuleCallsTheSame)
{
    struct Case { const char* made; const char* probed; int same; } cases[] = {
        {"\xE9.ini", "\xC9.ini", 1},            // é É
        {"\xFF.txt", "\x9F.TXT", 1},            // ÿ Ÿ
        {"\x9A\x9C\x9E", "\x8A\x8C\x8E", 1},    // š œ ž, Š Œ Ž
        {"\xFE\xF0", "\xDE\xD0", 1},            // þ ð, Þ Ð
        {"\xDF.txt", "SS.txt", 0},              // ß
        {"\xB5.txt", "M.txt", 0},               // µ
        {"\xF7.txt", "\xD7.txt", 0},            // ÷ ×
        {"\xE9.txt", "E.txt", 0},
        {"c.bak.", "c.bak", 1},
        {"d.bak ", "D.BAK", 1},
        {"e.bak. .", "e.bak", 1},
        {"f.bak", "f.bak.", 1},
        {"g.ba", "g.bak", 0},
    };
    const std::string dir = Scratch();
    CreateDirectoryA(kRoot, NULL);
    CreateDirectoryA(dir.c_str(), NULL);
    for (const Case& c : cases) {
        const std::string made = dir + "\\" + c.made, probed = dir + "\\" + c.probed;
        EXPECT_EQ(c.same, IsSameName(made.c_str(), probed.c_str())) << c.made << " / " << c.probed;
        const HANDLE file = CreateFileA(made.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.made;
        CloseHandle(file);
        EXPECT_EQ(c.same, GetFileAttributesA(probed.c_str()) != INVALID_FILE_ATTRIBUTES) << c.made << " / " << c.probed;
        EXPECT_TRUE(DeleteFileA(made.c_str())) << c.made;
    }
    RemoveDirectoryA(dir.c_str());
}

// What Wine reports for a Unix symbolic link, printed for whoever reads the
// log: its attributes, and the final path of a file reached through it.
void ShowLink(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    printf("%s: attributes 0x%lx%s\n", path.c_str(), static_cast<unsigned long>(attributes),
           attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? " (reparse point)" : "");
    typedef DWORD(WINAPI * FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
    const FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath)
        return;
    for (DWORD flags : {static_cast<DWORD>(FILE_FLAG_BACKUP_SEMANTICS),
                        static_cast<DWORD>(FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT)}) {
        const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          NULL, OPEN_EXISTING, flags, NULL);
        char resolved[MAX_PATH] = "(cannot open)";
        if (handle != INVALID_HANDLE_VALUE) {
            if (!finalPath(handle, resolved, sizeof resolved, 0))
                strcpy(resolved, "(no final path)");
            CloseHandle(handle);
        }
        printf("  final path%s: %s\n", flags & FILE_FLAG_OPEN_REPARSE_POINT ? ", links not followed" : "", resolved);
    }
}

TEST(NamesTest, PathsThroughLinksDoNotResolveToThemselves)
{
    const std::string dest = std::string(kRoot) + "\\dest";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(kRoot) + "\\outside\\victim.txt").c_str()))
        << "run through run-links";
    for (const char* link : {"\\sub", "\\sub\\victim.txt", "\\linked.txt", "\\abs\\victim.txt"})
        ShowLink(dest + link);

    struct Case { std::string path; int itself; } cases[] = {
        {dest + "\\own.txt", 1},
        {dest, 1},
        {dest + "\\missing.txt", 1},
        {"c:/ONDRIX-links/Dest//own.txt", 1},
        {dest + "\\..\\outside\\victim.txt", 1},
        {std::string(kRoot) + "\\outside\\victim.txt", 1},
        {dest + "\\sub", 0},
        {dest + "\\sub\\", 0},
        {dest + "\\sub\\victim.txt", 0},
        {dest + "\\SUB\\victim.txt", 0},
        {dest + "\\sub\\missing.txt", 0},
        {dest + "\\sub\\new\\deeper.txt", 0},
        {dest + "\\linked.txt", 0},
        {dest + "\\abs\\victim.txt", 0},
        {"C:\\", 1},
        {dest + "\\" + std::string(300, 'x'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.itself, PlatResolvesToItself(c.path.c_str())) << c.path;

    // A path relative to the current directory is taken as the system takes it.
    char previous[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryA(sizeof previous, previous));
    ASSERT_TRUE(SetCurrentDirectoryA(dest.c_str()));
    EXPECT_EQ(1, PlatResolvesToItself("own.txt"));
    EXPECT_EQ(0, PlatResolvesToItself("sub\\victim.txt"));
    SetCurrentDirectoryA(previous);
}

}  // namespace
