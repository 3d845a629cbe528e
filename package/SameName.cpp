// The name rule: Windows-1252 case folding, trailing dots and spaces, separators.
#include "package/SameName.h"

namespace {

inline int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Steps over the separators at *at and finds the next component: its start
// and its length once trailing dots and spaces are dropped. A component that
// is nothing but dots and spaces, other than "." and "..", is dropped as an
// empty one is. Returns 0 at the end of the path.
int NextComponent(const char*& at, const char*& start, int& length)
{
    for (;;) {
        while (IsSeparator(*at))
            ++at;
        if (*at == 0)
            return 0;
        start = at;
        while (*at != 0 && !IsSeparator(*at))
            ++at;
        length = static_cast<int>(at - start);
        const int dots = (length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.');
        if (!dots)
            while (length > 0 && (start[length - 1] == '.' || start[length - 1] == ' '))
                --length;
        if (length > 0)
            return 1;
    }
}

// How many separators the key begins with: none, one (a rooted path) or two
// (a share, "\\server\share").
int LeadingSeparators(const char* path)
{
    if (!IsSeparator(path[0]))
        return 0;
    return IsSeparator(path[1]) ? 2 : 1;
}

}  // namespace

unsigned char FoldNameByte(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    // à-þ pair with À-Þ, except ÷ (0xF7), whose place × (0xD7) holds no letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;     // š Š
    case 0x9C: return 0x8C;     // œ Œ
    case 0x9E: return 0x8E;     // ž Ž
    case 0xFF: return 0x9F;     // ÿ Ÿ
    default: return c;          // ß, µ, ƒ have no upper case in the code page
    }
}

namespace {

// Hands each byte of path's key to sink, in order.
template <class Sink>
void WalkNameKey(const char* path, Sink& sink)
{
    for (int i = LeadingSeparators(path); i > 0; --i)
        sink('\\');
    const char* at = path;
    const char* start;
    int length;
    int first = 1;
    while (NextComponent(at, start, length)) {
        if (!first)
            sink('\\');
        first = 0;
        for (int i = 0; i < length; ++i)
            sink(static_cast<char>(FoldNameByte(static_cast<unsigned char>(start[i]))));
    }
}

struct KeyWriter
{
    char* out;
    void operator()(char c) { *out++ = c; }
};

struct KeyHasher
{
    unsigned int hash;
    void operator()(char c)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
};

}  // namespace

void MakeNameKey(const char* path, char* key)
{
    KeyWriter writer = {key};
    WalkNameKey(path, writer);
    *writer.out = 0;
}

unsigned int NameKeyHash(const char* path)
{
    KeyHasher hasher = {2166136261u};
    WalkNameKey(path, hasher);
    return hasher.hash;
}

int IsSameName(const char* a, const char* b)
{
    if (LeadingSeparators(a) != LeadingSeparators(b))
        return 0;
    const char* startA;
    const char* startB;
    int lengthA, lengthB;
    for (;;) {
        const int moreA = NextComponent(a, startA, lengthA);
        const int moreB = NextComponent(b, startB, lengthB);
        if (moreA != moreB)
            return 0;
        if (!moreA)
            return 1;
        if (lengthA != lengthB)
            return 0;
        for (int i = 0; i < lengthA; ++i)
            if (FoldNameByte(static_cast<unsigned char>(startA[i])) != FoldNameByte(static_cast<unsigned char>(startB[i])))
                return 0;
    }
}
