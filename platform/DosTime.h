// A body's MS-DOS date and time (bits: year since 1980, month, day; hours,
// minutes, seconds / 2) as the fields of a local calendar time, for the host
// code that stamps files with it. The fields are not checked.
#pragma once

#include <stdint.h>
#include <string.h>
#include <time.h>

inline void DosToLocalTm(uint16_t date, uint16_t time, struct tm* local)
{
    memset(local, 0, sizeof *local);
    local->tm_year = (date >> 9) + 80;
    local->tm_mon = ((date >> 5) & 15) - 1;
    local->tm_mday = date & 31;
    local->tm_hour = time >> 11;
    local->tm_min = (time >> 5) & 63;
    local->tm_sec = (time & 31) * 2;
    local->tm_isdst = -1;
}
