// CString: member layout, growth, searches, result string, self-copies and
// the harmless string without a buffer.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/String.h"

namespace {

// The members in declaration order behind the vtable pointer.
struct StringLayout
{
    // The first word of the object. DropBuffer writes it back as it read it, so virtual calls on
    // the string still work afterwards.
    void* vtable;
    int32_t length;
    // Counts characters without the terminating zero: a string made from "abc" reports 3.
    int32_t capacity;
    char* buffer;
    // Null in a newly constructed string, as the first test checks.
    CString* result;
};
// Only the sizes are compared. An added pointer member is caught here, but two swapped members of
// the same type are not, so a change of order in CString has to be repeated in StringLayout by
// hand.
static_assert(sizeof(StringLayout) == sizeof(CString), "CString holds exactly four members");

// Takes a snapshot of the private members by copying the raw bytes. It does not follow later
// changes, so the tests call it again after each operation.
StringLayout LayoutOf(const CString& s)
{
    StringLayout l;
    memcpy(&l, (const void*)&s, sizeof l);
    return l;
}

int CapacityOf(const CString& s)
{
    return LayoutOf(s).capacity;
}

// The pointer still belongs to the string. Most tests only compare its address, to tell whether a
// step re-allocated.
char* BufferOf(const CString& s)
{
    return LayoutOf(s).buffer;
}

// Leaves s as a failed allocation would: no buffer, length and capacity 0.
void DropBuffer(CString& s)
{
    StringLayout l = LayoutOf(s);
    // Pairs with an allocation by malloc or its relatives; if CString took its memory another way,
    // this call would have to change with it.
    free(l.buffer);
    l.buffer = nullptr;
    l.length = 0;
    l.capacity = 0;
    // The whole object goes back, but the vtable and result pointers are the ones just read, so
    // only buffer, length and capacity change.
    memcpy((void*)&s, &l, sizeof l);
}

}  // namespace

TEST(String, ConstructionSizesTheBuffer)
{
    CString empty;
    EXPECT_EQ(0, empty.GetLength());
    // A default string starts with room for 128 characters; GrowsToTheExactSizeNeeded builds on
    // this number.
    EXPECT_EQ(128, CapacityOf(empty));
    EXPECT_STREQ("", empty.GetBuffer(0));
    EXPECT_EQ(nullptr, LayoutOf(empty).result);

    CString text("abc");
    EXPECT_EQ(3, text.GetLength());
    // A string made from text gets exactly its length, not the default 128.
    EXPECT_EQ(3, CapacityOf(text));
    EXPECT_STREQ("abc", (char*)text);

    CString none(nullptr);
    EXPECT_EQ(0, none.GetLength());
    // The answer is compared with 1 rather than tested for truth, so another nonzero value would
    // fail.
    EXPECT_EQ(1, none.IsEmpty());
    EXPECT_STREQ("", (const char*)none);
}

TEST(String, GetAtOutsideTheTextGivesZero)
{
    CString s("abc");
    // Index 3 equals the length and gives zero like the positions beyond it. The far negative
    // index shows that the lower bound is checked too, not just the value -1.
    struct { int index; char expected; } cases[] = {
        {-1, 0}, {0, 'a'}, {2, 'c'}, {3, 0}, {100, 0}, {-100000, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.expected, s.GetAt(c.index)) << c.index;
        EXPECT_EQ(c.expected, s[c.index]) << c.index;
    }
}

TEST(String, GrowsToTheExactSizeNeeded)
{
    CString s;
    char* first = BufferOf(s);
    // The temporary std::string lives until the end of this statement, long enough for the
    // assignment to copy its text.
    s = std::string(128, 'x').c_str();
    EXPECT_EQ(first, BufferOf(s));          // 128 characters fit the default buffer
    EXPECT_EQ(128, CapacityOf(s));
    // One character more than fits: 128 + 1 gives a capacity of 129, so growth adds no reserve and
    // does not double.
    s += "y";
    EXPECT_EQ(129, s.GetLength());
    EXPECT_EQ(129, CapacityOf(s));
    EXPECT_EQ('y', s[128]);

    CString t("ab");
    t.Append("cd");
    EXPECT_STREQ("abcd", (char*)t);
    EXPECT_EQ(4, CapacityOf(t));
    t.CopyFrom("z");                        // shrinking text keeps the room
    EXPECT_EQ(1, t.GetLength());
    EXPECT_EQ(4, CapacityOf(t));
    EXPECT_STREQ("z", (char*)t);
}

TEST(String, EmptyKeepsBufferAndCapacity)
{
    // 300 characters are more than the default 128, so a buffer that fell back to the default size
    // would show in the capacity.
    std::string big(300, 'x');
    CString s(big.c_str());
    char* buffer = BufferOf(s);
    s.Empty();
    EXPECT_EQ(0, s.GetLength());
    EXPECT_EQ(1, s.IsEmpty());
    // Reads the first character itself: Empty must also write the terminating zero, not just reset
    // the length.
    EXPECT_EQ(0, s.GetBuffer(0)[0]);
    EXPECT_EQ(300, CapacityOf(s));
    EXPECT_EQ(buffer, BufferOf(s));
    s = std::string(300, 'y').c_str();      // fits again without re-allocating
    EXPECT_EQ(buffer, BufferOf(s));
    EXPECT_EQ(300, s.GetLength());
}

TEST(String, AssignmentAndAppendReturnTheString)
{
    CString a, b;
    // The inner assignment returns b, which the outer one copies into a; r must then be a itself
    // and not a temporary.
    CString& r = (a = (b = "x"));
    EXPECT_EQ(&a, &r);
    EXPECT_STREQ("x", (char*)a);
    // "x" plus "x" gives "xx", and the next line adds "y" for "xxy".
    EXPECT_EQ(&a, &(a += b));
    EXPECT_EQ(&a, &(a += "y"));
    EXPECT_STREQ("xxy", (char*)a);
    a = b;
    EXPECT_STREQ("x", (char*)a);
    EXPECT_NE(BufferOf(a), BufferOf(b));    // copied, not shared
}

TEST(String, CopiesAndAppendsOfItsOwnText)
{
    // Exact-fit strings so that every self-append must re-allocate. Each
    // has a neighbour of its size, so that some of them cannot grow in place:
    // the buffer moves and the old block is freed under the appended text.
    std::string base;
    // The letters cycle, so the 200 characters end in 'R' (199 % 26 is 17) and a copy from a wrong
    // offset would not match.
    for (int i = 0; i < 200; i++)
        base += (char)('A' + i % 26);
    // The strings are held by pointer and allocated in turn with their neighbours, so growing the
    // vectors moves the pointers but not the strings.
    std::vector<std::unique_ptr<CString>> strings, neighbours;
    for (int i = 0; i < 16; i++) {
        strings.emplace_back(new CString(base.c_str()));
        neighbours.emplace_back(new CString(base.c_str()));
    }
    for (auto& s : strings) {
        // The source is the string being grown. Its 200 characters must still be readable after
        // the buffer moves, and its length must count as 200 although the target becomes 400.
        s->Append(*s);
        EXPECT_EQ(400, s->GetLength());
        EXPECT_EQ(base + base, std::string((char*)*s));
    }

    CString t("hello");
    // Offset 3 points at "lo". The capacity is exactly 5 and 7 are needed, so the buffer may move
    // while the argument still points into the old one.
    t.Append(t.GetBuffer(0) + 3);           // text inside its own buffer
    EXPECT_STREQ("hellolo", (char*)t);
    t += t;
    EXPECT_STREQ("hellolohellolo", (char*)t);

    // Copying a string onto itself must not clear the text before reading it.
    CString u("abcdef");
    u.CopyFrom(u);
    EXPECT_STREQ("abcdef", (char*)u);
    u.CopyFrom(u.GetBuffer(0) + 2);         // overlapping move to the front
    EXPECT_STREQ("cdef", (char*)u);
    EXPECT_EQ(4, u.GetLength());
    // Source and destination are the same address here, passed as plain text rather than as a
    // CString.
    u = (const char*)u;
    EXPECT_STREQ("cdef", (char*)u);
}

TEST(String, NullTextsCountAsEmpty)
{
    CString s("abc");
    s.Append((const char*)nullptr);
    EXPECT_STREQ("abc", (char*)s);
    EXPECT_EQ(0, s.Equals((const char*)nullptr));
    EXPECT_EQ(1, s.StartsWith((const char*)nullptr));
    EXPECT_EQ(0, s.IndexOf((const char*)nullptr));
    // As with the empty text in TextSearches, the last match is at the length, here 3.
    EXPECT_EQ(3, s.LastIndexOf((const char*)nullptr));
    s.CopyFrom((const char*)nullptr);
    EXPECT_EQ(0, s.GetLength());
    EXPECT_EQ(1, s.Equals((const char*)nullptr));
    EXPECT_EQ(1, s.EqualsIgnoreCase((const char*)nullptr));
}

TEST(String, EqualsAndIgnoringCaseOfAsciiLettersOnly)
{
    // The pairs that are not letters lie 0x20 apart, the same distance as 'A' and 'a'. Folding by
    // that bit without a check for letters would call them equal.
    struct { const char* a; const char* b; int equals; int ignoringCase; } cases[] = {
        {"abc", "abc", 1, 1},
        {"Abc", "aBC", 0, 1},
        {"AZaz", "azAZ", 0, 1},
        {"@", "`", 0, 0},                   // 0x40 / 0x60: not letters
        {"[", "{", 0, 0},
        {"^", "~", 0, 0},
        {"\xC9", "\xE9", 0, 0},             // letters of the code page are not folded
        {"abc", "abcd", 0, 0},
        {"abcd", "abc", 0, 0},
        {"", "", 1, 1},
        {"", "a", 0, 0},
    };
    for (auto& c : cases) {
        // Each row runs through the plain text form, the CString form and the operators, which
        // must agree.
        CString a(c.a), b(c.b);
        EXPECT_EQ(c.equals, a.Equals(c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.equals, a.Equals(b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.equals, a == c.b) << c.a << " / " << c.b;
        EXPECT_EQ(c.equals, a == b) << c.a << " / " << c.b;
        EXPECT_EQ(c.ignoringCase, a.EqualsIgnoreCase(c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.ignoringCase, a.EqualsIgnoreCase(b)) << c.a << " / " << c.b;
    }
}

TEST(String, StartsWith)
{
    struct { const char* text; const char* prefix; int expected; } cases[] = {
        {"abc", "", 1}, {"abc", "a", 1}, {"abc", "abc", 1}, {"abc", "abcd", 0},
        {"abc", "b", 0}, {"abc", "A", 0}, {"", "", 1}, {"", "a", 0},
    };
    for (auto& c : cases) {
        CString s(c.text), p(c.prefix);
        EXPECT_EQ(c.expected, s.StartsWith(c.prefix)) << c.text << " / " << c.prefix;
        EXPECT_EQ(c.expected, s.StartsWith(p)) << c.text << " / " << c.prefix;
    }
}

TEST(String, CharacterSearches)
{
    // The terminating zero counts as findable text, so a search for it from either end gives the
    // length: 6 for "banana", 0 for "".
    struct { const char* text; char c; int first; int last; } cases[] = {
        {"banana", 'a', 1, 5},
        {"banana", 'b', 0, 0},
        {"banana", 'z', -1, -1},
        {"banana", '\0', 6, 6},             // the terminating zero
        {"", '\0', 0, 0},
        {"", 'a', -1, -1},
    };
    for (auto& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.first, s.IndexOf(c.c)) << c.text << " / " << (int)c.c;
        EXPECT_EQ(c.last, s.LastIndexOf(c.c)) << c.text << " / " << (int)c.c;
    }
}

TEST(String, TextSearches)
{
    struct { const char* text; const char* find; int first; int last; } cases[] = {
        {"xabab", "ab", 1, 3},
        {"aaa", "aa", 0, 1},                // occurrences may overlap
        {"hello", "hello", 0, 0},
        {"hello", "helloo", -1, -1},
        {"hello", "lo", 3, 3},
        {"hello", "L", -1, -1},
        {"abc", "", 0, 3},                  // the empty text: first at 0, last at length
        {"", "", 0, 0},
        {"", "a", -1, -1},
    };
    for (auto& c : cases) {
        CString s(c.text), f(c.find);
        EXPECT_EQ(c.first, s.IndexOf(c.find)) << c.text << " / " << c.find;
        EXPECT_EQ(c.first, s.IndexOf(f)) << c.text << " / " << c.find;
        EXPECT_EQ(c.last, s.LastIndexOf(c.find)) << c.text << " / " << c.find;
        EXPECT_EQ(c.last, s.LastIndexOf(f)) << c.text << " / " << c.find;
    }
}

TEST(String, SubstringsOfAbc)
{
    struct { int start; int end; const char* expected; } cases[] = {
        // end -1 marks the one-argument form
        {0, -1, "abc"}, {1, -1, "bc"}, {2, -1, "c"}, {3, -1, ""}, {-1, -1, ""}, {99, -1, ""},
    };
    for (auto& c : cases) {
        CString s("abc");
        EXPECT_STREQ(c.expected, (char*)s.Substring(c.start)) << c.start;
    }
    // The end is exclusive: {1, 2} gives "b". An end beyond the length is not cut down to it, so
    // {0, 4} gives "" and not "abc". A negative end also gives "", even though it lies before the
    // start.
    struct { int start; int end; const char* expected; } ranges[] = {
        {0, 3, "abc"}, {1, 2, "b"}, {0, 4, ""}, {0, 0, ""}, {1, 1, ""}, {2, 3, "c"},
        {3, 3, ""}, {-1, 2, ""}, {0, -1, ""},
        {2, 1, "c"}, {2, 0, "c"}, {1, 0, "bc"},      // end before start: the rest of the text
    };
    for (auto& c : ranges) {
        CString s("abc");
        CString& r = s.Substring(c.start, c.end);
        EXPECT_STREQ(c.expected, (char*)r) << c.start << ", " << c.end;
        EXPECT_EQ((int)strlen(c.expected), r.GetLength()) << c.start << ", " << c.end;
        // The cut was temporary.
        EXPECT_STREQ("abc", (char*)s) << c.start << ", " << c.end;
        EXPECT_EQ(3, s.GetLength());
    }
}

TEST(String, OneResultStringServesAllThree)
{
    CString s("aBc");
    CString& upper = s.ToUpperCase();
    EXPECT_STREQ("ABC", (char*)upper);
    CString& sub = s.Substring(1);
    EXPECT_EQ(&upper, &sub);
    EXPECT_STREQ("Bc", (char*)upper);       // the earlier reference shows the newest answer
    CString& lower = s.ToLowerCase();
    EXPECT_EQ(&upper, &lower);
    EXPECT_STREQ("abc", (char*)sub);
    EXPECT_STREQ("aBc", (char*)s);          // the string itself is unchanged
}

TEST(String, CaseConversionKnowsOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges, so a range check
    // that is off by one would change them.
    CString s("MiXeD 19 @[`{ \xC9\xE9");
    EXPECT_STREQ("mixed 19 @[`{ \xC9\xE9", (char*)s.ToLowerCase());
    EXPECT_STREQ("MIXED 19 @[`{ \xC9\xE9", (char*)s.ToUpperCase());
}

TEST(String, WithoutABufferEverythingIsHarmless)
{
    CString s("abc");
    DropBuffer(s);
    char* p = s.GetBuffer(10);
    // An assertion, because the next line reads through p.
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("", p);
    EXPECT_NE(nullptr, (char*)s);
    EXPECT_STREQ("", (const char*)s);
    EXPECT_EQ(1, s.IsEmpty());
    EXPECT_EQ(0, s.GetAt(0));
    // None of these calls allocates a new buffer: the string stays without one and the texts are
    // dropped, as the two checks behind them show.
    s.Append("more");
    s.CopyFrom("text");
    s += s;
    s.Empty();
    EXPECT_EQ(0, s.GetLength());
    EXPECT_EQ(nullptr, BufferOf(s));
    // Here it differs from a real empty string: IsEmpty says 1, yet it does not equal "", and a
    // search for "" gives -1 instead of 0.
    EXPECT_EQ(0, s.Equals(""));
    EXPECT_EQ(0, s.EqualsIgnoreCase(""));
    EXPECT_EQ(0, s.StartsWith(""));
    EXPECT_EQ(-1, s.IndexOf('\0'));
    EXPECT_EQ(-1, s.IndexOf(""));
    EXPECT_EQ(-1, s.LastIndexOf('a'));
    EXPECT_EQ(-1, s.LastIndexOf(""));
    EXPECT_STREQ("", (char*)s.Substring(0));
    EXPECT_STREQ("", (char*)s.Substring(0, 0));
    EXPECT_STREQ("", (char*)s.ToUpperCase());

    // A good string compared with or copied from it sees no text.
    CString good("x");
    EXPECT_EQ(0, good.Equals(s));
    // The copy succeeds as a copy of nothing, so the "x" is gone afterwards.
    good.CopyFrom(s);
    EXPECT_EQ(0, good.GetLength());
}
