// The wizard's page decisions: where Next and Back lead for every combination
// of the optional pages, and when Next refuses to leave a page.
#include <gtest/gtest.h>

#include <vector>

#include "package/Constants.h"
#include "package/FieldReader.h"
#include "stub/PageFlow.h"

namespace {

// Switches written as password, readme, licence.
PageSwitches Switches(int password, int readme, int license)
{
    PageSwitches s = { password, readme, license };
    return s;
}

struct MoveCase
{
    int line;
    PageSwitches switches;
    int from;
    int next;      // NextPageAfter(from), or kNotAsked
    int back;      // PageBefore(from), or kNotAsked
};

const int kNotAsked = -99;

TEST(StubPageFlow, NextAndBackSkipSwitchedOffPages)
{
    const MoveCase cases[] = {
        // all three optional pages off: welcome <-> destination
        { __LINE__, Switches(0, 0, 0), 0, 4, 0 },
        { __LINE__, Switches(0, 0, 0), 4, 5, 0 },
        { __LINE__, Switches(0, 0, 0), 5, kNotAsked, 4 },
        // licence only: 0, 3, 4, 5
        { __LINE__, Switches(0, 0, 1), 0, 3, 0 },
        { __LINE__, Switches(0, 0, 1), 3, 4, 0 },
        { __LINE__, Switches(0, 0, 1), 4, 5, 3 },
        // password only: the password page leads to the destination
        { __LINE__, Switches(1, 0, 0), 0, 1, 0 },
        { __LINE__, Switches(1, 0, 0), 1, 4, 0 },
        { __LINE__, Switches(1, 0, 0), 4, 5, 1 },
        // readme only
        { __LINE__, Switches(0, 1, 0), 0, 2, 0 },
        { __LINE__, Switches(0, 1, 0), 2, 4, 0 },
        { __LINE__, Switches(0, 1, 0), 4, 5, 2 },
        // password and licence: the readme gap is crossed both ways
        { __LINE__, Switches(1, 0, 1), 1, 3, 0 },
        { __LINE__, Switches(1, 0, 1), 3, 4, 1 },
        { __LINE__, Switches(1, 0, 1), 4, 5, 3 },
        // everything on: one step at a time
        { __LINE__, Switches(1, 1, 1), 0, 1, 0 },
        { __LINE__, Switches(1, 1, 1), 1, 2, 0 },
        { __LINE__, Switches(1, 1, 1), 2, 3, 1 },
        { __LINE__, Switches(1, 1, 1), 3, 4, 2 },
        { __LINE__, Switches(1, 1, 1), 4, 5, 3 },
        // any nonzero value switches a page on, not only 1
        { __LINE__, Switches(-1, 2, 0), 0, 1, 0 },
        { __LINE__, Switches(-1, 2, 0), 4, kNotAsked, 2 },
        // Back on the first page (or below) stays put
        { __LINE__, Switches(1, 1, 1), -3, kNotAsked, -3 },
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        if (c.next != kNotAsked) {
            EXPECT_EQ(c.next, NextPageAfter(c.from, c.switches));
        }
        if (c.back != kNotAsked) {
            EXPECT_EQ(c.back, PageBefore(c.from, c.switches));
        }
    }
}

// Walking forward from the welcome page and back from the ready page visits
// exactly the pages that are switched on, in page order and reversed.
TEST(StubPageFlow, WalksVisitExactlyTheShownPages)
{
    for (int bits = 0; bits < 8; bits++)
    {
        PageSwitches s = Switches(bits & 1, (bits >> 1) & 1, (bits >> 2) & 1);
        SCOPED_TRACE(testing::Message() << "password " << s.askPassword << " readme "
                                        << s.showReadme << " licence " << s.showLicense);
        std::vector<int> shown = { kPageWelcome };
        if (s.askPassword) shown.push_back(kPagePassword);
        if (s.showReadme) shown.push_back(kPageReadme);
        if (s.showLicense) shown.push_back(kPageLicense);
        shown.push_back(kPageDestination);
        shown.push_back(kPageReady);

        std::vector<int> forward = { kPageWelcome };
        for (int page = kPageWelcome; page < kPageReady && forward.size() < 10;)
            forward.push_back(page = NextPageAfter(page, s));
        EXPECT_EQ(shown, forward);

        std::vector<int> backward = { kPageReady };
        for (int page = kPageReady; page > kPageWelcome && backward.size() < 10;)
            backward.push_back(page = PageBefore(page, s));
        EXPECT_EQ(std::vector<int>(shown.rbegin(), shown.rend()), backward);
    }
}

struct NextCase
{
    int line;
    int from;
    int licenseAccepted;
    const char* password;
    NextAction action;
    int page;
};

TEST(StubPageFlow, NextChecksLicenceAndPassword)
{
    const uint32_t check = StringCrc32("Open Sesame", kPasswordCheckStart);
    const PageSwitches all = Switches(1, 1, 1);
    const NextCase cases[] = {
        { __LINE__, kPageLicense, 0, "Open Sesame", kNextRefuseLicense, kPageLicense },
        { __LINE__, kPageLicense, 1, "wrong", kNextShowPage, kPageDestination },
        { __LINE__, kPagePassword, 0, "Open Sesame", kNextShowPage, kPageReadme },
        { __LINE__, kPagePassword, 1, "open sesame", kNextRefusePassword, kPagePassword },
        { __LINE__, kPagePassword, 1, "Open Sesame ", kNextRefusePassword, kPagePassword },
        { __LINE__, kPagePassword, 1, "", kNextRefusePassword, kPagePassword },
        { __LINE__, kPagePassword, 1, nullptr, kNextRefusePassword, kPagePassword },
        // the entries of other pages do not matter
        { __LINE__, kPageWelcome, 0, "wrong", kNextShowPage, kPagePassword },
        { __LINE__, kPageDestination, 0, "wrong", kNextShowPage, kPageReady },
        { __LINE__, kPageReady, 0, "wrong", kNextInstall, kPageCompleted },
        { __LINE__, kPageCompleted, 0, "wrong", kNextFinish, kPageCompleted },
    };
    for (const NextCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        PageEntries entries = { c.licenseAccepted, c.password };
        NextDecision d = DecideNext(c.from, all, entries, check);
        EXPECT_EQ(c.action, d.action);
        EXPECT_EQ(c.page, d.page);
    }
}

TEST(StubPageFlow, EmptyPasswordMatchesItsOwnCheck)
{
    const uint32_t emptyCheck = StringCrc32("", kPasswordCheckStart);
    EXPECT_EQ(1, PasswordMatches("", emptyCheck));
    EXPECT_EQ(1, PasswordMatches(nullptr, emptyCheck));
    EXPECT_EQ(0, PasswordMatches("x", emptyCheck));
    // The start value is part of the check: a plain CRC from 0 does not match.
    EXPECT_EQ(0, PasswordMatches("abc", StringCrc32("abc", 0)));
    EXPECT_EQ(1, PasswordMatches("abc", StringCrc32("abc", kPasswordCheckStart)));
}

}  // namespace
