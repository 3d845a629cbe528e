// Makes the fuzz targets' seed corpora from packages that zapack built:
//   make_fuzz_seeds OUT PACKAGE-OR-DIRECTORY...
// OUT is made afresh. A directory stands for every file in it.
// OUT/record and OUT/bodies get every package as it is, and OUT/record
// (which the package check's target starts from too) for each sound package
// with an extension record two more: a field of a later kind added, once
// plain and once flagged required, the check block made afresh; OUT/macro the file
// rows and program-object strings of each sound package (once alone, once
// with directory values); OUT/log the install logs of installing each sound
// package on the host twice into the same place (the second log holds the
// Rename lines of files that were there); a package that would write outside
// that place is not installed; OUT/solid, for each sound solid LZMA package,
// the solid body reader's input (tests/fuzz/SolidFuzzer.cpp): the file rows'
// count, the body codec field's value and the first file body.
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/InstallEngine.h"
#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "package/PackageCheck.h"
#include "package/PackageLayout.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Absolute(const char* path, std::string* absolute)
{
    char resolved[PATH_MAX];
    if (!realpath(path, resolved))
        return false;
    *absolute = resolved;
    return true;
}

// A path that stays below the current directory: not rooted, no "..".
bool StaysHere(const char* path)
{
    if (path[0] == '\\' || path[0] == '/')
        return false;
    const char* p = path;
    while (*p) {
        while (*p == '\\' || *p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '\\' && *p != '/')
            ++p;
        if (p - start == 2 && start[0] == '.' && start[1] == '.')
            return false;
    }
    return true;
}

// Every place the installation would write to stays below the current
// directory (the host's "C:\..." is "./C:/...").
bool InstallsHere(const CProjectRecord& record, const CInstallEngine& engine)
{
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        char row[kRowBufferSize];
        const char* stored = record.m_files[i];
        if (strlen(stored) + 1 > sizeof row)
            continue;
        strcpy(row, stored);
        if (engine.ReplaceMacro(row, sizeof row) && strlen(row) >= 2 && !StaysHere(row + 2))
            return false;
    }
    for (int i = 0; i < record.m_objectTitles.GetSize(); ++i) {
        const std::string link = "x\\" + std::string(record.m_objectLocations[i]) + "\\" +
                                 std::string(record.m_objectTitles[i]);
        if (!StaysHere(link.c_str()))
            return false;
    }
    return true;
}

// Installs the package in the current directory; the log's bytes, or empty
// when the package would write elsewhere or wrote no log.
std::string InstallLog(const std::string& package)
{
    fake::Reset();
    CProjectRecord record;
    CInstallEngine engine(record);
    FILE* stream = fopen(package.c_str(), "rb");
    if (!stream)
        return "";
    record.m_stream.Attach(stream);
    if (!record.OpenToFirstBody(nullptr, nullptr, nullptr))
        return "";
    engine.m_destDir = record.m_destDir;
    if (!StaysHere(engine.m_destDir))
        engine.m_destDir = "C:\\Dest";
    if (!InstallsHere(record, engine))
        return "";
    engine.RunInstallation(nullptr, nullptr, 0);
    // The log is written through the platform layer, which turns '\' into '/'.
    std::string log;
    fuzz::ReadLocalFile(fake::LocalPath(std::string(engine.m_destDir) + "\\install.log"), &log);
    return log;
}

bool MacroSeeds(const std::string& out, const std::string& name, const CProjectRecord& record)
{
    int n = 0;
    const char values[] = "\nC:\\MyApp\nC:\\Program Files\nC:\\WINDOWS\nC:\\WINDOWS\\SYSTEM";
    auto add = [&](const char* text) {
        if (!text[0])
            return true;
        const std::string base = out + "/macro/" + name + "-" + std::to_string(n++);
        return WriteBytes(base, text) && WriteBytes(base + "-values", std::string(text) + values);
    };
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        if (!add(record.m_files[i]))
            return false;
    }
    for (int i = 0; i < record.m_objectPaths.GetSize(); ++i) {
        if (!add(record.m_objectPaths[i]) || !add(record.m_objectIds[i]) || !add(record.m_objectWorkDirs[i]))
            return false;
    }
    return true;
}

// The packages an argument names: itself, or the files of a directory in
// name order.
void AddPackages(const char* argument, std::vector<std::string>* packages)
{
    struct stat st;
    if (stat(argument, &st) != 0 || !S_ISDIR(st.st_mode)) {
        packages->push_back(argument);
        return;
    }
    std::vector<std::string> names;
    if (DIR* dir = opendir(argument)) {
        while (struct dirent* entry = readdir(dir)) {
            const std::string path = std::string(argument) + "/" + entry->d_name;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                names.push_back(path);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    packages->insert(packages->end(), names.begin(), names.end());
}

// The package with one more field (kind 40, "later") at the end of its
// extension record, whose length and check block are made right for it.
// Empty when the package has no extension record in front of its block.
std::string WithLaterField(const std::string& bytes, CProjectRecord& record, int flags)
{
    PackageCheckReport report;
    if (!VerifyPackage(record, nullptr, &report) || report.extensionAt < 0 || record.m_stream.Start() != 0)
        return "";
    const size_t blockAt = static_cast<size_t>(report.blockAt);
    std::string package = bytes.substr(0, blockAt);
    const char field[] = {40, 0, static_cast<char>(flags), 0, 5, 0, 0, 0, 'l', 'a', 't', 'e', 'r'};
    package.append(field, sizeof field);
    const uint32_t length = report.extensionLength + sizeof field;
    for (int i = 0; i < 4; ++i)
        package[static_cast<size_t>(report.extensionAt) + 8 + i] = static_cast<char>(length >> (8 * i));
    uint8_t block[kCheckBlockMax];
    const uint32_t crc = FastBufferCrc32(package.data(), package.size(), kCheckCrcStart) ^ kCheckCrcInvert;
    const uint32_t n = MakeCheckBlock(crc, package.size(), 0, block);
    return package + std::string(reinterpret_cast<const char*>(block), n);
}

// The solid body reader's seed of a sound solid package; true when there is
// none to write.
bool SolidSeed(const std::string& out, const std::string& name, CProjectRecord& record)
{
    if (!VerifyPackage(record, nullptr, nullptr) || record.m_stream.Extension().codec != kBodyCodecSolidLzma)
        return true;
    const PackageExtension& extension = record.m_stream.Extension();
    int rows = 0;
    for (int i = 0; i < record.m_files.GetSize(); ++i)
        rows += record.m_files[i].GetAt(0) == '0';
    if (rows == 0 || !record.m_stream.SeekTo(record.m_stream.FirstBody()))
        return true;
    for (int text : {record.m_showReadme, record.m_showLicense})
        if (text == 1)
            record.m_stream.SkipBody(kBodyStored);
    PackageBody body;
    if (record.m_stream.NextFileBody(&body) <= 0)
        return false;
    std::string seed(1, static_cast<char>(rows - 1));
    seed.push_back(static_cast<char>(extension.continued ? kBodyCodecSolidLzmaContinued : kBodyCodecSolidLzma));
    seed.append(reinterpret_cast<const char*>(extension.lzmaProps), kLzmaPropsSize);
    for (int i = 0; i < 4; ++i)
        seed.push_back(static_cast<char>(extension.blockSize >> (8 * i)));
    std::string bytes(body.length, '\0');
    if (body.length > 0 && fread(&bytes[0], 1, body.length, record.m_stream.File()) != body.length)
        return false;
    return WriteBytes(out + "/solid/" + name, seed + bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: make_fuzz_seeds OUT PACKAGE-OR-DIRECTORY...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<std::string> packages;
    for (int i = 2; i < argc; ++i)
        AddPackages(argv[i], &packages);
    fuzz::RemoveTree(out);
    for (const char* sub : {"", "/record", "/bodies", "/macro", "/log", "/solid"})
        mkdir((out + sub).c_str(), 0777);

    // Installations run in a scratch directory where "C:\..." is "C:/...".
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous))
        return 1;
    char scratch[] = "/tmp/ondrix-seeds-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;

    int failures = 0;
    for (const std::string& argument : packages) {
        std::string package;
        std::string bytes;
        if (!Absolute(argument.c_str(), &package) || !fuzz::ReadLocalFile(package, &bytes)) {
            fprintf(stderr, "make_fuzz_seeds: cannot read %s\n", argument.c_str());
            ++failures;
            continue;
        }
        const std::string name = BaseName(package);
        if (!WriteBytes(out + "/record/" + name, bytes) || !WriteBytes(out + "/bodies/" + name, bytes)) {
            ++failures;
            continue;
        }

        CProjectRecord record;
        record.m_stream.Attach(fopen(package.c_str(), "rb"));
        if (!record.m_stream.Locate() || !record.LoadProject())
            continue;   // a damaged package only seeds the loader
        for (int flags : {0, static_cast<int>(kExtensionFieldRequired)}) {
            const std::string later = WithLaterField(bytes, record, flags);
            if (!later.empty() &&
                !WriteBytes(out + "/record/" + name + (flags ? "-required-field" : "-later-field"), later))
                ++failures;
        }
        if (!MacroSeeds(out, name, record))
            ++failures;
        if (!SolidSeed(out, name, record))
            ++failures;

        const std::string place = std::string(scratch) + "/" + name;
        mkdir(place.c_str(), 0777);
        if (chdir(place.c_str()) != 0 || mkdir("C:", 0777) != 0) {
            ++failures;
            continue;
        }
        const std::string first = InstallLog(package);
        const std::string second = InstallLog(package);
        if (chdir(previous) != 0)
            return 1;
        // A package without file rows makes no destination directory, so no
        // log can be written for it.
        if (first.empty())
            continue;
        if (!WriteBytes(out + "/log/" + name + ".log", first) ||
            !WriteBytes(out + "/log/" + name + "-again.log", second))
            ++failures;
    }
    fake::Reset();
    fuzz::RemoveTree(scratch);
    return failures ? 1 : 0;
}
