#include "Snapshot.h"

#include "GuiDriver.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>

namespace gd {

const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string ProductKey(const std::string& product)
{
    return std::string(kUninstallKey) + "\\" + product;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {

std::string Fingerprint(const std::string& bytes)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    char buffer[48];
    snprintf(buffer, sizeof buffer, "%zu bytes, %08x", bytes.size(), static_cast<unsigned>(h));
    return buffer;
}

// stamped: whether the file's stamp is part of what it holds (not for the
// uninstaller, which gets the time of the run; the log never is).
std::string DescribeFile(const std::string& path, const std::string& name, bool stamped = true)
{
    const std::string lower = Lower(name);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lnk") == 0) {
        // The link's own bytes hold the target's creation time: its fields are compared.
        ShortcutInfo link;
        if (!ReadShortcut(path, &link))
            return "unreadable shortcut";
        return "shortcut to \"" + link.target + "\" arguments \"" + link.arguments + "\" description \"" +
               link.description + "\" in \"" + link.workDir + "\" icon \"" + link.iconPath + "\"," +
               std::to_string(link.iconIndex);
    }
    std::string bytes;
    if (!ReadFileBytes(path, &bytes))
        return "unreadable";
    std::string s = Fingerprint(bytes);
    // The log and its hash file are written afresh by every run.
    if (stamped && lower != "install.log" && lower != "install.cfh") {
        WORD date = 0, time = 0;
        GetFileDosTime(path, &date, &time);
        s += ", " + FormatDosStamp(date, time);
    }
    return s;
}

void AddTree(const std::string& dir, Snapshot* s)
{
    for (const std::string& name : ListDir(dir)) {
        const std::string path = dir + "\\" + name;
        if (DirExists(path)) {
            (*s)["dir   " + path] = "";
            AddTree(path, s);
        } else {
            (*s)["file  " + path] = DescribeFile(path, name);
        }
    }
}

// Keys below HKEY_CURRENT_USER are named with "HKCU\" in front.
void AddKeyTree(const std::string& key, Snapshot* s, HKEY root = HKEY_LOCAL_MACHINE)
{
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return;
    const std::string named = (root == HKEY_CURRENT_USER ? "HKCU\\" : "") + key;
    (*s)["key   " + named] = "";
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameSize = sizeof name;
        BYTE data[2048];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        (*s)["value " + named + " : " + name] =
            std::to_string(type) + " " + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(k, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    RegCloseKey(k);
    for (const std::string& sub : subkeys)
        AddKeyTree(key + "\\" + sub, s, root);
}

}  // namespace

Snapshot TakeSnapshot()
{
    Snapshot s;
    AddTree(ProgramFilesDir(), &s);
    AddTree(ProgramsFolder(), &s);
    // The places of the other scopes: every user's Programs folder, the
    // user's own program files and Uninstall keys.
    AddTree(CommonProgramsFolder(), &s);
    AddTree(UserProgramFilesDir(), &s);
    // The Windows directory is large and busy: its names are enough, but for
    // the uninstaller an installation puts there.
    for (const std::string& name : ListDir(WindowsDir()))
        s["win   " + Lower(name)] =
            Lower(name) == "zaprem.exe" ? DescribeFile(WindowsDir() + "\\" + name, name, false) : "";
    AddKeyTree(kUninstallKey, &s);
    AddKeyTree(kUninstallKey, &s, HKEY_CURRENT_USER);
    return s;
}

std::vector<std::string> Diff(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> out;
    for (const auto& e : before) {
        auto it = after.find(e.first);
        if (it == after.end())
            out.push_back("- " + e.first);
        else if (it->second != e.second)
            out.push_back("~ " + e.first + " (" + e.second + " -> " + it->second + ")");
    }
    for (const auto& e : after)
        if (before.find(e.first) == before.end())
            out.push_back("+ " + e.first);
    return out;
}

std::vector<std::string> LeftOnPurpose(const Snapshot& before, bool uninstaller)
{
    std::vector<std::string> out;
    if (!uninstaller)
        return out;
    if (!before.count("win   zaprem.exe"))
        out.push_back("+ win   zaprem.exe");
    if (!before.count(std::string("key   ") + kUninstallKey))
        out.push_back(std::string("+ key   ") + kUninstallKey);
    std::sort(out.begin(), out.end());
    return out;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "  " + l + "\n";
    return s;
}

}  // namespace gd
