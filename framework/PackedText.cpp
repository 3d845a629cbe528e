#include "framework/PackedText.h"

#include <string.h>

// One copy for every table: inlined, the walk would stand in each caller.
const char* VekPackedText(const char* texts, int index)
{
    for (; index > 0; --index)
        texts += strlen(texts) + 1;
    return texts;
}
