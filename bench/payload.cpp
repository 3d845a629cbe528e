// Benchmark payloads: text-like files from a fixed seed, so that every run on
// every machine packs the same bytes.
//
//   payload DIR SET
//
// SET is one of
//   large   8 files of 32 MiB        (DIR/large/part-N.txt)
//   small   2000 files of 4 KiB      (DIR/small/dNN/fNNNN.txt, 10 folders of 200)
//   huge    one file of 1 GiB        (DIR/huge/huge.txt)
//   mib     one file of 1 MiB        (DIR/mib/mib.txt, the memory baseline)
//
// The text is words drawn from a fixed vocabulary with a skewed (roughly
// Zipf-like) choice, in lines of about 70 characters with punctuation, so it
// compresses about as well as prose does. Every file gets the same fixed
// modification time.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

namespace {

const uint64_t kSeed = 0x0BE7C4A5E5EEDull;
const time_t kFileTime = 1700000000;    // 2023-11-14, a fixed stamp for both packers

// xorshift64*: small, fast and the same everywhere.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed ? seed : 1) {}
    uint64_t Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }

private:
    uint64_t m_state;
};

const int kWords = 8192;

std::vector<std::string> MakeVocabulary()
{
    // Letters weighted roughly as in English text.
    static const char letters[] = "eeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrdddd"
                                  "llllcccuuummwwffggyyppbbvkjxqz";
    const uint32_t letterCount = sizeof letters - 1;
    Random random(kSeed);
    std::vector<std::string> words;
    words.reserve(kWords);
    for (int i = 0; i < kWords; ++i) {
        // Frequent words are short.
        uint32_t length = 1 + random.Below(3) + (i < 64 ? 0 : random.Below(i < 1024 ? 5 : 9));
        std::string w;
        for (uint32_t k = 0; k < length; ++k)
            w.push_back(letters[random.Below(letterCount)]);
        words.push_back(w);
    }
    return words;
}

// Writes size bytes of text, seeded by the file's number, to path.
bool WriteText(const std::string& path, uint64_t size, uint64_t fileNumber, const std::vector<std::string>& words)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "payload: %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    Random random(kSeed ^ (fileNumber + 1) * 0x9E3779B97F4A7C15ull);
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    uint64_t written = 0;
    int column = 0;
    bool sentenceStart = true;
    while (written < size) {
        buffer.clear();
        const uint64_t want = size - written < (1 << 20) ? size - written : (1 << 20);
        while (buffer.size() < want) {
            // Product of three uniform numbers: small indices are far more likely.
            uint64_t a = random.Next() >> 48, b = random.Next() >> 48, c = random.Next() >> 48;
            uint32_t index = static_cast<uint32_t>((a * b * c) >> 35) % kWords;   // 48 bits -> 0..8191
            const std::string& w = words[index];
            if (column > 0) {
                buffer.push_back(' ');
                ++column;
            }
            size_t start = buffer.size();
            buffer.insert(buffer.end(), w.begin(), w.end());
            if (sentenceStart)
                buffer[start] = static_cast<char>(buffer[start] - 'a' + 'A');
            column += static_cast<int>(w.size());
            sentenceStart = false;
            uint32_t r = random.Below(100);
            if (r < 6) {
                buffer.push_back('.');
                sentenceStart = true;
            } else if (r < 11) {
                buffer.push_back(',');
            } else if (r == 11) {
                char number[16];
                int n = snprintf(number, sizeof number, " %u", random.Below(2000));
                buffer.insert(buffer.end(), number, number + n);
            }
            if (column >= 64 + static_cast<int>(random.Below(12))) {
                buffer.push_back('\r');
                buffer.push_back('\n');
                column = 0;
            }
        }
        uint64_t take = buffer.size();
        if (take > size - written)
            take = size - written;
        if (fwrite(buffer.data(), 1, take, f) != take) {
            fprintf(stderr, "payload: %s: write failed\n", path.c_str());
            fclose(f);
            return false;
        }
        written += take;
    }
    if (fclose(f) != 0)
        return false;
    struct utimbuf times = {kFileTime, kFileTime};
    return utime(path.c_str(), &times) == 0;
}

bool MakeDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    fprintf(stderr, "payload: %s: %s\n", path.c_str(), strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: payload DIR large|small|huge|mib\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string set = argv[2];
    const std::vector<std::string> words = MakeVocabulary();
    const std::string root = dir + "/" + set;
    if (!MakeDir(dir) || !MakeDir(root))
        return 1;

    char name[64];
    if (set == "large") {
        for (int i = 0; i < 8; ++i) {
            snprintf(name, sizeof name, "/part-%d.txt", i);
            if (!WriteText(root + name, 32ull << 20, 100 + i, words))
                return 1;
        }
    } else if (set == "small") {
        for (int d = 0; d < 10; ++d) {
            snprintf(name, sizeof name, "/d%02d", d);
            const std::string sub = root + name;
            if (!MakeDir(sub))
                return 1;
            for (int i = 0; i < 200; ++i) {
                snprintf(name, sizeof name, "/f%04d.txt", d * 200 + i);
                if (!WriteText(sub + name, 4096, 1000 + d * 200 + i, words))
                    return 1;
            }
        }
    } else if (set == "huge") {
        if (!WriteText(root + "/huge.txt", 1ull << 30, 10, words))
            return 1;
    } else if (set == "mib") {
        if (!WriteText(root + "/mib.txt", 1ull << 20, 11, words))
            return 1;
    } else {
        fprintf(stderr, "payload: unknown set %s\n", set.c_str());
        return 2;
    }
    return 0;
}
