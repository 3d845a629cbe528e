// The name rule: case folding, trailing dots and spaces, separators.
#include "package/SameName.h"

#include "framework/TextCodec.h"
#include "package/NameFold.h"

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

int s_utf8Names;

}  // namespace

void SetUtf8Names(int utf8)
{
    s_utf8Names = utf8;
}

namespace {

// Reads path's key one byte at a time, so that the key can be written,
// hashed or compared with another without a buffer.
class CNameKeyReader
{
public:
    explicit CNameKeyReader(const char* path)
        : m_at(path), m_start(nullptr), m_length(0), m_leading(LeadingSeparators(path)), m_folded(0), m_foldedAt(0)
    {
    }

    // The key's next byte, or 0 at its end. No key byte is 0, and only a
    // separator is '\\': a component's bytes never fold to one.
    char Next()
    {
        if (m_foldedAt < m_folded)
            return m_fold[m_foldedAt++];
        if (m_leading > 0) {
            --m_leading;
            return '\\';
        }
        if (m_length == 0) {
            const int first = m_start == nullptr;
            if (!NextComponent(m_at, m_start, m_length))
                return 0;
            if (!first)
                return '\\';
        }
        --m_length;
        const unsigned char c = static_cast<unsigned char>(*m_start++);
        if (!s_utf8Names)
            return static_cast<char>(FoldNameByte(c));
        if (c < 0x80)
            return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // A whole character folds; its bytes lie within the component, whose
        // ends are ASCII. A byte that begins none stays as it is.
        unsigned cp;
        const int length = NextUtf8(m_start - 1, &cp);
        if (length == 0)
            return static_cast<char>(c);
        m_start += length - 1;
        m_length -= length - 1;
        m_folded = PutUtf8(FoldNameCodePoint(cp), m_fold);
        m_foldedAt = 1;
        return m_fold[0];
    }

private:
    const char* m_at;       // where the next component is looked for
    const char* m_start;    // the current component's next byte; null before the first
    int m_length;           // bytes of it still to come
    int m_leading;          // leading separators still to come
    char m_fold[4];         // the folded character's UTF-8, being read out
    int m_folded;
    int m_foldedAt;
};

}  // namespace

void MakeNameKey(const char* path, char* key)
{
    CNameKeyReader reader(path);
    while ((*key++ = reader.Next()) != 0) {
    }
}

unsigned int NameKeyHash(const char* path)
{
    CNameKeyReader reader(path);
    unsigned int hash = 2166136261u;
    while (const char c = reader.Next()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Equal keys: a key's leading separators, its components and their folded
// bytes are all plain to read back from it.
int IsSameName(const char* a, const char* b)
{
    CNameKeyReader readerA(a);
    CNameKeyReader readerB(b);
    for (;;) {
        const char c = readerA.Next();
        if (c != readerB.Next())
            return 0;
        if (c == 0)
            return 1;
    }
}
