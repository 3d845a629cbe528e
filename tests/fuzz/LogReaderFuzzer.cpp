// Fuzz target: the bytes are an install log as the uninstaller finds it. It is
// read as zaprem reads it (the caption from the first line, then every line),
// and each line's removal step is prepared with a Programs folder that is
// usual, as long as the buffer allows, empty, or missing. The steps are not
// carried out: they would name arbitrary paths of this machine.
#include <string.h>

#include <memory>
#include <string>

#include "engine/InstallLog.h"
#include "tests/fuzz/FuzzSupport.h"
#include "engine/RemovalStep.h"

namespace {

int UsualPrograms(char* buffer, int size)
{
    const char folder[] = "C:\\Users\\user\\Start Menu\\Programs";
    if (size < static_cast<int>(sizeof folder))
        return 0;
    memcpy(buffer, folder, sizeof folder);
    return 1;
}

// A folder of 259 characters: the whole buffer, so nothing fits behind it.
int LongestPrograms(char* buffer, int size)
{
    if (size < kSystemPathSize)
        return 0;
    memset(buffer, 'P', kSystemPathSize - 1);
    buffer[0] = 'C';
    buffer[1] = ':';
    buffer[2] = '\\';
    buffer[kSystemPathSize - 1] = 0;
    return 1;
}

int EmptyPrograms(char* buffer, int size)
{
    buffer[0] = 0;
    return 1;
}

int NoPrograms(char*, int)
{
    return 0;
}

// The pointer lies inside the text (its zero byte included).
bool Inside(const char* p, const char* text)
{
    return p >= text && p <= text + strlen(text);
}

// The pointer lies inside the text or inside the step's own buffers.
bool InsideStep(const char* p, const char* line, const RemovalStep& step)
{
    return Inside(p, line) || (p >= step.programsPath && p < step.programsPath + kSystemPathSize) ||
           (p >= step.earlierPath && p < step.earlierPath + kLogLineSize) ||
           (p >= step.backupPath && p < step.backupPath + kLogLineSize);
}

void CheckStep(const char* line, ProgramsFolderReader reader)
{
    RemovalStep step;
    PrepareRemovalStep(line, reader, &step);
    FUZZ_CHECK(step.kind == ClassifyLogLine(line));
    if (step.operand)
        FUZZ_CHECK(Inside(step.operand, line));
    switch (step.action) {
    case RemovalAction::None:
        break;
    case RemovalAction::Delete:
    case RemovalAction::RemoveDir:
    case RemovalAction::DeleteKey:
        FUZZ_CHECK(step.target && InsideStep(step.target, line, step));
        FUZZ_CHECK(strlen(step.target) < static_cast<size_t>(kLogLineSize));
        if (step.target == step.programsPath)
            FUZZ_CHECK(strlen(step.target) < static_cast<size_t>(kSystemPathSize));
        break;
    case RemovalAction::MoveBack:
        FUZZ_CHECK(step.kind == LogLine::Rename);
        FUZZ_CHECK(step.target == step.earlierPath && step.source == step.backupPath);
        FUZZ_CHECK(step.target[0] != 0 && step.source[0] != 0);
        FUZZ_CHECK(!strchr(step.target, '"') && !strchr(step.source, '"'));
        break;
    }
}

void CheckCaption(const std::string& path, int size, const uint8_t* data, size_t length)
{
    std::unique_ptr<char[]> caption(new char[size]);
    const int fromLog = ReadLogCaption(path.c_str(), caption.get(), size);
    FUZZ_CHECK(strlen(caption.get()) < static_cast<size_t>(size));
    if (fromLog)
        FUZZ_CHECK(length >= 12 && memcmp(data, "Application ", 12) == 0);
    else
        FUZZ_CHECK(strncmp(caption.get(), kDefaultLogCaption, static_cast<size_t>(size - 1)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Scratch::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::Scratch::Get().Local() + "/install.log";
    FILE* file = fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(fclose(file) == 0);

    // The uninstaller's caption buffer, and smaller ones that must cut.
    for (int captionSize : {kLogLineSize, 16, 1})
        CheckCaption(path, captionSize, data, size);

    CStringArray lines;
    FUZZ_CHECK(ReadLogLines(path.c_str(), lines) == 1);
    // Every line fits the reader's limit; a line end never stays in it.
    int newlines = 0;
    for (size_t i = 0; i < size; ++i)
        newlines += data[i] == '\n';
    FUZZ_CHECK(lines.GetSize() >= newlines);
    for (int i = 0; i < lines.GetSize(); ++i) {
        const char* line = lines[i];
        FUZZ_CHECK(strlen(line) < static_cast<size_t>(kLogReadLimit));
        FUZZ_CHECK(!strchr(line, '\n'));
        for (ProgramsFolderReader reader : {UsualPrograms, LongestPrograms, EmptyPrograms, NoPrograms})
            CheckStep(line, reader);
        // The rename split with buffers too small for most paths.
        char earlier[8], backup[8];
        if (SplitRenameLine(line, earlier, backup, sizeof earlier)) {
            FUZZ_CHECK(strlen(earlier) < sizeof earlier && strlen(backup) < sizeof backup);
        }
    }
    return 0;
}
