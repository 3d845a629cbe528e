/*
 * Splits the command line in place: the results point into the caller's line, which must outlive
 * them, and logPath ends by its length, not by a zero.
 */
#include "engine/RemovalCommand.h"

#include <string.h>

RemovalCommand ParseRemovalCommand(const char* line)
{
    RemovalCommand command = {};
    command.installLog = line != nullptr ? line : "";
    const char* p = command.installLog;
    const int outer = *p == '"';
    if (strncmp(p + outer, "/LOG=", 5) != 0)
        return command;
    const char* value = p + outer + 5;
    const int quoted = outer || *value == '"';
    if (quoted && !outer)
        value++;
    const char* end = quoted ? strchr(value, '"') : strchr(value, ' ');
    // Stays set on both early returns below, where installLog is still the whole line.
    command.bad = 1;
    // end[quoted] is the space itself after a bare value, the character behind the closing quote
    // otherwise.
    if (end == nullptr || end == value || end - value > kRemovalLogLimit || end[quoted] != ' ')
        return command;
    p = end + quoted;
    while (*p == ' ')
        p++;
    if (*p == 0)
        return command;
    command.bad = 0;
    command.installLog = p;
    command.logPath = value;
    command.logPathLength = (int)(end - value);
    return command;
}
