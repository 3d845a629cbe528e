// Text helpers of the framework that fold only the ASCII letters.
#pragma once

// 1 when a and b are equal with A-Z and a-z treated as equal.
int VekEqualNoCase(const char* a, const char* b);
