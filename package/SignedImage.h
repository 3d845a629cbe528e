// A signed installer: the signature's certificate table follows the file's
// last byte of our own, so the start-offset trailer lies directly before it
// (and before the zero padding a signing tool adds to reach a multiple of 8).
// Everything here reads the program's own PE header, which is outside input:
// every value is bounded by the file before it is used.
#pragma once

#include <stdio.h>

struct SignedImage
{
    long tableStart;    // file offset of the certificate table
    long tableSize;
    long imageEnd;      // the end of the last section's data: no package begins before it
};

// Reads the PE header of the file in stream (fileLength bytes long). Returns
// 1 when it has a certificate table (data directory entry 4, whose address
// is a file offset) that ends the file; 0 otherwise, also for anything that
// is no PE32 or PE32+ image. The stream's position is left undefined.
int FindSignedImage(FILE* stream, long fileLength, SignedImage* image);
