// Inflating one compressed file body: the zlib stream of a body header's
// length, read from the package and written to a file, 512 bytes at a time
// each way. The installation engine uses it, and the benchmark's native run
// of the same loop.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Inflates the next length bytes of package, one zlib stream, into out.
// Returns 1 when the body was whole: empty (nothing written), or a stream
// that ended exactly with the body's last byte and was written out; else 0,
// with the read position anywhere within the body.
int InflateBody(FILE* package, uint32_t length, FILE* out);
