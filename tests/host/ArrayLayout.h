// The four members of CStringArray and CPtrArray, read as they lie behind the
// vtable pointer, so that tests can see allocation and grow-by, which the
// classes do not report.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "framework/PtrArray.h"
#include "framework/StringArray.h"

struct ArrayLayout
{
    void* vtable;
    int32_t size;
    int32_t allocated;
    int32_t growBy;
    void* elements;
};
static_assert(sizeof(ArrayLayout) == sizeof(CStringArray), "CStringArray holds four members");
static_assert(sizeof(ArrayLayout) == sizeof(CPtrArray), "CPtrArray holds four members");

template <class A>
ArrayLayout LayoutOf(const A& a)
{
    ArrayLayout l;
    memcpy(&l, (const void*)&a, sizeof l);
    return l;
}

// What a list filled one element at a time shows when it grew in steps that
// kept up with its length: a grow-by of at least a sixteenth of its size (four
// slots at a time means size / 4 growths, each copying every slot), and no
// more than about twice the slots it uses.
inline ::testing::AssertionResult GrewInProportion(const ArrayLayout& l)
{
    if (l.growBy * 16 < l.size)
        return ::testing::AssertionFailure() << "grow-by " << l.growBy << " for " << l.size << " elements";
    if (l.allocated > 2 * l.size + 8)
        return ::testing::AssertionFailure() << l.allocated << " slots for " << l.size << " elements";
    return ::testing::AssertionSuccess();
}
