// The order of two product versions, as an upgrade sees them: the dotted
// numbers at the front part by part as numbers ("1.10" after "1.9", "1.2"
// equal to "1.2.0", leading zeros count for nothing), then whatever follows
// the numbers as text, byte by byte ("1.0b" after "1.0a"). A version that
// does not begin with a digit is text alone.
#pragma once

// Below 0 when a comes before b, 0 when they are the same version, above 0
// when a comes after b. Null counts as empty.
int CompareVersions(const char* a, const char* b);
