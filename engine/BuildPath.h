// Creation of the directory chain a target file path needs.
#pragma once

// Creates, one after the other, every directory named by the directory part
// of a file path, skipping drives ("C:") and the components "." and ".." (".config" is
// created like any other name).
// Either separator is accepted; directories are created with '\'. Failures
// (a directory that exists, a refused access) are ignored. The text is the
// same when the call returns. A path longer than 255 characters is not built.
void BuildPath(char* path);
