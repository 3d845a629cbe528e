// The message-map search on its own: which row of a chain of maps a message
// reaches, with the identifier ranges, the code rules of the command, notify
// and other messages, base-map chaining and unknown signature codes.
#include "framework/MsgMap.h"

#include <gtest/gtest.h>

namespace {

struct Probe
{
    void Handler() {}
};

// Any non-null member will do: the search only compares rows.
const VEK_PMSG kHandler = reinterpret_cast<VEK_PMSG>(&Probe::Handler);
const VEK_PMSG kEnd = nullptr;

const uint32_t kCommand = VEK_WM_COMMAND;
const uint32_t kNotify = VEK_WM_NOTIFY;
const uint32_t kSize = 0x0005;
const uint32_t kPaint = 0x000F;
const uint32_t kMouseMove = 0x0200;
const uint32_t kTimer = 0x0113;

const VEK_MSGMAP_ENTRY kBaseEntries[] = {
    /* 0 */ { kCommand, 0, 10, 20, SIG_VOID, kHandler },        // ids 10..20
    /* 1 */ { kCommand, 0x0300, 4, 4, SIG_VOID_ID, kHandler },  // id 4, code 0x300 only
    /* 2 */ { kCommand, 0, 0, 3, SIG_VOID, kHandler },          // ids up to 3
    /* 3 */ { kCommand, 0, 30, 0, SIG_VOID, kHandler },         // ids 30 and above
    /* 4 */ { kNotify, 7, 0, 0, SIG_VOID_LPARAM, kHandler },    // notify code 7
    /* 5 */ { kMouseMove, 99, 0, 0, SIG_VOID, kHandler },       // code not checked here
    /* 6 */ { kSize, 0, 0, 0, 99, kHandler },                   // unknown code: passed over
    /* 7 */ { kSize, 0, 0, 0, SIG_RESULT, kHandler },
    /* 8 */ { kPaint, 0, 0, 0, SIG_VOID, kHandler },
    /* 9 */ { kNotify, 0, 0, 0, SIG_VOID_WPARAM_LPARAM, kHandler },  // any other notification
    { 0, 0, 0, 0, 0, kEnd },
    /* after the end: never reached */
    { kTimer, 0, 0, 0, SIG_VOID, kHandler },
};
const VEK_MSGMAP kBaseMap = { nullptr, kBaseEntries };

const VEK_MSGMAP_ENTRY kDerivedEntries[] = {
    /* 0 */ { kCommand, 0, 12, 12, SIG_VOID, kHandler },        // hides base row 0 for id 12
    /* 1 */ { kNotify, 7, 0, 0, 0, kHandler },                  // signature 0: passed over
    /* 2 */ { kSize, 0, 0, 0, 1000, kHandler },                 // unknown: base row 7 answers
    { 0, 0, 0, 0, 0, kEnd },
};
const VEK_MSGMAP kDerivedMap = { &kBaseMap, kDerivedEntries };

const VEK_MSGMAP_ENTRY kEmptyEntries[] = { { 0, 0, 0, 0, 0, kEnd } };
const VEK_MSGMAP kEmptyMap = { &kDerivedMap, kEmptyEntries };  // chains on
const VEK_MSGMAP kNoBase = { nullptr, kEmptyEntries };

uintptr_t Command(unsigned code, unsigned id) { return (uintptr_t)((code << 16) | (id & 0xFFFF)); }

struct Case
{
    int line;
    const VEK_MSGMAP* map;
    uint32_t message;
    uintptr_t wParam;
    int notifyCode;                 // -1: lParam is 0
    const VEK_MSGMAP_ENTRY* expect; // null: no row
};

TEST(MsgMap, FindsTheRowOfEachMessage)
{
    const VEK_MSGMAP_ENTRY* b = kBaseEntries;
    const VEK_MSGMAP_ENTRY* d = kDerivedEntries;
    const Case cases[] = {
        // Identifier ranges: both bounds inclusive, 0 = open.
        { __LINE__, &kBaseMap, kCommand, Command(0, 10), -1, &b[0] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 20), -1, &b[0] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 15), -1, &b[0] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 21), -1, nullptr },
        { __LINE__, &kBaseMap, kCommand, Command(0, 9), -1, nullptr },
        { __LINE__, &kBaseMap, kCommand, Command(0, 0), -1, &b[2] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 3), -1, &b[2] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 30), -1, &b[3] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 0xFFFF), -1, &b[3] },
        { __LINE__, &kBaseMap, kCommand, Command(0, 29), -1, nullptr },
        // Only the low word of wParam is the identifier (the high word, the
        // code, would put it above 30).
        { __LINE__, &kBaseMap, kCommand, Command(5, 2), -1, &b[2] },
        // Command code: high word of wParam.
        { __LINE__, &kBaseMap, kCommand, Command(0x0300, 4), -1, &b[1] },
        { __LINE__, &kBaseMap, kCommand, Command(0x0301, 4), -1, nullptr },
        { __LINE__, &kBaseMap, kCommand, Command(0, 4), -1, nullptr },
        // A row with code 0 takes every code.
        { __LINE__, &kBaseMap, kCommand, Command(0x0500, 11), -1, &b[0] },
        // Notify code: the header's code field.
        { __LINE__, &kBaseMap, kNotify, 0, 7, &b[4] },
        { __LINE__, &kBaseMap, kNotify, 0, 8, &b[9] },
        // Other messages: a nonzero code is not checked.
        { __LINE__, &kBaseMap, kMouseMove, 0x12345678, -1, &b[5] },
        // Unknown signature codes are passed over, the search goes on.
        { __LINE__, &kBaseMap, kSize, 0, -1, &b[7] },
        // A message no row names; rows behind the end are never read.
        { __LINE__, &kBaseMap, kTimer, 0, -1, nullptr },
        // Derived map first: its row hides the base row for the same id ...
        { __LINE__, &kDerivedMap, kCommand, Command(0, 12), -1, &d[0] },
        // ... but only for that id; the others reach the base map.
        { __LINE__, &kDerivedMap, kCommand, Command(0, 13), -1, &b[0] },
        { __LINE__, &kDerivedMap, kPaint, 0, -1, &b[8] },
        // A derived row with an unknown code does not hide the base row.
        { __LINE__, &kDerivedMap, kNotify, 0, 7, &b[4] },
        { __LINE__, &kDerivedMap, kSize, 0, -1, &b[7] },
        // An empty table chains on to its base.
        { __LINE__, &kEmptyMap, kCommand, Command(0, 12), -1, &d[0] },
        { __LINE__, &kNoBase, kCommand, Command(0, 12), -1, nullptr },
        { __LINE__, nullptr, kCommand, Command(0, 12), -1, nullptr },
    };
    for (const Case& c : cases) {
        VEK_NOTIFY_HEADER header = { nullptr, 0xDEAD, (uint32_t)c.notifyCode };
        intptr_t lParam = c.notifyCode < 0 ? 0 : (intptr_t)&header;
        EXPECT_EQ(c.expect, VekFindMessageEntry(c.map, c.message, c.wParam, lParam))
            << "case at line " << c.line;
    }
}

TEST(MsgMap, NotifyRowWithCodeNeedsAHeader)
{
    // A notify message without a header matches only rows that take any code.
    const VEK_MSGMAP_ENTRY entries[] = {
        { kNotify, 7, 0, 0, SIG_VOID, kHandler },
        { kNotify, 0, 0, 0, SIG_VOID, kHandler },
        { 0, 0, 0, 0, 0, kEnd },
    };
    const VEK_MSGMAP map = { nullptr, entries };
    EXPECT_EQ(&entries[1], VekFindMessageEntry(&map, kNotify, 0, 0));
}

TEST(MsgMap, KnowsExactlyTheSevenSignatureCodes)
{
    const uint32_t known[] = { 5, 9, 11, 12, 28, 29, 32 };
    for (uint32_t code : known)
        EXPECT_EQ(1, VekIsKnownSignature(code)) << code;
    const uint32_t unknown[] = { 0, 1, 4, 6, 10, 13, 27, 30, 31, 33, 0xFFFFFFFF };
    for (uint32_t code : unknown)
        EXPECT_EQ(0, VekIsKnownSignature(code)) << code;
}

TEST(MsgMap, NotifyHeaderHasThePlatformLayout)
{
    // The code field follows a handle and an identifier, both pointer-sized.
    EXPECT_EQ(2 * sizeof(void*), offsetof(VEK_NOTIFY_HEADER, code));
}

}  // namespace
