// A list of texts packed one after another, each ending with its zero byte:
// constant tables of texts without a table of pointers, each of which would
// cost a base relocation.
#pragma once

// The text at index (from 0) in texts; index must be below their number.
const char* VekPackedText(const char* texts, int index);
