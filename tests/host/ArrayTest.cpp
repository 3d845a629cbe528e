// CStringArray and CPtrArray: growth, re-allocation, insertion and removal,
// assignment, and elements of the array passed back into it.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <string>

#include "ArrayLayout.h"
#include "framework/PtrArray.h"
#include "framework/StringArray.h"

namespace {

// Joins the elements in use, so one comparison checks both their texts and their number; slots
// beyond the size do not appear.
std::string Texts(CStringArray& a)
{
    std::string all;
    for (int i = 0; i < a.GetSize(); i++) {
        if (i)
            all += ",";
        all += (char*)a[i];
    }
    return all;
}

// Appends n texts, numbered from s0 again at each call whatever the array already holds.
void Fill(CStringArray& a, int n)
{
    for (int i = 0; i < n; i++)
        a.Add(("s" + std::to_string(i)).c_str());
}

// Distinct pointers to store.
char g_items[64];

}  // namespace

TEST(StringArray, StartsWithEightSlotsGrowingByFour)
{
    CStringArray a;
    EXPECT_EQ(0, a.GetSize());
    EXPECT_EQ(-1, a.GetUpperBound());
    EXPECT_EQ(8, LayoutOf(a).allocated);
    EXPECT_EQ(4, LayoutOf(a).growBy);

    Fill(a, 8);
    EXPECT_EQ(8, LayoutOf(a).allocated);
    a.Add("ninth");
    EXPECT_EQ(12, LayoutOf(a).allocated);
    EXPECT_EQ(9, a.GetSize());
    EXPECT_EQ(8, a.GetUpperBound());
    EXPECT_STREQ("ninth", (char*)a[8]);
    EXPECT_EQ("s0,s1,s2,s3,s4,s5,s6,s7,ninth", Texts(a));
    // Thirteen elements pass 12 slots and take the array to 16; four more make seventeen and take
    // it to 20.
    Fill(a, 4);
    EXPECT_EQ(16, LayoutOf(a).allocated);
    Fill(a, 4);
    EXPECT_EQ(20, LayoutOf(a).allocated);
}

TEST(StringArray, SetSizeKeepsEverySlotAndNeverAddsElements)
{
    CStringArray a;
    Fill(a, 5);
    // SetSize sets the number of slots. The size in use stays at 5 here, and drops further down
    // when fewer slots remain than elements.
    a.SetSize(20);
    EXPECT_EQ(5, a.GetSize());
    EXPECT_EQ(20, LayoutOf(a).allocated);
    EXPECT_EQ("s0,s1,s2,s3,s4", Texts(a));
    a.SetSize(3);
    EXPECT_EQ(3, a.GetSize());
    EXPECT_EQ(3, LayoutOf(a).allocated);
    EXPECT_EQ("s0,s1,s2", Texts(a));

    // Slots beyond the size in use are copied too.
    CStringArray b;
    Fill(b, 4);
    // RemoveAll sets the size to 0 but leaves the texts in their slots, which is why slot 2 still
    // reads s2 after the re-allocation. ElementAt can read such slots beyond the size.
    b.RemoveAll();
    EXPECT_EQ(0, b.GetSize());
    b.SetSize(10);
    EXPECT_STREQ("s2", (char*)b.ElementAt(2));
    EXPECT_STREQ("", (char*)b.ElementAt(9));

    b.SetSize(-1);                          // no such size: nothing changes
    EXPECT_EQ(10, LayoutOf(b).allocated);
}

TEST(StringArray, GrowByOfZeroOrLessGrowsByOne)
{
    // The value is kept as given, but growth still takes a step of one slot, since otherwise a
    // full array could not take the next element: 1 slot, then 2, then 3.
    for (int growBy : {0, -2}) {
        CStringArray a;
        a.SetSize(1, growBy);
        EXPECT_EQ(growBy, LayoutOf(a).growBy);
        Fill(a, 3);
        EXPECT_EQ(3, a.GetSize()) << growBy;
        EXPECT_EQ(3, LayoutOf(a).allocated) << growBy;
        EXPECT_EQ("s0,s1,s2", Texts(a));
    }
    CStringArray b;
    b.SetSize(2, 10);
    Fill(b, 3);
    EXPECT_EQ(12, LayoutOf(b).allocated);
    b.SetSize(12);                          // -1 keeps the grow-by
    EXPECT_EQ(10, LayoutOf(b).growBy);
}

TEST(StringArray, SetElementAtOnlyWithinTheSize)
{
    CStringArray a;
    Fill(a, 3);
    // Index 3 has a slot among the eight but lies outside the size, and it is the size that
    // counts: the slot stays empty and the array does not grow.
    a.SetElementAt(3, "past");
    a.SetElementAt(-1, "before");
    EXPECT_EQ(3, a.GetSize());
    EXPECT_STREQ("", (char*)a.ElementAt(3));
    a.SetElementAt(2, "two");
    CString one("one");
    a.SetElementAt(1, one);
    EXPECT_EQ("s0,one,two", Texts(a));
}

TEST(StringArray, RemoveAtTakesOneElement)
{
    CStringArray a;
    a.Add("a");
    a.Add("b");
    a.Add("c");
    // The second argument does not make it take more: one element goes and the others move down.
    a.RemoveAt(0, 5);
    EXPECT_EQ("b,c", Texts(a));
    EXPECT_STREQ("", (char*)a.ElementAt(2));    // the vacated slot is emptied
    a.RemoveAt(2);
    a.RemoveAt(-1);
    EXPECT_EQ("b,c", Texts(a));
    a.RemoveAt(1);
    a.RemoveAt(0);
    EXPECT_EQ(0, a.GetSize());
    a.RemoveAt(0);
    EXPECT_EQ(0, a.GetSize());
}

TEST(StringArray, InsertAt)
{
    // An index equal to the size appends; one beyond it or below zero leaves the array as it was.
    // Each case runs through both overloads, the char pointer and the CString.
    struct { int index; const char* expected; } cases[] = {
        {0, "new,a,b,c"}, {1, "a,new,b,c"}, {3, "a,b,c,new"}, {4, "a,b,c"}, {-1, "a,b,c"},
    };
    for (auto& c : cases) {
        CStringArray a;
        a.Add("a");
        a.Add("b");
        a.Add("c");
        a.InsertAt(c.index, "new");
        EXPECT_EQ(c.expected, Texts(a)) << c.index;
        CString text("new");
        CStringArray b;
        b.Add("a");
        b.Add("b");
        b.Add("c");
        b.InsertAt(c.index, text);
        EXPECT_EQ(c.expected, Texts(b)) << c.index;
    }
    CStringArray full;
    Fill(full, 8);
    full.InsertAt(0, "first");
    EXPECT_EQ(12, LayoutOf(full).allocated);
    EXPECT_EQ("first,s0,s1,s2,s3,s4,s5,s6,s7", Texts(full));
}

TEST(StringArray, ItsOwnElementsCanBeAddedBack)
{
    // A full array frees its slots while growing: the added text must
    // survive that, and an insertion must take the value before the shift.
    CStringArray a;
    Fill(a, 8);
    a.Add(a[0]);
    EXPECT_STREQ("s0", (char*)a[8]);
    Fill(a, 3);                             // full again at 12
    a.Add(a[5].GetBuffer(0));
    EXPECT_STREQ("s5", (char*)a[12]);
    // The slots from the index on move up by one, so slot 2 would then hold s1; the value taken
    // beforehand is s2. In the same way slot 3 in the next insertion would hold s1 after the
    // shift.
    a.InsertAt(0, a[2]);
    EXPECT_STREQ("s2", (char*)a[0]);
    EXPECT_STREQ("s0", (char*)a[1]);
    a.InsertAt(1, a[3].GetBuffer(0));
    EXPECT_STREQ("s2", (char*)a[1]);
    EXPECT_EQ(15, a.GetSize());
    // This s5 was added at index 12 and moved to 14 by the two insertions.
    a += a[14];
    EXPECT_STREQ("s5", (char*)a[15]);
}

TEST(StringArray, AssignmentCopiesTheElements)
{
    CStringArray a, b;
    Fill(a, 10);
    // Two slots and steps of seven: ten elements take b to 9 and then to 16 slots.
    b.SetSize(2, 7);
    b.Add("old");
    CStringArray& r = (b = a);
    EXPECT_EQ(&b, &r);
    EXPECT_EQ(Texts(a), Texts(b));
    EXPECT_EQ(7, LayoutOf(b).growBy);       // grow-by and allocation are b's own
    EXPECT_EQ(16, LayoutOf(b).allocated);
    // Different addresses: the texts are copied, not shared.
    EXPECT_NE((char*)a[0], (char*)b[0]);

    a = a;                                  // keeps its elements
    EXPECT_EQ(10, a.GetSize());
    EXPECT_EQ("s0,s1,s2,s3,s4,s5,s6,s7,s8,s9", Texts(a));
}

// A list filled one element at a time, with PrepareToAdd before each Add,
// doubles at 8, 16, 32, ... elements: 100,000 elements take fourteen growths,
// where four slots at a time would take 25,000, each copying every slot.
TEST(StringArray, PrepareToAddGrowsAListByItsOwnSize)
{
    CStringArray a;
    void* block = LayoutOf(a).elements;
    int growths = 0;
    for (int i = 0; i < 100000; i++) {
        PrepareToAdd(a);
        a.Add(("s" + std::to_string(i)).c_str());
        // A changed block address marks a growth. i is the number of elements before this Add, so
        // a grow-by of i doubles the slots of a full array: at i = 8 from 8 to 16.
        if (LayoutOf(a).elements != block) {
            growths++;
            block = LayoutOf(a).elements;
            EXPECT_EQ(i, LayoutOf(a).growBy) << "grows by its size when full";
        }
        if (i == 7) {
            EXPECT_EQ(0, growths) << "the first eight fit the slots of construction";
            EXPECT_EQ(8, LayoutOf(a).allocated);
        }
    }
    // Growths fall at 8, 16, ... 65536, the powers 2^3 to 2^16, and 8 * 2^14 = 131072.
    EXPECT_EQ(14, growths);
    EXPECT_EQ(131072, LayoutOf(a).allocated);
    ASSERT_EQ(100000, a.GetSize());
    EXPECT_STREQ("s0", (char*)a[0]);
    // The first element stored after the last growth.
    EXPECT_STREQ("s65536", (char*)a[65536]);
    EXPECT_STREQ("s99999", (char*)a[99999]);

    // Between the doublings it does nothing: an array sized by hand keeps its slots.
    CStringArray b;
    b.SetSize(100, 7);
    Fill(b, 9);
    PrepareToAdd(b);
    EXPECT_EQ(100, LayoutOf(b).allocated);
    EXPECT_EQ(7, LayoutOf(b).growBy);
}

TEST(PtrArray, GrowsLikeTheStringArray)
{
    CPtrArray a;
    EXPECT_EQ(0, a.GetSize());
    EXPECT_EQ(8, LayoutOf(a).allocated);
    EXPECT_EQ(4, LayoutOf(a).growBy);
    for (int i = 0; i < 9; i++)
        a.Add(&g_items[i]);
    EXPECT_EQ(12, LayoutOf(a).allocated);
    EXPECT_EQ(8, a.GetUpperBound());
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(&g_items[i], a[i]);
    a += &g_items[9];
    EXPECT_EQ(&g_items[9], a.ElementAt(9));

    a.SetSize(20);
    EXPECT_EQ(10, a.GetSize());
    EXPECT_EQ(&g_items[9], a[9]);
    a.SetSize(3);
    EXPECT_EQ(3, a.GetSize());
    EXPECT_EQ(&g_items[2], a[2]);

    CPtrArray b;
    // Starts from no slots at all with a grow-by of 0, so each Add grows by one.
    b.SetSize(0, 0);
    for (int i = 0; i < 3; i++)
        b.Add(&g_items[i]);
    EXPECT_EQ(3, LayoutOf(b).allocated);
    EXPECT_EQ(&g_items[2], b[2]);
}

TEST(PtrArray, InsertRemoveAndSetAt)
{
    CPtrArray a;
    a.Add(&g_items[0]);
    a.Add(&g_items[1]);
    a.Add(&g_items[2]);
    a.InsertAt(1, &g_items[10]);
    a.InsertAt(5, &g_items[11]);            // past size: nothing
    a.InsertAt(-1, &g_items[11]);
    ASSERT_EQ(4, a.GetSize());
    EXPECT_EQ(&g_items[10], a[1]);
    EXPECT_EQ(&g_items[2], a[3]);

    a.RemoveAt(0, 5);
    ASSERT_EQ(3, a.GetSize());
    EXPECT_EQ(&g_items[10], a[0]);
    EXPECT_EQ(&g_items[2], a[2]);
    EXPECT_EQ(nullptr, a.ElementAt(3));     // the vacated slot is null
    a.RemoveAt(3);
    EXPECT_EQ(3, a.GetSize());

    a.SetAt(1, &g_items[20]);
    // Slot 3 exists and is null after the removal, so the null read below shows that nothing was
    // written.
    a.SetAt(3, &g_items[21]);               // outside the size: nothing
    a.SetAt(-1, &g_items[21]);
    EXPECT_EQ(&g_items[20], a[1]);
    EXPECT_EQ(nullptr, a.ElementAt(3));
    EXPECT_EQ(3, a.GetSize());
}

TEST(PtrArray, AssignmentCopiesThePointers)
{
    CPtrArray a, b;
    for (int i = 0; i < 10; i++)
        a.Add(&g_items[i]);
    // One element beforehand: a size of 10 and not 11 shows that the assignment replaces.
    b.Add(&g_items[30]);
    b = a;
    ASSERT_EQ(10, b.GetSize());
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(&g_items[i], b[i]);
    a = a;
    ASSERT_EQ(10, a.GetSize());
    EXPECT_EQ(&g_items[9], a[9]);
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());
}
