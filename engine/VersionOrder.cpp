#include "engine/VersionOrder.h"

#include <string.h>

namespace {

int IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at *p (digits, any count), its leading zeros skipped: where its
// digits begin and how many there are; *p moves past them.
const char* ReadNumber(const char** p, int* length)
{
    while (**p == '0' && IsDigit((*p)[1]))
        (*p)++;
    const char* digits = *p;
    while (IsDigit(**p))
        (*p)++;
    *length = (int)(*p - digits);
    return digits;
}

}  // namespace

int CompareVersions(const char* a, const char* b)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    // Part by part while either has one: a missing part is 0. A part is
    // there when its number is (a dot followed by a digit continues the run).
    int moreA = IsDigit(*a), moreB = IsDigit(*b);
    while (moreA || moreB) {
        int lengthA = 0, lengthB = 0;
        const char* digitsA = moreA ? ReadNumber(&a, &lengthA) : "0";
        const char* digitsB = moreB ? ReadNumber(&b, &lengthB) : "0";
        if (!moreA)
            lengthA = 1;
        if (!moreB)
            lengthB = 1;
        // Without leading zeros the longer number is the greater.
        if (lengthA != lengthB)
            return lengthA - lengthB;
        const int order = strncmp(digitsA, digitsB, (size_t)lengthA);
        if (order != 0)
            return order;
        moreA = moreA && a[0] == '.' && IsDigit(a[1]);
        moreB = moreB && b[0] == '.' && IsDigit(b[1]);
        a += moreA;
        b += moreB;
    }
    return strcmp(a, b);
}
