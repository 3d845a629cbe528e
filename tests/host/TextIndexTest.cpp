// The index behind the loader's parent lookup and the engine's backup names:
// the same answers as comparing with every earlier row, without doing so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/StringArray.h"
#include "package/SameName.h"
#include "package/TextIndex.h"

namespace {

// The rule the index stands in for: the first row equal to text, ASCII case ignored.
int FirstEqualRow(CStringArray& ids, const char* text)
{
    for (int row = 0; row < ids.GetSize(); ++row) {
        if (ids[row].EqualsIgnoreCase(text))
            return row;
    }
    return -1;
}

TEST(TextIndex, AnswersAsTheFirstEqualEarlierRow)
{
    // Rows as the loader adds them, folders and programs' argument strings mixed,
    // with lookups in between; texts that differ only in case, or only outside A-Z.
    const char* rows[] = {
        "OBJECTID=<MYAPP>", "", "/x", "OBJECTID=<myapp>", "OBJECTID=<TOOLS>", "OBJECTID=<\xC4PP>",
        "OBJECTID=", "/X", "OBJECTID=<tools>", "OBJECTID=<\xE4PP>", "OBJECTID=<Z>", "",
    };
    const char* lookups[] = {
        "OBJECTID=<MyApp>", "OBJECTID=<TOOLS>", "OBJECTID=<\xC4pp>", "OBJECTID=<\xE4PP>", "OBJECTID=<\xE4pp>",
        "OBJECTID=", "", "/x", "/X", "OBJECTID=<Z>", "OBJECTID=<z", "OBJECTID=<MYAPP> ", "OBJECTID=<none>",
    };
    CStringArray ids;
    CTextIndex index(ids);
    for (const char* row : rows) {
        for (const char* text : lookups) {
            SCOPED_TRACE(testing::Message() << ids.GetSize() << " rows, looking for \"" << text << "\"");
            EXPECT_EQ(FirstEqualRow(ids, text), index.Find(text));
        }
        ids.Add(row);
    }
    EXPECT_EQ(0, index.Find("objectid=<myapp>"));
    EXPECT_EQ(1, index.Find(""));
    EXPECT_EQ(5, index.Find("OBJECTID=<\xC4PP>"));
    EXPECT_EQ(9, index.Find("OBJECTID=<\xE4PP>")) << "only A-Z and a-z fold";
}

// The engine's backup names and earlier lines are paths: in kSameName mode
// the index answers as the name rule does, row by row.
TEST(TextIndex, PathsCompareByTheNameRule)
{
    const char* rows[] = {
        "C:\\App\\\xE9.bak", "C:\\App\\c.bak", "C:\\App\\Sub\\x.txt", "\\\\srv\\share\\y", "C:\\App\\\xFF",
        "C:\\App\\\xC9.BAK", "",
    };
    const char* lookups[] = {
        "c:\\app\\\xC9.BAK", "C:\\App\\C.BAK.", "C:\\App\\c.bak  ", "C:/App//sub/X.TXT", "\\\\SRV\\share\\Y\\",
        "\\srv\\share\\y", "C:\\App\\\x9F", "C:\\App\\Y", "C:\\App\\c.ba", "C:\\App", "",
    };
    CStringArray paths;
    CTextIndex index(paths, CTextIndex::kSameName);
    for (const char* row : rows) {
        for (const char* text : lookups) {
            int first = -1;
            for (int i = 0; i < paths.GetSize() && first < 0; ++i)
                if (IsSameName(paths[i], text))
                    first = i;
            SCOPED_TRACE(testing::Message() << paths.GetSize() << " rows, looking for \"" << text << "\"");
            EXPECT_EQ(first, index.Find(text));
        }
        paths.Add(row);
    }
    EXPECT_EQ(0, index.Find("C:\\APP\\\xC9.bak."));
    EXPECT_EQ(1, index.Find("C:\\App\\c.bak."));
    EXPECT_EQ(4, index.Find("c:\\app\\\x9F"));
    EXPECT_EQ(-1, index.Find("C:\\App\\\xDF"));
    CTextIndex ascii(paths);
    EXPECT_EQ(-1, ascii.Find("C:\\App\\c.bak.")) << "the default mode compares texts";
}

// 50,000 distinct folders, each followed by a lookup that finds nothing and
// one that finds an earlier row: every hit costs one comparison, a miss none
// (comparing with every earlier row would take 2.5 billion).
TEST(TextIndex, ComparesOnlyWhereTheTextMatches)
{
    const int kRows = 50000;
    CStringArray ids;
    ids.SetSize(kRows);
    CTextIndex index(ids);
    for (int i = 0; i < kRows; ++i) {
        const std::string id = "OBJECTID=<F" + std::to_string(i) + ">";
        ids.Add(id.c_str());
        ASSERT_EQ(-1, index.Find(("OBJECTID=<G" + std::to_string(i) + ">").c_str()));
        ASSERT_EQ(i / 2, index.Find(("objectid=<f" + std::to_string(i / 2) + ">").c_str()));
    }
    EXPECT_LE(index.GetComparisons(), kRows + 100);
}

TEST(TextIndex, EqualRowsKeepTheFirstAsTheAnswer)
{
    CStringArray ids;
    CTextIndex index(ids);
    for (int i = 0; i < 1000; ++i)
        ids.Add(i % 2 ? "OBJECTID=<SAME>" : "OBJECTID=<same>");
    EXPECT_EQ(0, index.Find("OBJECTID=<Same>"));
    ids.Add("OBJECTID=<LATE>");
    EXPECT_EQ(1000, index.Find("OBJECTID=<late>")) << "rows added after a lookup are taken in";
}

}  // namespace
