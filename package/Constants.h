// Values the stub and the package builder must agree on.
#pragma once

#include <stdint.h>

// Start value of the running checksum over the project record.
const uint32_t kRecordChecksumStart = 0x6A09E667u;
// Start value of the CRC-32 that makes and checks the password check value.
const uint32_t kPasswordCheckStart = 0xBB67AE85u;
// The leading value every package carries.
const int32_t kRecordLeadingValue = 100;
